// SPDX-License-Identifier: MIT
// Clearing the screen, the press-any-key prompt, the write at home and the stops.
#include <string>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// The tests compare the display and ScreenBuffer separately, because the functions differ in which
// of the two they change and in whether they heed ShowWrites. The stops end the program, so they
// run inside RunToEnd, which gives the exit code and leaves the display and the console output to
// be examined. The prompt is 36 characters long, and the column ranges below follow from that.
const std::string Prompt = " Please press any key to continue...";

TEST(ClearScreen, BlanksTheBufferAndRepaintsOnlyWhenShowing) {
    Start();
    const Screen before = Snapshot();
    ShowOff();
    ClearScreen();
    EXPECT_EQ(ShowWrites, 0);
    EXPECT_EQ(Snapshot(), before);
    std::string blankRows;
    for (int row = 1; row <= 25; ++row) blankRows += std::string(80, ' ') + "\n";
    EXPECT_EQ(Rows(BufferSnapshot(), 1, 25), blankRows);
    // The last byte of the 4,000 is the attribute of row 25, column 80.
    EXPECT_EQ(ScreenBuffer[3999], 0x07);

    Start();
    ClearScreen();
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(headless::RowText(13), std::string(80, ' '));
    EXPECT_EQ(headless::CellAttr(25, 80), 0x07);
}

TEST(PressAnyKey, ShowsThePromptWaitsForOneKeyAndBlanksIt) {
    Start();
    // Foreground 11 on background 1 gives 0x1B, the colour the prompt must take. Blanking the
    // prompt later keeps that colour, and columns 37 to 80 stay untouched.
    SetColor(11, 1, 0);
    const Screen before = Snapshot();
    headless::PushKeys({headless::keys::Esc});
    ASSERT_EQ(headless::Run([&] { PressAnyKey(2, 1); }).how, headless::Outcome::Returned);
    EXPECT_EQ(headless::RowText(2, 1, 36), std::string(36, ' '));
    EXPECT_EQ(headless::CellAttr(2, 36), 0x1B);
    EXPECT_EQ(Rows(Snapshot(), 2, 2, 37, 80), Rows(before, 2, 2, 37, 80));
    EXPECT_EQ(headless::KeysLeft(), 0u);

    // Waiting for the key: the prompt is on the display.
    EXPECT_EQ(headless::Run([] { PressAnyKey(2, 1); }).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(2, 1, 36), Prompt);
    EXPECT_EQ(headless::CellAttr(2, 1), 0x1B);
}

TEST(PressAnyKey, InsideANarrowWindowIsCutAtTheFrame) {
    Start();
    OpenWindow(5, 10, 12, 39, 0x1F);  // 30 columns wide, interior columns 11-38
    EXPECT_EQ(headless::Run([] { PressAnyKey(2, 1); }).how, headless::Outcome::Starved);
    // Row 2 in the window is screen row 7. Only 28 of the prompt's 36 characters fit, and neither
    // writing nor blanking it may touch the frame in column 39.
    EXPECT_EQ(headless::RowText(7, 10, 39), "\xBA" + Prompt.substr(0, 28) + "\xBA");
    EXPECT_EQ(headless::CellAttr(7, 11), 0x1F);
    headless::PushKeys({headless::Char('x')});
    ASSERT_EQ(headless::Run([] { PressAnyKey(2, 1); }).how, headless::Outcome::Returned);
    EXPECT_EQ(headless::RowText(7, 10, 39), "\xBA" + std::string(28, ' ') + "\xBA");
}

TEST(FatalScreenStop, ClearsBeepsAndLeavesTheMessageAtTheTopLeft) {
    Start();
    CursorOff();
    // The cursor is hidden and writes are off beforehand, so the checks below show that the stop
    // turns both on again; otherwise its message would stay unseen.
    ShowOff();
    EXPECT_EQ(headless::RunToEnd([] { FatalScreenStop(" SAVE SCREEN 0 INVALID"); }), 0);
    EXPECT_EQ(headless::RowText(1), " SAVE SCREEN 0 INVALID" + std::string(58, ' '));
    EXPECT_EQ(headless::CellAttr(1, 2), 0x0F);
    EXPECT_EQ(headless::CellAttr(1, 30), 0x07);
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(headless::RowText(row), std::string(80, ' ')) << row;
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(headless::ConsoleOutput(), "");
}

TEST(OutOfMemoryStop, WritesAtTheCursorWithNoLineEndAndExitsOne) {
    Start();
    // The message is 49 characters long, so from column 5 it reaches column 53. It goes out
    // through the console, which is why ScreenBuffer must stay the same.
    SetCursorPos(10, 5);
    const Screen buffer = BufferSnapshot();
    EXPECT_EQ(headless::RunToEnd([] { OutOfMemoryStop("NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE..."); }), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE...");
    EXPECT_EQ(headless::RowText(10, 5, 53), "NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE...");
    EXPECT_EQ(BufferSnapshot(), buffer);
    EXPECT_EQ(Beeps(), 0u);
}

TEST(FileErrorStop, WritesTheLineAndExitsOne) {
    Start();
    EXPECT_EQ(headless::RunToEnd([] { FileErrorStop("FILE READ ERROR"); }), 1);
    // This stop ends its line with CR LF, unlike OutOfMemoryStop.
    EXPECT_EQ(headless::ConsoleOutput(), "FILE READ ERROR\r\n");
}

TEST(DosWriteAtHome, HomesTheCursorAndWritesBehindTheBuffersBack) {
    Start();
    SetCursorPos(12, 12);
    const Screen buffer = BufferSnapshot();
    DosWriteAtHome("hi");
    EXPECT_EQ(headless::ConsoleOutput(), "\xFF\xFFhi");
    // The two 0xFF bytes written first take up columns 1 and 2, so the text begins in column 3.
    EXPECT_EQ(headless::RowText(1, 3, 4), "hi");
    EXPECT_EQ(BufferSnapshot(), buffer);
}

}  // namespace
