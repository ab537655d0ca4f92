// SPDX-License-Identifier: MIT
// The built tcresttr as a user runs it: in a terminal (tmux) on a fixture drive,
// and from a script without any terminal.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// A fixture drive in a temporary folder, removed at the end.
struct FixtureDrive : ScratchFolder {
    FixtureDrive() : ScratchFolder("tcresttr-e2e") {
        for (const char* dir : {"DOS/UTIL", "GAMES", "A/X", "A-B"}) fs::create_directories(path + "/" + dir);
    }
    ~FixtureDrive() {
        std::error_code ec;
        fs::permissions(path + "/TCREST.TRE", fs::perms::owner_all, fs::perm_options::add, ec);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path + "/" + name, std::ios::binary) << content;
    }
};

const std::string ExampleTree = "\\\r\n\\A\r\n\\A-B\r\n\\A\\X\r\n\\DOS\r\n\\DOS\\UTIL\r\n\\GAMES\r\n";

// What a terminal shows of a byte stream: the text with the control sequences taken out.
std::string WithoutEscapes(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            text += bytes[i];
            continue;
        }
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
            while (i < bytes.size() && bytes[i] != '\x07') ++i;
        } else {
            ++i;
        }
    }
    return text;
}

// Runs tcresttr in tmux from `workDir` on the drive until it ends; what was sent
// to the terminal, its exit status, and the session for a look at the pane.
struct TerminalRun {
    TmuxSession::Options options;
    std::unique_ptr<TmuxSession> tmux;
    std::string sent;
    int exitStatus = -1;
};
void RunInTerminal(const FixtureDrive& drive, const std::string& workDir, TerminalRun& run,
                   const std::string& prefix = "") {
    std::string log = drive.path + ".out";
    run.options.env["TCREST_DRIVE"] = drive.path;
    run.options.workDir = workDir;
    // The program starts on Enter, once everything it writes is being recorded:
    // its windows are up for only a moment. The shell reports its exit status
    // on the screen, as a user would see it.
    run.tmux = std::make_unique<TmuxSession>(
        std::vector<std::string>{"sh", "-c", "read go && " + prefix + "\"$0\"; echo \"EXIT $?\"; sleep 60", TCRESTTR_PATH},
        run.options);
    TmuxSession& tmux = *run.tmux;
    ASSERT_TRUE(tmux.Started());
    tmux.Tmux({"pipe-pane", "-t", tmux.Target(), "-o", "cat >> '" + log + "'"});
    // The pipe is on before the program starts (polled, as tmux opens it on its own time).
    for (int tries = 0; tries < 250 && tmux.Query("#{pane_pipe}") != "1"; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitForText("EXIT ", 20000)) << tmux.ScreenText();
    for (const std::string& row : tmux.Screen()) {
        if (row.rfind("EXIT ", 0) == 0) run.exitStatus = std::atoi(row.c_str() + 5);
    }
    // Give the pipe its last bytes: the shell's line comes after the program's.
    for (int tries = 0; tries < 100; ++tries) {
        std::ifstream in(log, std::ios::binary);
        run.sent.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (run.sent.find("EXIT ") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fs::remove(log);
}

TEST(TreeBuilderEndToEnd, InATerminalShowsItsWindowAndWritesTheTree) {
    FixtureDrive drive;
    TerminalRun run;
    RunInTerminal(drive, drive.path + "/DOS", run);
    if (HasFatalFailure()) return;
    TmuxSession& tmux = *run.tmux;
    EXPECT_EQ(run.exitStatus, 0) << tmux.ScreenText();
    EXPECT_EQ(drive.Read("TCREST.TRE"), ExampleTree);
    EXPECT_FALSE(fs::exists(drive.path + "/DOS/TCREST.TRE"));

    const std::string storing = "Storing the directory tree for this drive in the";
    const std::string& sent = run.sent;
    std::string shown = WithoutEscapes(sent);
    EXPECT_NE(shown.find(storing), std::string::npos) << shown;
    EXPECT_NE(shown.find("root directory. The file is called TCREST.TRE."), std::string::npos);

    // The terminal is restored: it ends on the main screen with the cursor shown
    // (the sequences sent tell it).
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    size_t shownAt = sent.rfind("\x1b[?25h"), hiddenAt = sent.rfind("\x1b[?25l");
    ASSERT_NE(shownAt, std::string::npos);
    EXPECT_TRUE(hiddenAt == std::string::npos || hiddenAt < shownAt);
    EXPECT_GT(sent.rfind("\x1b[?1049l"), sent.rfind("\x1b[?1049h"));
    EXPECT_EQ(tmux.ScreenText().find("Storing"), std::string::npos) << tmux.ScreenText();
}

// A drive big enough for the walk to last several pictures of the terminal.
TEST(TreeBuilderEndToEnd, InATerminalShowsTheProgressWindowOnALargerDrive) {
    FixtureDrive drive;
    for (int top = 0; top < 40; ++top) {
        for (int sub = 0; sub < 34; ++sub) {
            fs::create_directories(drive.path + "/T" + std::to_string(top) + "/S" + std::to_string(sub));
        }
    }
    TerminalRun run;
    // A walk of 1,400 cached directories can end within one picture of the terminal
    // (16 ms), and the window would then never go out: one directory read is held up
    // for 40 ms, so that the walk always lasts several pictures.
    std::string slowly;
    if (std::system("command -v strace >/dev/null 2>&1") == 0) {
        slowly = "strace -f -o /dev/null -e inject=getdents64:delay_exit=40000:when=3 ";
        run.options.env["ASAN_OPTIONS"] = "detect_leaks=0";   // no leak check under a tracer
    }
    RunInTerminal(drive, drive.path, run, slowly);
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.exitStatus, 0) << run.tmux->ScreenText();
    std::string shown = WithoutEscapes(run.sent);
    EXPECT_NE(shown.find("Processing the following directories on the current drive:"), std::string::npos);
    EXPECT_NE(shown.find("C:\\T"), std::string::npos);
    // 1,406 directories below the root: the root's record and 1,400 more.
    std::string tree = drive.Read("TCREST.TRE");
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 1401);
    EXPECT_EQ(tree.substr(0, 7), "\\\r\n\\A\r\n");
}

struct Detached {
    int exitCode;
    std::string out;
};

// In a forked child: a session of its own without a controlling terminal, stdin
// and stderr /dev/null, stdout `out`, in the drive's root, TCREST_DRIVE set.
void DetachOnDrive(const FixtureDrive& drive, int out) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out < 0 ? null : out, 1);
    dup2(null, 2);
    setenv("TCREST_DRIVE", drive.path.c_str(), 1);
    unsetenv("TERM");
    if (chdir(drive.path.c_str()) != 0) _exit(126);
}

// Runs tcresttr in a session of its own without a controlling terminal, stdin
// from /dev/null and stdout to a file, as cron would.
Detached RunWithoutTerminal(const FixtureDrive& drive, const char* argument = nullptr) {
    std::string outPath = drive.path + ".stdout";
    pid_t child = fork();
    if (child == 0) {
        DetachOnDrive(drive, open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        execl(TCRESTTR_PATH, "tcresttr", argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(outPath, std::ios::binary);
    Detached result{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    fs::remove(outPath);
    return result;
}

TEST(TreeBuilderEndToEnd, WithoutATerminalDoesItsWholeJob) {
    FixtureDrive drive;
    drive.Write("TCREST.TRE", std::string(300, 'o'));
    Detached run = RunWithoutTerminal(drive);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(drive.Read("TCREST.TRE"), ExampleTree);
}

TEST(TreeBuilderEndToEnd, WithoutATerminalReportsATreeFileItCannotReplace) {
    FixtureDrive drive;
    drive.Write("TCREST.TRE", "\\\r\n");
    fs::permissions(drive.path + "/TCREST.TRE", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Detached run = RunWithoutTerminal(drive);
    EXPECT_EQ(run.exitCode, 1);
    // The DOS line end reaches the host's standard output as the host's own.
    EXPECT_EQ(run.out, "CANNOT WRITE TREE FILE TCREST.TRE IN ROOT DIRECTORY\n");
    EXPECT_EQ(drive.Read("TCREST.TRE"), "\\\r\n");
    // Nothing but the fixture and the old file in the root.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(drive.path)) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(TreeBuilderEndToEnd, HelpAnswersWithoutWalkingOrWriting) {
    FixtureDrive drive;
    Detached run = RunWithoutTerminal(drive, "--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: tcresttr [OPTION]... [FOLDER]\n", 0), 0u) << run.out;
    EXPECT_FALSE(fs::exists(drive.path + "/TCREST.TRE"));
}

// Options answer in the terminal and leave the drive as it was: nothing walked, nothing written.
TEST(TreeBuilderEndToEnd, OptionsAnswerWithoutWalkingOrWriting) {
    struct Case { const char* option; const char* status; const char* firstLine; const char* secondLine; };
    const Case cases[] = {
        {"--version", "status 0", "TCRESTTR Version 1.0 July 1989", "status 0"},
        {"-V", "status 0", "TCRESTTR Version 1.0 July 1989", "status 0"},
        {"-h", "status 0", "Usage: tcresttr [OPTION]... [FOLDER]",
         "Walks every directory of drive C: breadth-first and writes their sorted paths,"},
        {"-x", "status 2", "tcresttr: unknown option -x", "Usage: tcresttr [OPTION]... [FOLDER]"},
        // After -- the word is the folder, and there is none of that name.
        {"--", "status 1", "tcresttr: word: No such file or directory", "status 1"},
    };
    for (const Case& c : cases) {
        FixtureDrive drive;
        TmuxSession::Options options;
        options.env["TCREST_DRIVE"] = drive.path;
        options.workDir = drive.path;
        TmuxSession tmux({"sh", "-c", "\"$0\" \"$1\" word; echo \"status $?\"; exec sleep 600", TCRESTTR_PATH, c.option},
                         options);
        ASSERT_TRUE(tmux.Started());
        ASSERT_TRUE(tmux.WaitForText("status ", 5000)) << tmux.ScreenText();
        const std::vector<std::string> rows = tmux.Screen();
        EXPECT_EQ(rows[0], c.firstLine) << tmux.ScreenText();
        EXPECT_EQ(rows[1], c.secondLine) << tmux.ScreenText();
        EXPECT_NE(tmux.ScreenText().find(c.status), std::string::npos) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
        int entries = 0;
        for (const auto& entry : fs::directory_iterator(drive.path)) entries += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, 0) << c.option;
    }
}

// Where in the commit of the new tree file a signal comes: right after the system
// call that made the file, that committed it, or that closed it has returned; or
// after a given number of calls since the file was made.
enum class KillPoint { Created, Committed, Closed, AfterCalls };

// For KillPoint::AfterCalls: how many calls after the file was made, and whether
// the signal came while the new file had a name of its own beside TCREST.TRE
// (between the link that names it and the rename over TCREST.TRE).
struct CallsAfterMade {
    int calls = 0;
    bool whileNamed = false;
};

// The commit's calls as the tracer sees them: which descriptor is the new
// file's, and whether the call that just returned is the one to kill at.
struct CommitWatch {
    KillPoint point;
    CallsAfterMade* after;
    long created = -1;     // the new file's descriptor
    bool watched = false;  // the call now under way is the one of `point`
    int callsSinceMade = -1;
    bool named = false;
    long lastCall = -1;

    void Entered(const __ptrace_syscall_info& info) {
        const auto nr = static_cast<long>(info.entry.nr);
        lastCall = nr;
        const auto* args = info.entry.args;
        // The new file: made exclusively under its name, or without a name (O_TMPFILE).
        const bool exclusive = nr == SYS_openat && ((args[2] & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) ||
                                                    (args[2] & O_TMPFILE) == O_TMPFILE);
        watched = (point == KillPoint::Created && exclusive) ||
                  (point == KillPoint::Committed && nr == SYS_fsync && static_cast<long>(args[0]) == created) ||
                  (point == KillPoint::Closed && nr == SYS_close && static_cast<long>(args[0]) == created);
        if (exclusive) created = -2;
    }
    bool ExitedAtPoint(const __ptrace_syscall_info& info) {
        if (created == -2) {
            created = info.exit.rval;
            callsSinceMade = -1;
        }
        if (created >= 0) ++callsSinceMade;
        if (after != nullptr) {
            if (lastCall == SYS_linkat && info.exit.rval == 0) named = true;
            if ((lastCall == SYS_renameat || lastCall == SYS_renameat2) && info.exit.rval == 0) named = false;
            watched = point == KillPoint::AfterCalls && created >= 0 && callsSinceMade == after->calls;
            after->whileNamed = named;
        }
        return watched && (info.exit.rval >= 0 || point == KillPoint::AfterCalls);
    }
};

// Runs tcresttr traced, without a terminal or on a pseudo-terminal of its own, and
// sends it `sig` the moment the system call at `point` returns: so the signal always
// lands between the new file's creation and its rename. The wait status, or -1 when
// the point never came.
int RunKilledInCommit(const FixtureDrive& drive, KillPoint point, int sig, bool onTerminal,
                      CallsAfterMade* after = nullptr) {
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_t child = onTerminal ? forkpty(&master, nullptr, nullptr, &size) : fork();
    if (child == 0) {
        if (onTerminal) {
            setenv("TCREST_DRIVE", drive.path.c_str(), 1);
            setenv("TERM", "xterm-256color", 1);
            if (chdir(drive.path.c_str()) != 0) _exit(126);
        } else {
            DetachOnDrive(drive, -1);
        }
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execl(TCRESTTR_PATH, "tcresttr", static_cast<char*>(nullptr));
        _exit(127);
    }
    // What the program shows is read away, so that it never waits for the terminal.
    std::thread reader([master] {
        char buffer[4096];
        while (master >= 0 && (read(master, buffer, sizeof buffer) > 0 || errno == EINTR)) {
        }
    });
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    CommitWatch watch{point, after};
    bool sent = false;
    int passOn = 0;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, passOn) == 0 && waitpid(child, &status, 0) == child &&
           WIFSTOPPED(status)) {
        passOn = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            if (status >> 16 == 0) passOn = WSTOPSIG(status);   // a signal, not an event: deliver it
            continue;
        }
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) watch.Entered(info);
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && watch.ExitedAtPoint(info)) {
            kill(child, sig);
            ptrace(PTRACE_DETACH, child, nullptr, nullptr);
            sent = true;
            break;
        }
    }
    waitpid(child, &status, 0);
    reader.join();
    if (master >= 0) close(master);
    return sent ? status : -1;
}

// Ended by any signal while it commits, the tree builder leaves the older tree file
// as it was and nothing beside it.
TEST(TreeBuilderEndToEnd, SignalDuringTheCommitLeavesNoFileBesideTheTree) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer answers SIGSEGV with a report of its own.
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT};
#else
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGSEGV, SIGABRT};
#endif
    for (bool onTerminal : {false, true}) {
    for (KillPoint point : {KillPoint::Created, KillPoint::Committed, KillPoint::Closed}) {
        for (int sig : signals) {
            SCOPED_TRACE(testing::Message() << (onTerminal ? "on a terminal" : "without a terminal") << ", point "
                                            << static_cast<int>(point) << ", signal " << sig);
            FixtureDrive drive;
            drive.Write("TCREST.TRE", "OLD TREE\r\n");
            const int status = RunKilledInCommit(drive, point, sig, onTerminal);
            ASSERT_NE(status, -1) << "the commit was never reached";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            EXPECT_EQ(drive.Read("TCREST.TRE"), "OLD TREE\r\n");
            std::vector<std::string> files;
            for (const auto& entry : fs::directory_iterator(drive.path))
                if (!entry.is_directory()) files.push_back(entry.path().filename());
            EXPECT_EQ(files, std::vector<std::string>{"TCREST.TRE"});
        }
    }
    }
}

// Killed with SIGKILL, which nothing can catch, after each call of the commit
// in turn: TCREST.TRE is the older file or the whole new one, never damaged, and
// nothing is left beside it but, killed between the link that names the new
// file and its rename, that file itself, whole and no more readable than TCREST.TRE.
TEST(TreeBuilderEndToEnd, KilledAtAnyCallOfTheCommitLeavesTheTreeWhole) {
    int kills = 0, whileNamed = 0;
    for (int calls = 0;; ++calls) {
        SCOPED_TRACE(testing::Message() << "killed after " << calls << " calls");
        FixtureDrive drive;
        drive.Write("TCREST.TRE", "OLD TREE\r\n");
        ASSERT_EQ(chmod((drive.path + "/TCREST.TRE").c_str(), 0640), 0);
        CallsAfterMade after;
        after.calls = calls;
        const int status = RunKilledInCommit(drive, KillPoint::AfterCalls, SIGKILL, false, &after);
        if (status == -1) break;   // the program ended before that many calls
        ++kills;
        whileNamed += after.whileNamed ? 1 : 0;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const std::string tree = drive.Read("TCREST.TRE");
        EXPECT_TRUE(tree == "OLD TREE\r\n" || tree == ExampleTree) << tree;
        for (const auto& entry : fs::directory_iterator(drive.path)) {
            const std::string name = entry.path().filename();
            if (entry.is_directory() || name == "TCREST.TRE") continue;
            EXPECT_TRUE(after.whileNamed) << "left " << name;
            EXPECT_EQ(drive.Read(name), ExampleTree) << name;
            struct stat st;
            ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0137, 0u) << std::oct << st.st_mode;
        }
    }
    EXPECT_GT(kills, 10);
    EXPECT_GT(whileNamed, 0) << "no kill came between the link and the rename";
}

}  // namespace
