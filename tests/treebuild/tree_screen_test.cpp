// SPDX-License-Identifier: MIT
// What the tree builder shows: its two windows, their colours, the cursor, and
// the message when the root cannot be reached.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "tests/treebuild/tree_fixture.h"

namespace {

using headless::TempDir;
using treetest::FrameBottom;
using treetest::FramedRow;
using treetest::FrameTop;

const std::vector<std::string> ProgressWindow(const std::string& line) {
    return {FrameTop(), FramedRow(" Processing the following directories on the current drive:"), FramedRow(line),
            FramedRow(" Please wait a moment..."), FrameBottom()};
}

// The DOS clock (INT 21h 2Ch) in hundredths of a second since midnight.
int64_t DosTimeCs() {
    const CpuRegs time = headless::Dos(0x2C00);
    return ((HighByte(time.CX) * 60 + LowByte(time.CX)) * 60 + HighByte(time.DX)) * int64_t{100} + LowByte(time.DX);
}

const std::vector<std::string> StoringWindow = {
    FrameTop(), FramedRow(" Storing the directory tree for this drive in the"),
    FramedRow(" root directory. The file is called TCREST.TRE."), FramedRow(" Please wait a moment..."),
    FrameBottom()};

TEST(TreeScreen, WindowsShowTheirTextsInPlace) {
    TempDir drive;
    for (const char* dir : {"DOS/UTIL", "GAMES"}) drive.MakeDir(dir);
    std::vector<std::string> top = treetest::Listing(drive.path());
    ASSERT_EQ(top.size(), 2u);
    treetest::BootOn(drive);
    treetest::WindowFilm film;
    film.Start();
    EXPECT_EQ(treetest::RunTree(), 0);
    // First the empty progress window (the root being scanned), then one picture per
    // directory entered, then the storing window.
    std::vector<std::vector<std::string>> shown;
    for (const auto& frame : film.frames) {
        if (frame == ProgressWindow("") && !shown.empty()) continue;   // the line blanked between directories
        shown.push_back(frame);
    }
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                         ProgressWindow(""), ProgressWindow(" C:\\" + top[0]), ProgressWindow(" C:\\" + top[1]),
                         ProgressWindow(" C:\\DOS\\UTIL"), StoringWindow}));
    // After the run the display is as it was before: blank.
    for (int row = 8; row <= 13; ++row) EXPECT_EQ(headless::RowText(row), std::string(80, ' ')) << row;
}

// Whatever order the host lists them in, a shorter path follows a longer one
// on the second line (C:\\B\\C always comes after C:\\AAAAAAAA): nothing of
// the longer one may stay.
TEST(TreeScreen, EachDirectoryEnteredReplacesTheLastOnTheSecondLine) {
    TempDir drive;
    drive.MakeDir("AAAAAAAA");
    drive.MakeDir("B/C");
    std::vector<std::string> top = treetest::Listing(drive.path());
    ASSERT_EQ(top.size(), 2u);
    treetest::BootOn(drive);
    treetest::WindowFilm film;
    film.Start();
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_EQ(film.ProgressLines(),
              (std::vector<std::string>{" C:\\" + top[0], " C:\\" + top[1], " C:\\B\\C"}));
}

// The storing window stays up across a change of the DOS seconds count.
TEST(TreeScreen, StoringWindowStaysForAboutASecond) {
    TempDir drive;
    drive.MakeDir("ONLY");
    treetest::BootOn(drive);
    int64_t shownCs = -1, goneCs = -1;
    treetest::WatchDuringRun([&] {
        bool storing = treetest::Inside(9).find("Storing") != std::string::npos;
        if (storing && shownCs < 0) shownCs = DosTimeCs();
        if (!storing && shownCs >= 0 && goneCs < 0) goneCs = DosTimeCs();
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    ASSERT_GE(shownCs, 0);
    ASSERT_GE(goneCs, 0);
    EXPECT_GT(goneCs / 100, shownCs / 100);
}

TEST(TreeScreen, WindowsHaveAShadow) {
    TempDir drive;
    drive.MakeDir("ONLY");
    treetest::BootOn(drive);
    uint8_t shadowAttr = 0, frameAttr = 0;
    treetest::WatchDuringRun([&] {
        if (treetest::Inside(9).find("Storing") == std::string::npos) return;
        shadowAttr = headless::CellAttr(13, 6);
        frameAttr = headless::CellAttr(8, 5);
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_EQ(frameAttr, 0x4F);
    EXPECT_EQ(shadowAttr, 0x07);
}

TEST(TreeScreen, ColourFollowsTheAdapter) {
    struct Case {
        uint8_t videoMode;
        uint8_t attr;
    };
    const Case cases[] = {{3, 0x4F}, {7, 0x70}};
    for (const Case& c : cases) {
        TempDir drive;
        drive.MakeDir("ONLY");
        treetest::BootOn(drive, treetest::InMode(c.videoMode));
        treetest::WindowFilm film;
        film.Start();
        EXPECT_EQ(treetest::RunTree(), 0) << "mode " << int{c.videoMode};
        ASSERT_FALSE(film.frames.empty()) << "mode " << int{c.videoMode};
        for (uint8_t attr : film.attrs) EXPECT_EQ(attr, c.attr) << "mode " << int{c.videoMode};
        EXPECT_EQ(TreeAttr, c.attr);
    }
}

TEST(TreeScreen, CursorIsHiddenDuringTheRunAndShownAfter) {
    TempDir drive;
    drive.MakeDir("ONLY");
    treetest::BootOn(drive);
    bool seenWindow = false, visibleWithWindow = false;
    treetest::WatchDuringRun([&] {
        if (headless::RowText(8, 5, 75) != FrameTop()) return;
        seenWindow = true;
        if (!headless::CursorHidden()) visibleWithWindow = true;
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_TRUE(seenWindow);
    EXPECT_FALSE(visibleWithWindow);
    EXPECT_FALSE(headless::CursorHidden());
}

TEST(TreeScreen, RootThatCannotBeReachedIsReportedAfterAKey) {
    const std::string message =
        "\r\nROOT DIRECTORY NOT FOUND ON CURRENT DRIVE\r\nPRESS ANY KEY TO ABORT TREE ACCESS...";
    {
        TempDir drive;
        treetest::BootOn(drive, treetest::WithKeys({headless::Char('q')}));
        std::filesystem::remove(drive.path());   // the drive's root goes after boot
        EXPECT_EQ(treetest::RunTree(), 1);   // no tree: the shell hears of it
        EXPECT_EQ(RootNotReached, 1);
        EXPECT_EQ(headless::ConsoleOutput(), message);
        EXPECT_EQ(headless::KeysLeft(), 0u);
        EXPECT_FALSE(headless::CursorHidden());
    }
    {
        // Without a key it waits for one.
        TempDir drive;
        treetest::BootOn(drive);
        std::filesystem::remove(drive.path());
        headless::Outcome outcome = headless::Run([] { TreeMain(); });
        EXPECT_EQ(outcome.how, headless::Outcome::Starved);
        EXPECT_EQ(headless::ConsoleOutput(), message);
    }
}

}  // namespace
