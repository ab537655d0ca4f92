// SPDX-License-Identifier: MIT
// The programs where the host holds their calls up, in tmux, under the stand-in
// that holds up the reads of one file or every directory read: a read that never
// comes back (and ignores signals), one that answers slowly, a slowed walk. And
// control bytes in a name and an argument.
#include <unistd.h>

#include <algorithm>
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

constexpr int Patience = 5000;
const std::string Title = "TALLOWCREST - VIEW FILE Function";
const std::string ExitPrompt = "Exit? (Y/N) - default is N...";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Shows(TmuxSession& tmux, const std::string& text) { return tmux.ScreenText().find(text) != std::string::npos; }

// A command under a shell that reports whether the terminal's modes came back and
// the exit status, then stays.
std::vector<std::string> FromShell(const std::string& command) {
    return {"sh", "-c",
            "before=$(stty -g); " + command + "; status=$?; "
            "if [ \"$(stty -g)\" = \"$before\" ]; then echo MODES-SAME; else echo MODES-CHANGED; fi; "
            "echo \"status $status\"; exec sleep 600"};
}

// A scratch drive with a text file, and the stand-in's settings.
struct HeldUp : ScratchFolder {
    HeldUp() : ScratchFolder("tcrest-held") {
        std::ofstream(path + "/SLOW.TXT", std::ios::binary) << "first line\r\nsecond line\r\n";
    }
    TmuxSession::Options Options(const std::map<std::string, std::string>& env) const {
        TmuxSession::Options options;
        options.workDir = path;
        options.env = env;
        options.env["TCREST_DRIVE"] = path;
        return options;
    }
    std::string Viewer(const std::string& file) const {
        return std::string("\"") + STALLING_READ + "\" \"" + TCRESTVW_PATH + "\" " + file;
    }
};

// The stand-in cannot hold calls up where seccomp's user notification is missing: it ends with 125.
bool Unsupported(TmuxSession& tmux) { return Shows(tmux, "status 125"); }

TEST(HeldUpCallsE2E, AReadThatAnswersSlowlyIsReadToTheEnd) {
    // Each read answered after 150 ms, and given up if interrupted meanwhile: never
    // interrupted, the file is read (a timer that interrupts would restart it for ever).
    HeldUp drive;
    TmuxSession tmux(FromShell(drive.Viewer("SLOW.TXT")),
                     drive.Options({{"TCREST_STALL_FILE", drive.path + "/SLOW.TXT"}, {"TCREST_STALL_MODE", "slow:150"}}));
    ASSERT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) { return Shows(tmux, "second line") || Unsupported(tmux); },
                             Patience))
        << tmux.ScreenText();
    if (Unsupported(tmux)) GTEST_SKIP();
    EXPECT_TRUE(Shows(tmux, " first line")) << tmux.ScreenText();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitForText(ExitPrompt, Patience)) << tmux.ScreenText();
    tmux.SendKeys("y");
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
}

TEST(HeldUpCallsE2E, AReadThatNeverComesBackShowsTheScreenAndEndsAtOnce) {
    struct Way {
        const char* name;
        std::vector<std::string> keys;
        const char* shell;   // what the shell's screen shows once the terminal is back
    };
    for (const Way& way : {Way{"Esc then Y", {"Escape", "y"}, nullptr}, Way{"Ctrl-C", {"C-c"}, "^C"}}) {
        SCOPED_TRACE(way.name);
        HeldUp drive;
        const std::string release = drive.path + "/GO";
        TmuxSession tmux(FromShell(drive.Viewer("SLOW.TXT")),
                         drive.Options({{"TCREST_STALL_FILE", drive.path + "/SLOW.TXT"}, {"TCREST_STALL_MODE", "hold"},
                                        {"TCREST_STALL_RELEASE", release}}));
        // The screen as display memory has it while the read is held, and keys heard.
        ASSERT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) { return Shows(tmux, Title) || Unsupported(tmux); },
                                 Patience))
            << tmux.ScreenText();
        if (Unsupported(tmux)) GTEST_SKIP();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
        for (const std::string& key : way.keys) tmux.SendKeys(key);
        // The terminal is back at once, though the read has not come back.
        ASSERT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) { return tmux.Query("#{alternate_on}") == "0"; },
                                 Patience));
        if (way.shell != nullptr) {
            EXPECT_TRUE(tmux.WaitForText(way.shell, Patience)) << tmux.ScreenText();
        }
        EXPECT_FALSE(Shows(tmux, "status")) << tmux.ScreenText();
        // The process ends as soon as the read comes back.
        std::ofstream(release).flush();
        ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
        EXPECT_TRUE(Shows(tmux, "MODES-SAME")) << tmux.ScreenText();
    }
}

// A drive whose walk reads A and C, then A\B last, each directory read slowed by 250 ms.
struct SlowedWalk : HeldUp {
    SlowedWalk() {
        fs::create_directories(path + "/A/B");
        fs::create_directories(path + "/C");
        std::ofstream(path + "/TCREST.TRE", std::ios::binary) << "OLD TREE\r\n";
    }
    TmuxSession::Options Slowed() const {
        return Options({{"TCREST_STALL_WHAT", "directories"}, {"TCREST_STALL_MODE", "slow:250"}});
    }
    std::string TreeBuilder() const { return std::string("\"") + STALLING_READ + "\" \"" + TCRESTTR_PATH + "\""; }
};

TEST(HeldUpCallsE2E, EachDirectoryOfASlowedWalkIsShownWhileItIsRead) {
    SlowedWalk drive;
    TmuxSession tmux(FromShell(drive.TreeBuilder()), drive.Slowed());
    for (const char* dir : {"C:\\A ", "C:\\C ", "C:\\A\\B "}) {
        SCOPED_TRACE(dir);
        ASSERT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) { return Shows(tmux, dir) || Unsupported(tmux); },
                                 Patience))
            << tmux.ScreenText();
        if (Unsupported(tmux)) GTEST_SKIP();
    }
    ASSERT_TRUE(tmux.WaitForText("status 0", Patience)) << tmux.ScreenText();
    EXPECT_EQ(ReadAll(drive.path + "/TCREST.TRE"), "\\\r\n\\A\r\n\\A\\B\r\n\\C\r\n");
}

TEST(HeldUpCallsE2E, CtrlCDuringASlowedWalkEndsAsSigintAndKeepsTheOldTree) {
    struct Case {
        const char* what;
        const char* slowness;
        int moreDirectories;
    };
    const Case cases[] = {
        {"a read held up longer than a frame: the watchdog hears it", "slow:250", 0},
        {"reads shorter than a frame: heard between them", "slow:3", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlowedWalk drive;
        for (int i = 0; i < c.moreDirectories; ++i) fs::create_directories(drive.path + "/C/D" + std::to_string(i));
        TmuxSession tmux(FromShell(drive.TreeBuilder()),
                         drive.Options({{"TCREST_STALL_WHAT", "directories"}, {"TCREST_STALL_MODE", c.slowness}}));
        ASSERT_TRUE(tmux.WaitFor([&](const std::vector<std::string>&) { return Shows(tmux, "Processing") || Unsupported(tmux); },
                                 Patience))
            << tmux.ScreenText();
        if (Unsupported(tmux)) GTEST_SKIP();
        tmux.SendKeys("C-c");
        ASSERT_TRUE(tmux.WaitForText("status 130", Patience)) << tmux.ScreenText();
        EXPECT_TRUE(Shows(tmux, "MODES-SAME")) << tmux.ScreenText();
        EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
        EXPECT_EQ(ReadAll(drive.path + "/TCREST.TRE"), "OLD TREE\r\n");
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(drive.path))
            if (!entry.is_directory()) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"SLOW.TXT", "TCREST.TRE"}));
    }
}

// No byte of the transcript or of a message is one a terminal would act on.
void ExpectOnlyText(const std::string& bytes) {
    for (unsigned char b : bytes) EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F || (b >= 0x80 && b <= 0x9F)) << int(b);
}

TEST(HeldUpCallsE2E, ControlBytesInANameAndAnArgumentAreShownAsQuestionMarks) {
    HeldUp drive;
    const std::string name = "AB\b\b\x9b" "CD.TXT";
    std::ofstream(drive.path + "/" + name, std::ios::binary) << "text\r\n";
    const std::string out = drive.path + ".out", err = drive.path + ".err";
    // The read fails with a host fault: a critical error, whose line on the standard
    // error after the screen names the file.
    TmuxSession tmux(FromShell(drive.Viewer("\"$(printf 'AB\\b\\b\\233CD.TXT')\" > '" + out + "' 2> '" + err + "'")),
                     drive.Options({{"TCREST_STALL_FILE", drive.path + "/" + name}, {"TCREST_STALL_MODE", "fail"},
                                    {"LANG", "C"}, {"LC_ALL", "C"}}));
    ASSERT_TRUE(tmux.WaitForText("status", Patience)) << tmux.ScreenText();
    if (Unsupported(tmux)) GTEST_SKIP();
    const std::string transcript = ReadAll(out), fault = ReadAll(err);
    EXPECT_NE(fault.find("read C:\\AB??"), std::string::npos) << fault;
    ExpectOnlyText(transcript);
    ExpectOnlyText(fault);
    // An unknown option of the tree builder, echoed on the standard error.
    TmuxSession options(FromShell(std::string(TCRESTTR_PATH) + " \"$(printf -- '-\\233' )2J\" 2> '" + err + "'"),
                        drive.Options({}));
    ASSERT_TRUE(options.WaitForText("status 2", Patience)) << options.ScreenText();
    const std::string message = ReadAll(err);
    EXPECT_NE(message.find("unknown option -?2J"), std::string::npos) << message;
    ExpectOnlyText(message);
    fs::remove(out);
    fs::remove(err);
}

}  // namespace
