// SPDX-License-Identifier: MIT
// The file named is the file opened: among names that differ only in case the
// one spelt as the command line gave it wins; a start directory that cannot be
// reached ends the program instead of starting at the root; a deep one works
// with the descriptors the walk has, whatever its depth.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/machine/end_message.h"
#include "tests/platform/drive_fixture.h"
#include "tests/platform/in_child.h"

using namespace files_test;

namespace {

class StartAndCase : public DriveTest {
protected:
    void SetUp() override {
        drive.MakeFile("File.Txt", "title");
        drive.MakeFile("fILE.txt", "odd");
        drive.MakeFile("file.txt", "lower");
        drive.MakeFile("NOTE.TXT", "root note");
        drive.MakeFile("Sub/Note.Txt", "sub note");
        drive.MakeFile("Sub/note.txt", "sub lower");
    }
    void BootWith(const std::vector<std::string>& args, const std::string& startDir = "") {
        headless::Setup setup;
        setup.driveRoot = drive.path();
        setup.startDir = startDir;
        setup.args = args;
        headless::Boot(setup);
    }
    // A chain of `depth` directories "d" below the root, NOTE.TXT at its bottom.
    std::string Deep(int depth) {
        std::string path = drive.path();
        int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            mkdirat(fd, "d", 0755);
            const int next = openat(fd, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
            path += "/d";
        }
        const int note = openat(fd, "NOTE.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(write(note, "deep note", 9), 9);
        close(note);
        close(fd);
        return path;
    }
};

TEST_F(StartAndCase, TheSpellingGivenOnTheCommandLineWins) {
    struct Case {
        std::vector<std::string> args;
        const char* path;
        const char* result;
    };
    const Case cases[] = {
        {{"file.txt"}, "FILE.TXT", "lower"},          // typed in lower case, asked for in capitals
        {{"fILE.txt"}, "FILE.TXT", "odd"},
        {{"-x", "File.Txt"}, "file.TXT", "title"},
        {{"sub/note.txt"}, "SUB\\NOTE.TXT", "sub lower"},
        {{"sub\\note.txt"}, "SUB\\NOTE.TXT", "sub lower"},
        {{}, "FILE.TXT", "title"},                    // none given: the first in byte order
        {{"other.txt"}, "FILE.TXT", "title"},
        {{"file.txt"}, "fILE.txt", "odd"},            // an exact name is itself
    };
    for (const Case& c : cases) {
        BootWith(c.args);
        EXPECT_EQ(ReadThrough(c.path), c.result) << c.path << " with " << (c.args.empty() ? "" : c.args.back());
    }
}

// A directory that others may search but not list: a name in it is found as the
// command line spelt it, and only so.
TEST_F(StartAndCase, AGivenSpellingIsFoundWhereTheDirectoryCannotBeListed) {
    drive.MakeFile("docs/notes.txt", "search only");
    ASSERT_EQ(chmod(drive.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(Host("docs").c_str(), 0711), 0);
    struct Case {
        std::vector<std::string> args;
        const char* result;
    };
    const Case cases[] = {
        {{"docs/notes.txt"}, "search only"},
        {{"/elsewhere/DOCS/notes.txt"}, "#3"},   // "DOCS" is no name here: the listing it needs is refused
        {{}, "#3"},
    };
    for (const Case& c : cases) {
        child_test::ChildRun run = child_test::InChild([&](std::string& report) {
            if (!child_test::BecomeUser(65534, report)) return child_test::Skipped;
            headless::Outcome outcome = headless::Run([&] { BootWith(c.args); });
            report = outcome.how == headless::Outcome::Returned ? ReadThrough("DOCS\\NOTES.TXT") : EndMessage();
            return 0;
        });
        SKIP_IF_CHILD_SKIPPED(run);
        EXPECT_EQ(run.report, c.result) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(StartAndCase, UnreachableStartDirectoryEndsTheProgram) {
    const std::string gone = drive.MakeDir("Gone");
    std::filesystem::remove(gone);
    headless::Outcome outcome = headless::Run([&] { BootWith({}, gone); });
    EXPECT_EQ(outcome.how, headless::Outcome::Ended);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(EndMessage(), "cannot start in " + gone + ": No such file or directory");
}

TEST_F(StartAndCase, StartDirectoryOutsideTheRootOrNoDirectoryIsTheRoot) {
    headless::TempDir elsewhere;
    for (const std::string& start : {elsewhere.path(), Host("NOTE.TXT")}) {
        headless::Outcome outcome = headless::Run([&] { BootWith({}, start); });
        EXPECT_EQ(outcome.how, headless::Outcome::Returned) << start;
        EXPECT_EQ(CurDir(), "") << start;
    }
}

TEST_F(StartAndCase, DeepStartDirectoryIsTheCurrentOne) {
    BootWith({}, Deep(1100));
    EXPECT_EQ(ReadThrough("NOTE.TXT"), "deep note");
    EXPECT_EQ(ReadThrough("..\\NOTE.TXT"), "#2");
}

TEST_F(StartAndCase, StartDirectoryNeedsNoDescriptorPerLevel) {
    const std::string deep = Deep(70);
    child_test::ChildRun run = child_test::InChild([&](std::string& report) {
        rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            report = "cannot lower the descriptor limit";
            return child_test::Skipped;
        }
        headless::Outcome outcome = headless::Run([&] { BootWith({}, deep); });
        report = outcome.how == headless::Outcome::Returned ? ReadThrough("NOTE.TXT") : EndMessage();
        return 0;
    });
    SKIP_IF_CHILD_SKIPPED(run);
    EXPECT_EQ(run.report, "deep note");
}

}  // namespace
