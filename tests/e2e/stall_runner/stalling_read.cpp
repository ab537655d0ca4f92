// SPDX-License-Identifier: MIT
// Runs a program (for the end-to-end tests only) so that its host calls are held
// up as a FUSE or network file's can be, whatever O_NONBLOCK says. The program's
// reads (or directory reads) are handed to this process by a seccomp filter (user
// notification), which works on static programs too; this process decides when
// each one is answered:
//   TCREST_STALL_FILE=FILE   the reads of FILE are held up (every other read goes on)
//   TCREST_STALL_WHAT=directories   every directory read (getdents64) instead
//   TCREST_STALL_MODE=wait   never answered; a signal interrupts it (the default)
//   TCREST_STALL_MODE=hold   not answered, and no signal interrupts it, until the
//                            file TCREST_STALL_RELEASE exists: then it goes on
//   TCREST_STALL_MODE=slow:MS  answered after MS milliseconds; one interrupted
//                            before is given up (the call returns EINTR or starts over)
//   TCREST_STALL_MODE=fail   answered at once with an input/output error (EIO)
//   TCREST_STALL_HONOURS_NONBLOCK=1  a descriptor opened with O_NONBLOCK gets "no
//                            data now" (EAGAIN) instead, as /proc/kmsg gives it
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <ctime>

namespace {

#if defined(__x86_64__)
constexpr unsigned ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned ThisArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

#ifndef SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV
#define SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV (1UL << 5)
#endif

// In the child: every call `nr` is reported to the listener, whose descriptor is
// returned. `holds`: once received, only a fatal signal ends the call's wait.
int FilterCalls(long nr, bool holds) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    unsigned long flags = SECCOMP_FILTER_FLAG_NEW_LISTENER | (holds ? SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV : 0);
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
}

void SendFd(int socket, int fd) {
    char byte = 'f';
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    if (sendmsg(socket, &message, 0) < 0) _exit(126);
}

int ReceiveFd(int socket) {
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(socket, &message, 0) <= 0) return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

bool IsStallingFile(pid_t pid, uint64_t fd, const struct stat& target) {
    struct stat st;
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    return stat(link.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
}

bool OpenedNonBlocking(pid_t pid, uint64_t fd) {
    std::string info = "/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd);
    FILE* file = std::fopen(info.c_str(), "r");
    if (file == nullptr) return false;
    unsigned long flags = 0;
    char line[128];
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::sscanf(line, "flags: %lo", &flags) == 1) break;
    std::fclose(file);
    return (flags & O_NONBLOCK) != 0;
}

// The exit code when seccomp's user notification is not available (an old kernel, a sandbox).
constexpr int Unsupported = 125;

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// How the held-up calls are answered.
struct Mode {
    bool directories = false;   // getdents64 rather than the reads of one file
    bool holds = false;         // no signal interrupts it; goes on once `release` exists
    int slowMs = -1;            // answered after this long (-1: not at all)
    bool fails = false;         // answered at once with EIO
    bool honoursNonBlocking = false;
    std::string release;
    struct stat target {};
};

bool ReadMode(Mode& mode) {
    const char* what = std::getenv("TCREST_STALL_WHAT");
    mode.directories = what != nullptr && std::strcmp(what, "directories") == 0;
    const char* path = std::getenv("TCREST_STALL_FILE");
    if (!mode.directories && (path == nullptr || stat(path, &mode.target) != 0)) return false;
    const char* how = std::getenv("TCREST_STALL_MODE");
    std::string kind = how != nullptr ? how : "wait";
    if (kind.rfind("slow:", 0) == 0) mode.slowMs = std::atoi(kind.c_str() + 5);
    mode.holds = kind == "hold";
    mode.fails = kind == "fail";
    const char* release = std::getenv("TCREST_STALL_RELEASE");
    if (mode.holds && release == nullptr) return false;
    if (release != nullptr) mode.release = release;
    const char* honours = std::getenv("TCREST_STALL_HONOURS_NONBLOCK");
    mode.honoursNonBlocking = honours != nullptr && honours[0] == '1';
    return true;
}

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// A call held back, and when it is to go on (-1: when the release file exists).
struct Held {
    uint64_t id;
    int64_t dueMs;
};

void GoOn(int listener, uint64_t id) {
    seccomp_notif_resp response;
    std::memset(&response, 0, sizeof response);
    response.id = id;
    response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);  // fails if it was interrupted meanwhile
}

// Takes one request: lets it through, answers EAGAIN, or holds it back.
void TakeRequest(int listener, const Mode& mode, std::vector<Held>& held) {
    seccomp_notif request;
    std::memset(&request, 0, sizeof request);
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) return;  // interrupted meanwhile
    uint64_t fd = request.data.args[0];
    if (!mode.directories && !IsStallingFile(request.pid, fd, mode.target)) return GoOn(listener, request.id);
    if (mode.fails || (mode.honoursNonBlocking && OpenedNonBlocking(request.pid, fd))) {
        seccomp_notif_resp response;
        std::memset(&response, 0, sizeof response);
        response.id = request.id;
        response.error = mode.fails ? -EIO : -EAGAIN;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
        return;
    }
    if (mode.slowMs >= 0) held.push_back({request.id, NowMs() + mode.slowMs});
    else if (mode.holds) held.push_back({request.id, -1});
    // else: never answered; it waits until a signal interrupts it
}

// Lets through what is due; the wait until the next one is due (-1: none).
int LetThroughDue(int listener, const Mode& mode, std::vector<Held>& held) {
    const int64_t now = NowMs();
    const bool released = mode.holds && access(mode.release.c_str(), F_OK) == 0;
    int wait = -1;
    for (size_t i = 0; i < held.size();) {
        if ((held[i].dueMs >= 0 && held[i].dueMs <= now) || (held[i].dueMs < 0 && released)) {
            GoOn(listener, held[i].id);
            held.erase(held.begin() + static_cast<long>(i));
            continue;
        }
        int left = held[i].dueMs < 0 ? 20 : static_cast<int>(held[i].dueMs - now);
        if (wait < 0 || left < wait) wait = left;
        ++i;
    }
    return wait;
}

void Supervise(int listener, const Mode& mode) {
    std::vector<Held> held;
    for (;;) {
        int wait = LetThroughDue(listener, mode, held);
        pollfd request{listener, POLLIN, 0};
        if (poll(&request, 1, wait) < 0 && errno != EINTR) break;
        if (request.revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the program has ended
        if (request.revents & POLLIN) TakeRequest(listener, mode, held);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Mode mode;
    if (argc < 2 || !ReadMode(mode)) {
        std::fprintf(stderr, "usage: TCREST_STALL_FILE=FILE %s PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 2;
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(pair[0]);
        int listener = FilterCalls(mode.directories ? SYS_getdents64 : SYS_read, mode.holds);
        if (listener < 0) {
            std::fprintf(stderr, "stalling_read: this system cannot hand calls to a supervisor\n");
            _exit(Unsupported);
        }
        SendFd(pair[1], listener);
        close(listener);
        close(pair[1]);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    close(pair[1]);
    int listener = ReceiveFd(pair[0]);
    close(pair[0]);
    if (listener >= 0) Supervise(listener, mode);
    int status = 0;
    waitpid(child, &status, 0);
    return ExitCodeOf(status);
}
