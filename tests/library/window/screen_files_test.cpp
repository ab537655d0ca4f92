// SPDX-License-Identifier: MIT
// Screen files: the raw 4,000-byte image of what the display shows, written and
// read back; short and missing files.
#include <string>

#include <gtest/gtest.h>

#include "tests/library/started_library.h"

namespace {

using testlib::BufferSnapshot;
using testlib::Snapshot;

// Turns a screen into a string so that it can be compared with the contents of a file. The tests
// write and read files in a temporary directory that serves as the drive of the headless machine.
// Saving goes from the display through ScreenBuffer to the file, while loading fills ScreenBuffer
// only and needs RefreshScreen to become visible.
std::string AsBytes(const testlib::Screen& s) { return std::string(s.begin(), s.end()); }

// GoogleTest builds a new fixture for each test, so each one gets its own directory, and that
// directory exists before SetUp hands over its path.
class ScreenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Setup setup;
        setup.driveRoot = dir.path();
        testlib::Start(setup);
    }
    headless::TempDir dir;
};

TEST_F(ScreenFiles, WritesWhatTheDisplayShowsAndReadsItBack) {
    WriteText("ON THE DISPLAY", 1, 1, 0x1E);
    ShowOff();
    // Makes the buffer differ from the display, so the file shows which of the two was saved.
    WriteText("ONLY IN THE BUFFER", 2, 1, 0x4F);
    const testlib::Screen display = Snapshot();

    SaveScreenFile("SCREEN.SCR");
    const std::string file = dir.Read("SCREEN.SCR");
    ASSERT_EQ(file.size(), 4000u);
    EXPECT_EQ(file, AsBytes(display));
    EXPECT_EQ(BufferSnapshot(), display);   // the display was captured first

    ClearScreen();
    LoadScreenFile("SCREEN.SCR");
    EXPECT_EQ(AsBytes(BufferSnapshot()), file);
    EXPECT_EQ(ShowWrites, 0);
    RefreshScreen();
    EXPECT_EQ(AsBytes(Snapshot()), file);
}

TEST_F(ScreenFiles, AnExistingFileIsEmptiedFirst) {
    // Longer than a screen on purpose: without emptying, 1,000 of the x bytes would remain behind
    // the image.
    dir.MakeFile("OLD.SCR", std::string(5000, 'x'));
    SaveScreenFile("OLD.SCR");
    EXPECT_EQ(dir.Read("OLD.SCR"), AsBytes(Snapshot()));
}

TEST_F(ScreenFiles, AShortFileChangesOnlyItsCells) {
    std::string cells;
    // Character, then attribute: 50 cells make the 100 bytes checked below.
    for (int i = 0; i < 50; ++i) cells += std::string{'#', '\x4E'};
    dir.MakeFile("SHORT.SCR", cells);
    const testlib::Screen before = BufferSnapshot();
    const testlib::Screen display = Snapshot();

    LoadScreenFile("SHORT.SCR");
    const testlib::Screen after = BufferSnapshot();
    EXPECT_EQ(std::string(after.begin(), after.begin() + 100), cells);
    EXPECT_EQ(std::string(after.begin() + 100, after.end()), std::string(before.begin() + 100, before.end()));
    EXPECT_EQ(Snapshot(), display);   // not repainted
}

TEST_F(ScreenFiles, MissingFilesBeepOnce) {
    ShowOff();
    WriteText("ONLY IN THE BUFFER", 2, 1, 0x4F);
    const testlib::Screen before = BufferSnapshot();

    LoadScreenFile("NONE.SCR");
    EXPECT_EQ(testlib::Beeps(), 1u);
    EXPECT_EQ(BufferSnapshot(), before);

    SaveScreenFile("NODIR\\X.SCR");   // cannot be created: no capture either
    EXPECT_EQ(testlib::Beeps(), 2u);
    // A capture would have replaced the text that only the buffer holds.
    EXPECT_EQ(BufferSnapshot(), before);
    EXPECT_FALSE(dir.Exists("NODIR"));
}

}  // namespace
