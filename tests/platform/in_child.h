// SPDX-License-Identifier: MIT
// A piece of a test run in a forked child, for what must not stay in the test
// process: a seccomp filter, a mount namespace, a lower limit, another user.
// The child writes what it found as text; it comes back with its exit status.
#pragma once

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace child_test {

struct ChildRun {
    bool exited = false;   // ended by _exit, not by a signal
    int code = -1;
    std::string report;
};

// `body` fills the report and gives the child's exit code. Exit code 77 and a
// report stand for "skipped: <report>" by convention.
inline ChildRun InChild(const std::function<int(std::string& report)>& body) {
    int ends[2];
    ChildRun run;
    if (pipe(ends) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        std::string report;
        const int code = body(report);
        for (std::size_t at = 0; at < report.size();) {
            const ssize_t n = write(ends[1], report.data() + at, report.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        _exit(code);
    }
    close(ends[1]);
    char chunk[4096];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) run.report.append(chunk, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exited = true;
        run.code = WEXITSTATUS(status);
    }
    return run;
}

constexpr int Skipped = 77;

// The child's own mount namespace, its mounts private to it; false with the reason.
inline bool OwnMounts(std::string& why) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("no mount namespace here: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// From now on every host call `nr` of the child fails with `error` (a seccomp
// filter); false with the reason.
inline bool FailHostCalls(long nr, int error, std::string& why) {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        why = "no seccomp filter here";
        return false;
    }
    return true;
}

// The child goes on as the user and group `id` (nobody: 65534); false with the reason.
inline bool BecomeUser(unsigned id, std::string& why) {
    if (geteuid() != 0 || setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) {
        why = "no second user here (needs root)";
        return false;
    }
    return true;
}

}  // namespace child_test

// Skips the calling test when the child could not do its part here.
#define SKIP_IF_CHILD_SKIPPED(run)                                              \
    if ((run).exited && (run).code == child_test::Skipped) GTEST_SKIP() << (run).report
