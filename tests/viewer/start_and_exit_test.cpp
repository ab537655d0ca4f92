// SPDX-License-Identifier: MIT
// The command-line rule, the open-error window and the ways out of the viewer.
#include <sys/stat.h>

#include <cstring>

#include "tests/viewer/viewer_fixture.h"

namespace viewtest {
namespace {

// Checks how the file name is taken from the command line, what a failed open shows, and how each
// way out ends. The CommandLine test writes a raw command tail and calls TakeFileName directly,
// while the StartAndExit tests boot with arguments and run the whole viewer. Starved means that a
// window is still waiting for a key; Ended carries the exit code. A tail has to be written after
// Boot, because it goes into the memory of the booted machine.
void SetCommandTail(const std::string& tail) {
    uint8_t* psp = PcMemory(PcProgramStart().pspSegment, 0x80);
    // At offset 80h of the program segment prefix stands the length of the tail, which does not
    // count the closing CR. The text starts at 81h, and with the CR it must fit into the 127 bytes
    // up to FFh.
    psp[0] = static_cast<uint8_t>(tail.size());
    std::memcpy(psp + 1, tail.data(), tail.size());
    psp[1 + tail.size()] = 0x0D;
}

TEST(CommandLine, FirstWordByTheRule) {
    struct Case {
        const char* tail;
        const char* name;
        uint8_t tooLong;
    };
    const std::string long66(66, 'a');
    // The table below keeps pointers into this string, so it has to live as long as the table.
    const std::string first65(65, 'A');
    // A word without quotes ends at a blank and is turned into capitals. A quoted one keeps its
    // blanks and its case, and a doubled quote of the enclosing kind stands for one: 'it''s.txt'
    // gives it's.txt. Without a closing quote the name runs to the end of the tail.
    const Case cases[] = {
        {"", "", 0},
        {"   ", "", 0},
        {" readme.txt", "README.TXT", 0},
        {"c:\\docs\\notes.txt extra words", "C:\\DOCS\\NOTES.TXT", 0},
        {"   Mixed-Case_1.Txt", "MIXED-CASE_1.TXT", 0},
        {"\"Keep Case.txt\" more", "Keep Case.txt", 0},
        {"'single quoted.TXT'", "single quoted.TXT", 0},
        {"\"say \"\"hi\"\".txt\"", "say \"hi\".txt", 0},
        {"'it''s.txt'", "it's.txt", 0},
        {"\"mixed 'inner' quotes\"", "mixed 'inner' quotes", 0},
        {"\"unterminated name", "unterminated name", 0},
        {"\"\" second", "", 0},
        {"tab\there", "TAB\tHERE", 0},           // only the blank separates words
        {"a\"b c", "A\"B", 0},                   // a quote inside an unquoted word is a character
        {"\xe4\xf6.txt", "\xe4\xf6.TXT", 0},     // only a-z are turned into capitals
        {first65.c_str(), first65.c_str(), 0},
    };
    for (const Case& c : cases) {
        headless::Boot();
        SetCommandTail(c.tail);
        TakeFileName();
        EXPECT_STREQ(FileName, c.name) << "tail: [" << c.tail << "]";
        EXPECT_EQ(FileNameTooLong, c.tooLong) << "tail: [" << c.tail << "]";
    }
    headless::Boot();
    SetCommandTail(long66);
    TakeFileName();
    // The 66th character is dropped and the flag set; the 65 characters in the table's last case
    // still fit with the flag at 0.
    EXPECT_EQ(std::string(FileName), first65);
    EXPECT_EQ(FileNameTooLong, 1);
}

class StartAndExit : public ViewerTest {};

// The open-error window's rows 8-13, columns 5-75.
std::vector<std::string> OpenErrorRows(const std::string& name) {
    // The window is 71 cells wide. Behind "Looking for... " there is room for 53 characters of the
    // name, and FramedRow cuts the expected row at the same place.
    return {"\xC9" + std::string(69, '\xCD') + "\xBB",
            FramedRow(71, 2, "Could not access file or invalid file name."),
            FramedRow(71, 2, "Looking for... " + name),
            FramedRow(71, 2, "Syntax is: TCRESTVW \\path\\filename"),
            FramedRow(71, 2, "Press any key to EXIT."),
            "\xC8" + std::string(69, '\xCD') + "\xBC"};
}

void ExpectOpenError(const std::string& name) {
    const std::vector<std::string> rows = OpenErrorRows(name);
    for (int r = 8; r <= 13; ++r) {
        EXPECT_EQ(headless::RowText(r, 5, 75), rows[r - 8]) << "row " << r;
    }
    EXPECT_EQ(headless::CellAttr(9, 7), 0x2F);
    EXPECT_EQ(headless::CellAttr(8, 5), 0x2F);
    EXPECT_EQ(headless::CellAttr(14, 6), 0x07);   // shadow
    EXPECT_EQ(headless::CellAttr(9, 76), 0x07);
    // The count is exact, so this helper must follow a run in which just one window has sounded.
    EXPECT_EQ(headless::ToneLog().size(), 3u);    // one Beep: three tones
}

TEST_F(StartAndExit, MissingFileShowsTheOpenErrorAndEndsAfterAKey) {
    headless::Outcome waiting = ViewArgs({"nofile.txt"}, {});
    ASSERT_EQ(waiting.how, headless::Outcome::Starved);
    ExpectOpenError("NOFILE.TXT");
    // The view screen lies beneath the window.
    EXPECT_EQ(headless::RowText(22), Row({{2, "Viewing File.."}, {17, "NOFILE.TXT"}}));

    // The failed open ends with exit code 1, so that the shell hears of it.
    headless::Outcome ended = ViewArgs({"nofile.txt"}, {keys::F1});
    // The second run starts from a fresh boot, and F1 shows that any key will do, not only Esc or
    // Enter.
    ASSERT_EQ(ended.how, headless::Outcome::Ended);
    EXPECT_EQ(ended.exitCode, 1);
    // On the way out the screen is cleared to plain blanks, the cursor is shown again and every
    // window is closed.
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(headless::RowText(r), Blanks(80)) << "row " << r;
    EXPECT_EQ(headless::CellAttr(12, 40), 0x07);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(WindowCount, 0);
}

TEST_F(StartAndExit, NoWordLooksForNothing) {
    ASSERT_EQ(ViewArgs({}, {}).how, headless::Outcome::Starved);
    // Without an argument the name is empty; that counts as a failed open and ends with code 1 as
    // well.
    ExpectOpenError("");
    headless::Outcome ended = ViewArgs({}, {keys::Enter});
    ASSERT_EQ(ended.how, headless::Outcome::Ended);
    EXPECT_EQ(ended.exitCode, 1);
}

TEST_F(StartAndExit, LowerCaseNameIsOpenedAndShownInCapitals) {
    // The file is made in lower case while the viewer asks for NOTES.TXT, so the drive has to find
    // names without regard to case.
    drive.MakeFile("notes.txt", NumberedLines(3));
    ASSERT_EQ(ViewArgs({"notes.txt", "ignored", "words"}, {}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(22), Row({{2, "Viewing File.."}, {17, "NOTES.TXT"}}));
    EXPECT_EQ(headless::RowText(5), PageRow("Line 0001"));
}

TEST_F(StartAndExit, QuotedNameKeepsItsCase) {
    drive.MakeFile("My Notes.txt", NumberedLines(2));
    // A blank ends an unquoted word, so this argument has to reach the tail in quotes; that is
    // also why its case is kept.
    ASSERT_EQ(ViewArgs({"My Notes.txt"}, {}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(22), Row({{2, "Viewing File.."}, {17, "My Notes.txt"}}));
    EXPECT_EQ(headless::RowText(6), PageRow("Line 0002"));
}

TEST_F(StartAndExit, NameLongerThan65IsNeverOpened) {
    // A file named by the first 65 characters exists; the 66-character word must not open it.
    const std::string name65 = std::string(61, 'A') + ".TXT";
    // With this file in place, a viewer that merely cut the name would show its page instead of
    // the error window.
    drive.MakeFile(name65, NumberedLines(2));
    ASSERT_EQ(ViewArgs({name65 + "X"}, {}).how, headless::Outcome::Starved);
    ExpectOpenError(name65);
}

TEST_F(StartAndExit, ArgumentTheTailCannotHoldOpensNoOtherFile) {
    // Each names a file only by being cut: at its CR, LF or NUL, or where its quoted form ends.
    const std::string quotes61(61, '"');
    const std::string quotes63(63, '"');
    drive.MakeFile("A", NumberedLines(2));
    // Doubling 63 quotes and enclosing the name takes 2 + 126 + 2 = 130 characters, but the tail
    // holds 126. Cut there, the opening quote, "x " and 123 quotes would read as 61 pairs and a
    // closing quote, which names this file.
    drive.MakeFile("x " + quotes61, NumberedLines(2));
    drive.MakeFile(std::string(44, '"'), NumberedLines(2));
    struct Case { std::string arg; std::string shown; };
    // The control characters are shown as question marks. The NUL case gives its length, since the
    // string would otherwise stop at "a". The last argument has 90 characters, of which the first
    // 65 are kept: 45 double and 20 single quotes.
    const Case cases[] = {
        {"a\rb", "a?b"},
        {"a\nb", "a?b"},
        {std::string("a\0b", 3), "a?b"},
        {"x " + quotes63, "x " + quotes63},
        {std::string(45, '"') + std::string(45, '\''), std::string(45, '"') + std::string(20, '\'')},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ViewArgs({c.arg}, {}).how, headless::Outcome::Starved);
        ExpectOpenError(c.shown);
        // The window has room for only 53 characters of the name, so the rest is compared in
        // FileName itself.
        EXPECT_EQ(std::string(FileName).substr(0, c.shown.size()), c.shown);
    }
    // Carried exactly, the quote-heavy name opens its own file.
    drive.MakeFile("x " + quotes63, NumberedLines(3));
    // Inside single quotes the double quotes need no doubling: 65 characters and the two around
    // them fit the tail, and 65 is still within the limit for a name.
    ASSERT_EQ(ViewArgs({"x " + quotes63}, {}).how, headless::Outcome::Starved);
    // The other files made here have two lines, so a third line proves that the right one was
    // opened.
    EXPECT_EQ(headless::RowText(7), PageRow("Line 0003"));
}

TEST_F(StartAndExit, DirectoryAndFifoShowTheOpenError) {
    drive.MakeDir("SUBDIR");
    ASSERT_EQ(ViewArgs({"SUBDIR"}, {}).how, headless::Outcome::Starved);
    ExpectOpenError("SUBDIR");

    const std::string fifo = drive.path() + "/PIPE";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a viewer
    // that simply opened it would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(ViewArgs({"PIPE"}, {}).how, headless::Outcome::Starved);
    ExpectOpenError("PIPE");
}

TEST_F(StartAndExit, ExitPromptAnswers) {
    struct Case {
        Key answer;
        bool ends;
    };
    const Case cases[] = {
        {headless::Char('Y'), true}, {headless::Char('y'), true},   {headless::Char('N'), false},
        {keys::Esc, false},          {keys::Enter, false},          {headless::Char('x'), false},
    };
    for (const Case& c : cases) {
        headless::Outcome outcome = View(NumberedLines(20), {keys::PgDn, keys::Esc, c.answer});
        SCOPED_TRACE(testing::Message() << "answer " << int(c.answer.ch));
        if (c.ends) {
            ASSERT_EQ(outcome.how, headless::Outcome::Ended);
            EXPECT_EQ(outcome.exitCode, 0);
            for (int r = 1; r <= 25; ++r) ASSERT_EQ(headless::RowText(r), Blanks(80)) << "row " << r;
            EXPECT_FALSE(headless::CursorHidden());
        } else {
            ASSERT_EQ(outcome.how, headless::Outcome::Starved);
            EXPECT_EQ(TopLine, 16);
            EXPECT_EQ(PageRows(), NumberedPage(16, 20));
            EXPECT_EQ(WindowCount, 1);
        }
    }
}

TEST_F(StartAndExit, ExitPromptWindow) {
    ASSERT_EQ(View(NumberedLines(20), {keys::Esc}).how, headless::Outcome::Starved);
    // The text column counts from inside the frame, so column 3 of a window starting at screen
    // column 22 is screen column 25, the cell checked next.
    EXPECT_EQ(headless::RowText(12, 22, 58), FramedRow(37, 3, "Exit? (Y/N) - default is N..."));
    EXPECT_EQ(headless::CellAttr(12, 25), 0x2F);
    EXPECT_TRUE(headless::CursorHidden());
}

TEST_F(StartAndExit, NulDialogEscEndsWithExitCodeZero) {
    std::string content = NumberedLines(10);
    // Byte 30 is the last digit of the third line, which starts at byte 22, so the NUL lies inside
    // a line's text.
    content[30] = '\0';
    headless::Outcome waiting = View(content, {});
    ASSERT_EQ(waiting.how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(8, 10, 70), FramedRow(61, 2, "Invalid text file characters found."));
    EXPECT_EQ(headless::RowText(9, 10, 70), FramedRow(61, 2, "Cannot view this file as is."));
    EXPECT_EQ(headless::RowText(10, 10, 70), FramedRow(61, 2, "Press ESC to exit or ENTER to fix for display."));
    EXPECT_EQ(headless::RowText(11, 10, 70), FramedRow(61, 2, "(fixing file for display will not change file on disk)"));

    headless::Outcome ended = View(content, {keys::Esc});
    ASSERT_EQ(ended.how, headless::Outcome::Ended);
    // Declining the fix is an ordinary exit with code 0, unlike the failed open, which gives 1.
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(headless::RowText(8), Blanks(80));
    EXPECT_EQ(drive.Read("FILE.TXT"), content);   // the file on disk is never written
}

}  // namespace
}  // namespace viewtest
