// Runs a program (for the end-to-end tests only) so that its read() of the
// file named by TCREST_STALL_FILE stalls as a FUSE or network file can,
// whatever O_NONBLOCK says: the read waits in the kernel until a signal
// interrupts it. With TCREST_STALL_HONOURS_NONBLOCK=1 a descriptor opened with
// O_NONBLOCK gets "no data now" (EAGAIN) instead, as /proc/kmsg gives it.
// Every other read goes on as usual. It works on static programs too: the
// program's reads are handed to this process by a seccomp filter (user
// notification), and the one it does not answer is the stalled one.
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

namespace {

#if defined(__x86_64__)
constexpr unsigned ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned ThisArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

// In the child: every read() is reported to the listener, whose descriptor is returned.
int FilterReads() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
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

}  // namespace

int main(int argc, char** argv) {
    const char* path = std::getenv("TCREST_STALL_FILE");
    struct stat target;
    if (argc < 2 || path == nullptr || stat(path, &target) != 0) {
        std::fprintf(stderr, "usage: TCREST_STALL_FILE=FILE %s PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const char* honours = std::getenv("TCREST_STALL_HONOURS_NONBLOCK");
    bool honoursNonBlocking = honours != nullptr && honours[0] == '1';

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 2;
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(pair[0]);
        int listener = FilterReads();
        if (listener < 0) {
            std::fprintf(stderr, "stalling_read: this system cannot hand reads to a supervisor\n");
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
    if (listener < 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return ExitCodeOf(status);
    }
    for (;;) {
        pollfd wait{listener, POLLIN, 0};
        if (poll(&wait, 1, -1) < 0 && errno != EINTR) break;
        if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the program has ended
        if (!(wait.revents & POLLIN)) continue;
        seccomp_notif request;
        std::memset(&request, 0, sizeof request);
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;  // interrupted meanwhile
        seccomp_notif_resp response;
        std::memset(&response, 0, sizeof response);
        response.id = request.id;
        uint64_t fd = request.data.args[0];
        if (IsStallingFile(request.pid, fd, target)) {
            if (!honoursNonBlocking || !OpenedNonBlocking(request.pid, fd)) continue;  // no answer: it waits
            response.error = -EAGAIN;
        } else {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        }
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return ExitCodeOf(status);
}
