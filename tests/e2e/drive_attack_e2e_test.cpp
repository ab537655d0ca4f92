// SPDX-License-Identifier: MIT
// The built programs on a drive under attack and on a failing host: another
// user swapping a hard link in for the tree builder's new file, a low limit of
// descriptors, a disk that fails a read, a mode that cannot be set; the viewer
// with names that differ only in case and with a start directory that is gone
// or very deep.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OnPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Ended {
    int code = -1;
    std::string out, err;
};

// `argv` from `dir` without a terminal (its own session, stdin /dev/null),
// TCREST_DRIVE=`drive`, at most `files` descriptors; what it wrote and its exit code.
Ended RunDetached(const std::vector<std::string>& argv, const std::string& drive, const std::string& dir,
                  rlim_t files = 0) {
    const std::string out = drive + ".out", err = drive + ".err";
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        for (int fd = 3; fd < 64; ++fd) close(fd);
        setenv("TCREST_DRIVE", drive.c_str(), 1);
        unsetenv("TERM");
        // A leak check cannot run under a tracer; it would add its complaint to the output.
        if (argv[0] == "strace") setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (files != 0) {
            rlimit limit{files, files};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Ended ended{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return ended;
}

// A drive whose deepest path is as deep as the tree builder records: 31 levels.
struct DeepDrive : ScratchFolder {
    std::string tree;   // what TCREST.TRE holds after a walk
    DeepDrive() : ScratchFolder("tcrest-attack-e2e") {
        std::string relative = "D";
        tree = "\\\r\n\\D\r\n";
        for (int level = 1; level < 31; ++level) {
            relative += "/D";
            tree += "\\" + relative + "\r\n";
        }
        fs::create_directories(path + "/" + relative);
        for (char& c : tree) c = c == '/' ? '\\' : c;
        std::ofstream(path + "/TCREST.TRE", std::ios::binary) << "OLD TREE\r\n";
    }
};

TEST(DriveAttackEndToEnd, TheWalkNeedsFewDescriptorsAtAnyDepth) {
    DeepDrive drive;
    for (rlim_t files : {16, 32}) {
        Ended run = RunDetached({TCRESTTR_PATH}, drive.path, drive.path, files);
        EXPECT_EQ(run.code, 0) << files << ": " << run.err;
        EXPECT_EQ(ReadFile(drive.path + "/TCREST.TRE"), drive.tree) << files;
    }
}

TEST(DriveAttackEndToEnd, ADiskThatFailsMidWalkLeavesTheOlderTree) {
    if (!OnPath("strace")) GTEST_SKIP() << "no strace here";
    DeepDrive drive;
    // The root's listing takes two reads; the third is D's first, after its "." and "..".
    Ended run = RunDetached({"strace", "-f", "-o", "/dev/null", "-e", "inject=getdents64:error=EIO:when=3",
                             TCRESTTR_PATH}, drive.path, drive.path);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "tcresttr: find next C:\\D\\*.: Input/output error\n");
    EXPECT_EQ(ReadFile(drive.path + "/TCREST.TRE"), "OLD TREE\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.path), fs::directory_iterator()), 2);
}

TEST(DriveAttackEndToEnd, AModeThatCannotBeKeptFailsTheReplace) {
    if (!OnPath("strace")) GTEST_SKIP() << "no strace here";
    DeepDrive drive;
    ASSERT_EQ(chmod((drive.path + "/TCREST.TRE").c_str(), 0600), 0);
    Ended run = RunDetached({"strace", "-f", "-o", "/dev/null", "-e", "inject=fchmod:error=EPERM", TCRESTTR_PATH},
                            drive.path, drive.path);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "CANNOT WRITE TREE FILE TCREST.TRE IN ROOT DIRECTORY\n");
    EXPECT_EQ(ReadFile(drive.path + "/TCREST.TRE"), "OLD TREE\r\n");
    struct stat st;
    ASSERT_EQ(stat((drive.path + "/TCREST.TRE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.path), fs::directory_iterator()), 2);
}

// Root runs the tree builder on a drive that another user may write; that user
// swaps a hard link of a file outside the drive in for the new tree file.
TEST(DriveAttackEndToEnd, AnotherUsersLinkSwapNeverChangesTheFileOutside) {
    if (geteuid() != 0 || !OnPath("setpriv") || !OnPath("strace")) {
        GTEST_SKIP() << "needs root, setpriv for a second user and strace";
    }
    ScratchFolder base("tcrest-attack-e2e");
    ASSERT_EQ(chmod(base.path.c_str(), 0755), 0);
    const std::string drive = base.path + "/drive", victim = base.path + "/victim.txt";
    fs::create_directories(drive + "/DOS");
    std::ofstream(victim) << "victim";
    std::ofstream(drive + "/TCREST.TRE") << "OLD TREE\r\n";
    ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
    ASSERT_EQ(chmod((drive + "/TCREST.TRE").c_str(), 0640), 0);
    ASSERT_EQ(chown(drive.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((drive + "/TCREST.TRE").c_str(), 65534, 65534), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t attacker = fork();
    if (attacker == 0) {
        dup2(ready[1], 1);
        execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", LINK_SWAPPER,
               drive.c_str(), victim.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // Ended however the test ends.
    struct Reaped {
        pid_t pid;
        ~Reaped() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaped{attacker};
    char word[8] = {};
    const bool watching = read(ready[0], word, 5) == 5;
    close(ready[0]);
    for (int run = 0; watching && run < 10; ++run) {
        // Every other run with the rename held up, long enough for any swap to land first.
        if (run % 2 == 0) {
            RunDetached({TCRESTTR_PATH}, drive, drive);
        } else {
            RunDetached({"strace", "-f", "-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:delay_enter=100000",
                         TCRESTTR_PATH},
                        drive, drive);
        }
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 07777, 0666u) << "run " << run;
        ASSERT_EQ(st.st_uid, 0u) << "run " << run;
        ASSERT_EQ(ReadFile(victim), "victim") << "run " << run;
        // The old tree or the new one, never the attacker's link.
        const std::string tree = ReadFile(drive + "/TCREST.TRE");
        EXPECT_TRUE(tree == "OLD TREE\r\n" || tree == "\\\r\n\\DOS\r\n") << tree;
    }
    EXPECT_TRUE(watching) << "the second user could not watch the drive";
}

// The viewer in tmux from `dir`: the text of its screen once it shows `wanted`.
std::string ViewerScreen(const std::string& drive, const std::string& dir, const std::vector<std::string>& command,
                         const std::string& wanted) {
    TmuxSession::Options options;
    options.env["TCREST_DRIVE"] = drive;
    options.workDir = dir;
    TmuxSession tmux(command, options);
    if (!tmux.Started()) return "no tmux";
    tmux.WaitForText(wanted, 10000);
    return tmux.ScreenText();
}

TEST(DriveAttackEndToEnd, ViewerOpensTheSpellingTyped) {
    ScratchFolder drive("tcrest-attack-e2e");
    std::ofstream(drive.path + "/File.Txt", std::ios::binary) << "title case\r\n";
    std::ofstream(drive.path + "/file.txt", std::ios::binary) << "lower case\r\n";
    std::ofstream(drive.path + "/fILE.txt", std::ios::binary) << "odd case\r\n";
    const std::string screen = ViewerScreen(drive.path, drive.path, {TCRESTVW_PATH, "file.txt"}, "case");
    EXPECT_NE(screen.find("lower case"), std::string::npos) << screen;
}

TEST(DriveAttackEndToEnd, ViewerStartedDeepReadsThereAndStartedNowhereSaysSo) {
    ScratchFolder drive("tcrest-attack-e2e");
    std::ofstream(drive.path + "/NOTE.TXT", std::ios::binary) << "root note\r\n";
    // Made one level at a time from a descriptor: the whole path is long.
    std::string deep = drive.path;
    int fd = open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 1100 && fd >= 0; ++level, deep += "/d") {
        mkdirat(fd, "d", 0755);
        const int next = openat(fd, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    const int note = openat(fd, "NOTE.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(write(note, "deep note\r\n", 11), 11);
    close(note);
    close(fd);
    std::string screen = ViewerScreen(drive.path, deep, {TCRESTVW_PATH, "NOTE.TXT"}, "note");
    EXPECT_NE(screen.find("deep note"), std::string::npos) << screen;

    const std::string err = drive.path + "/err";
    fs::create_directories(drive.path + "/gone");
    screen = ViewerScreen(drive.path, drive.path + "/gone",
                          {"sh", "-c", "rmdir \"$PWD\" && \"$0\" NOTE.TXT 2>\"$1\"; echo \"status $?\"; exec sleep 600",
                           TCRESTVW_PATH, err},
                          "status ");
    EXPECT_NE(screen.find("status 1"), std::string::npos) << screen;
    EXPECT_EQ(ReadFile(err), "tcrestvw: cannot start in the current directory: No such file or directory\n");
}

}  // namespace
