// SPDX-License-Identifier: MIT
// The line the viewer's end leaves on the host's standard error: the host's
// reason for a file that could not be opened, and the note on a file without
// CR LF line ends; nothing after other ends.
#include <cerrno>

#include "platform/dos/refused_calls.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/end_line.h"

namespace viewtest {
namespace {

class EndLine : public ViewerTest {
protected:
    // What the launcher hands over at the end of a run on the machine booted last.
    RunEnd EndOf(const headless::Outcome& outcome, const std::string& named) {
        RunEnd end;
        end.code = outcome.how == headless::Outcome::Ended ? outcome.exitCode : -1;
        end.named = named;
        end.driveFolder = drive.path();
        for (const refused::Refusal& call : refused::Recent()) {
            end.refused.push_back(RefusedFileCall{call.function, call.path, call.hostError});
        }
        return end;
    }
};

TEST_F(EndLine, AFileThatCannotBeOpenedGetsTheHostsReason) {
    drive.MakeDir("FOLDER");
    struct Case {
        std::vector<std::string> args;
        std::string named;
        std::string line;
    };
    const std::string tooLong(70, 'x');
    const Case cases[] = {
        {{"nosuch.txt"}, "nosuch.txt", "nosuch.txt: No such file or directory"},
        {{"nodir\\a.txt"}, "nodir\\a.txt", "nodir\\a.txt: No such file or directory"},
        {{"folder"}, "folder", "folder: Is a directory"},
        {{tooLong}, tooLong, tooLong + ": File name too long"},
        {{}, "", "no file named (Usage: tcrestvw [OPTION]... [FILE])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const headless::Outcome outcome = ViewArgs(c.args, {keys::Enter});
        ASSERT_EQ(outcome.how, headless::Outcome::Ended);
        EXPECT_EQ(ViewerEndLine(EndOf(outcome, c.named)), c.line);
    }
}

TEST_F(EndLine, AHostFileOutsideTheDriveIsSaidToBeSo) {
    const headless::Outcome outcome = ViewArgs({"/elsewhere/notes.txt"}, {keys::Enter});
    RunEnd end = EndOf(outcome, "/elsewhere/notes.txt");
    end.namedOutsideDrive = true;
    EXPECT_EQ(ViewerEndLine(end), "/elsewhere/notes.txt: outside the drive's folder " + drive.path());
}

TEST_F(EndLine, AFileWithBytesButNoCrLfGetsTheNote) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<Key> keys;
        bool note;
    };
    const Case cases[] = {
        {"LF line ends", "one\ntwo\n", {keys::Esc, headless::Char('y')}, true},
        {"no line end at all", "one", {keys::Esc, headless::Char('y')}, true},
        {"lone CRs", "one\rtwo\r", {keys::Esc, headless::Char('y')}, true},
        {"read in hex", "one\ntwo\n", {keys::AltH, keys::Esc, headless::Char('y')}, true},
        {"CR LF lines", "one\r\ntwo\r\n", {keys::Esc, headless::Char('y')}, false},
        {"a CR LF at the very end", "one\ntwo\r\n", {keys::Esc, headless::Char('y')}, false},
        {"empty", "", {keys::Esc, headless::Char('y')}, false},
        // Fixed for display, its lines are cut every 77 bytes and the page is not empty.
        {"NUL fixed", std::string("one\0two\n", 8), {keys::Enter, keys::Esc, headless::Char('y')}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const headless::Outcome outcome = View(c.content, c.keys);
        ASSERT_EQ(outcome.how, headless::Outcome::Ended);
        ASSERT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(ViewerEndLine(EndOf(outcome, "file.txt")),
                  c.note ? "file.txt: has no CR LF line ends; Alt-H shows it in hex" : "");
    }
}

TEST_F(EndLine, OtherEndsLeaveNoLine) {
    // A failing end after the open (a read error, no memory) has said why on the screen.
    const headless::Outcome outcome = View(NumberedLines(3), {keys::Esc, headless::Char('y')});
    RunEnd end = EndOf(outcome, "file.txt");
    end.code = 1;
    EXPECT_EQ(ViewerEndLine(end), "");
}

}  // namespace
}  // namespace viewtest
