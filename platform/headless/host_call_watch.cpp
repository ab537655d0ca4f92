// SPDX-License-Identifier: MIT
// The watch over host calls that name paths (see host_call_watch.h): a seccomp
// filter that sends the path calls of the watched thread to a listener, and a
// thread that reads each one, checks its path against the root and lets it go
// on (SECCOMP_USER_NOTIF_FLAG_CONTINUE).
//
// A path is outside when, read by its spelling, it ends outside the root or
// climbs out of it on its way (even to come back), or when the links the
// kernel follows on its way (and at its end, where the call follows one) lead
// outside. An openat2 confined beneath its directory is checked by where it
// starts: the kernel keeps it there.
#include "platform/headless/host_call_watch.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace headless {
namespace {

enum class Follow { Never, Always, UnlessFlag, IfFlag, OpenFlags, How };

// A call that names a path: where its directory and path are among the
// arguments (-1: no directory argument, the current one), and whether the
// kernel follows a link at the path's end.
struct PathCall {
    long nr;
    const char* name;
    int dir, path;
    Follow follow;
    int flagsArg;
    long flag;
};

#ifndef __NR_fchmodat2
#define __NR_fchmodat2 452
#endif

const PathCall Calls[] = {
    {__NR_open, "open", -1, 0, Follow::OpenFlags, 1, 0},
    {__NR_creat, "creat", -1, 0, Follow::Always, 0, 0},
    {__NR_openat, "openat", 0, 1, Follow::OpenFlags, 2, 0},
    {__NR_openat2, "openat2", 0, 1, Follow::How, 2, 0},
    {__NR_stat, "stat", -1, 0, Follow::Always, 0, 0},
    {__NR_lstat, "lstat", -1, 0, Follow::Never, 0, 0},
    {__NR_newfstatat, "newfstatat", 0, 1, Follow::UnlessFlag, 3, AT_SYMLINK_NOFOLLOW},
    {__NR_statx, "statx", 0, 1, Follow::UnlessFlag, 2, AT_SYMLINK_NOFOLLOW},
    {__NR_access, "access", -1, 0, Follow::Always, 0, 0},
    {__NR_faccessat, "faccessat", 0, 1, Follow::Always, 0, 0},
    {__NR_faccessat2, "faccessat2", 0, 1, Follow::UnlessFlag, 3, AT_SYMLINK_NOFOLLOW},
    {__NR_readlink, "readlink", -1, 0, Follow::Never, 0, 0},
    {__NR_readlinkat, "readlinkat", 0, 1, Follow::Never, 0, 0},
    {__NR_unlink, "unlink", -1, 0, Follow::Never, 0, 0},
    {__NR_unlinkat, "unlinkat", 0, 1, Follow::Never, 0, 0},
    {__NR_rmdir, "rmdir", -1, 0, Follow::Never, 0, 0},
    {__NR_mkdir, "mkdir", -1, 0, Follow::Never, 0, 0},
    {__NR_mkdirat, "mkdirat", 0, 1, Follow::Never, 0, 0},
    {__NR_mknodat, "mknodat", 0, 1, Follow::Never, 0, 0},
    {__NR_rename, "rename", -1, 0, Follow::Never, 0, 0},
    {__NR_rename, "rename", -1, 1, Follow::Never, 0, 0},
    {__NR_renameat, "renameat", 0, 1, Follow::Never, 0, 0},
    {__NR_renameat, "renameat", 2, 3, Follow::Never, 0, 0},
    {__NR_renameat2, "renameat2", 0, 1, Follow::Never, 0, 0},
    {__NR_renameat2, "renameat2", 2, 3, Follow::Never, 0, 0},
    {__NR_link, "link", -1, 0, Follow::Never, 0, 0},
    {__NR_link, "link", -1, 1, Follow::Never, 0, 0},
    {__NR_linkat, "linkat", 0, 1, Follow::IfFlag, 4, AT_SYMLINK_FOLLOW},
    {__NR_linkat, "linkat", 2, 3, Follow::Never, 0, 0},
    {__NR_symlink, "symlink", -1, 1, Follow::Never, 0, 0},
    {__NR_symlinkat, "symlinkat", 1, 2, Follow::Never, 0, 0},
    {__NR_chmod, "chmod", -1, 0, Follow::Always, 0, 0},
    {__NR_fchmodat, "fchmodat", 0, 1, Follow::Always, 0, 0},
    {__NR_fchmodat2, "fchmodat2", 0, 1, Follow::UnlessFlag, 3, AT_SYMLINK_NOFOLLOW},
    {__NR_chown, "chown", -1, 0, Follow::Always, 0, 0},
    {__NR_lchown, "lchown", -1, 0, Follow::Never, 0, 0},
    {__NR_fchownat, "fchownat", 0, 1, Follow::UnlessFlag, 4, AT_SYMLINK_NOFOLLOW},
    {__NR_truncate, "truncate", -1, 0, Follow::Always, 0, 0},
    {__NR_utimensat, "utimensat", 0, 1, Follow::UnlessFlag, 3, AT_SYMLINK_NOFOLLOW},
    {__NR_chdir, "chdir", -1, 0, Follow::Always, 0, 0},
    {__NR_statfs, "statfs", -1, 0, Follow::Always, 0, 0},
    {__NR_name_to_handle_at, "name_to_handle_at", 0, 1, Follow::IfFlag, 4, AT_SYMLINK_FOLLOW},
    {__NR_execve, "execve", -1, 0, Follow::Always, 0, 0},
};

std::atomic<bool> gChecking{false};
std::mutex gMutex;
std::string gRoot;
std::vector<std::string> gOutside;

std::string LinkText(const std::string& path) {
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

bool Inside(const std::string& path) {
    if (gRoot == "/") return true;
    return path == gRoot || (path.size() > gRoot.size() && path.compare(0, gRoot.size(), gRoot) == 0 &&
                             path[gRoot.size()] == '/');
}

// The path by its spelling, and whether a ".." on the way took it from inside
// the root to outside.
std::string Lexical(const std::string& path, bool& climbedOut) {
    std::vector<std::string> names;
    climbedOut = false;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string name = path.substr(at, slash - at);
        at = slash + 1;
        if (name.empty() || name == ".") continue;
        if (name != "..") {
            names.push_back(name);
            continue;
        }
        std::string here;
        for (const std::string& n : names) here += "/" + n;
        if (!names.empty()) names.pop_back();
        std::string up;
        for (const std::string& n : names) up += "/" + n;
        if (Inside(here.empty() ? "/" : here) && !Inside(up.empty() ? "/" : up)) climbedOut = true;
    }
    std::string result;
    for (const std::string& n : names) result += "/" + n;
    return result.empty() ? "/" : result;
}

std::string Real(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// Where the kernel's walk of `full` ends: its links followed on the way, and
// at its end where `follow`.
std::string Resolved(const std::string& full, bool follow) {
    if (follow) {
        std::string real = Real(full);
        if (!real.empty()) return real;
    }
    const std::size_t slash = full.rfind('/');
    const std::string name = full.substr(slash + 1);
    const std::string dir = Real(slash == 0 ? "/" : full.substr(0, slash));
    if (dir.empty()) return full;
    if (name == "..") return Real(dir + "/..");
    return (dir == "/" ? "" : dir) + "/" + name;
}

bool Follows(const PathCall& call, const seccomp_data& data, bool& beneath) {
    beneath = false;
    const long flags = call.flagsArg > 0 ? static_cast<long>(data.args[call.flagsArg]) : 0;
    switch (call.follow) {
    case Follow::Never: return false;
    case Follow::Always: return true;
    case Follow::UnlessFlag: return (flags & call.flag) == 0;
    case Follow::IfFlag: return (flags & call.flag) != 0;
    case Follow::OpenFlags: return (flags & (O_NOFOLLOW | O_EXCL)) == 0;
    case Follow::How: {
        const auto* how = reinterpret_cast<const open_how*>(data.args[call.flagsArg]);
        beneath = (how->resolve & RESOLVE_BENEATH) != 0;
        return (how->resolve & RESOLVE_NO_SYMLINKS) == 0;
    }
    }
    return true;
}

// The directory a call's path starts from: its descriptor's path (the
// kernel's, without links), the current directory's, or "" for an absolute path.
std::string Base(const PathCall& call, const seccomp_data& data, const std::string& path) {
    if (!path.empty() && path[0] == '/') return "";
    const int dirFd = call.dir < 0 ? AT_FDCWD : static_cast<int>(data.args[call.dir]);
    std::string base = LinkText(dirFd == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(dirFd));
    const std::string deleted = " (deleted)";
    if (base.size() > deleted.size() && base.compare(base.size() - deleted.size(), deleted.size(), deleted) == 0) {
        base.resize(base.size() - deleted.size());
    }
    return base;
}

// Whether the call names a path outside the root.
bool Outside(const PathCall& call, const seccomp_data& data, const std::string& path) {
    const std::string base = Base(call, data, path);
    bool beneath = false;
    const bool follow = Follows(call, data, beneath);
    if (beneath) return !Inside(base);
    const std::string full = base.empty() ? path : path.empty() ? base : base + "/" + path;
    // The commonest call: one name in a directory whose own path is known.
    if (!base.empty() && path.find('/') == std::string::npos && path != ".." && path != ".") {
        if (!Inside(base)) return true;
        struct stat st;
        if (!follow || path.empty() || lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        return !Inside(Resolved(full, true));
    }
    bool climbedOut = false;
    const std::string lexical = Lexical(full, climbedOut);
    return climbedOut || !Inside(lexical) || !Inside(Resolved(lexical, follow));
}

void Check(const PathCall& call, const seccomp_data& data) {
    const char* text = reinterpret_cast<const char*>(data.args[call.path]);
    if (text == nullptr || !Outside(call, data, text)) return;
    const std::string base = Base(call, data, text);
    std::lock_guard<std::mutex> lock(gMutex);
    gOutside.push_back(std::string(call.name) + ": " + (base.empty() ? "" : base + "/") + text);
}

void Answer(int listener) {
    while (true) {
        seccomp_notif request{};
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR || errno == ENOENT) continue;
            return;
        }
        if (gChecking.load()) {
            for (const PathCall& call : Calls) {
                if (call.nr == request.data.nr) Check(call, request.data);
            }
        }
        seccomp_notif_resp response{};
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

// The filter: every path call to the listener, everything else allowed.
int InstallFilter() {
    std::vector<sock_filter> code;
    // Calls of another architecture's numbering go on unwatched.
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const PathCall& call : Calls) {
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call.nr), 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

}  // namespace

bool WatchHostCalls(std::string& why) {
    static int listener = -2;
    static std::string reason;
    if (listener == -2) {
        // The C library reads its time zone once, for the first local time: before the watch.
        tzset();
        // The thread that answers starts first, so that the filter is not its own.
        static std::atomic<int> ready{-2};
        std::thread([] {
            while (ready.load() == -2) std::this_thread::yield();
            if (ready.load() >= 0) Answer(ready.load());
        }).detach();
        listener = InstallFilter();
        // The answering thread runs on the watched one's processor where the kernel
        // can (Linux 6.6 on): a call and its answer then cost no scheduler round trip.
        if (listener >= 0) ioctl(listener, SECCOMP_IOW(4, uint64_t), 1ul);
        if (listener < 0) reason = std::string("no seccomp listener here: ") + std::strerror(errno);
        ready.store(listener < 0 ? -1 : listener);
    }
    why = reason;
    return listener >= 0;
}

void WatchPathsBelow(const std::string& root) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gRoot = root;
        gOutside.clear();
    }
    gChecking.store(true);
}

void StopWatchingPaths() { gChecking.store(false); }

std::vector<std::string> CallsOutside() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gOutside;
}

}  // namespace headless
