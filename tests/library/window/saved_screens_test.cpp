// SPDX-License-Identifier: MIT
// Saved screens: a slot's image back in ScreenBuffer and on the display, the
// memory figures, and the fatal stops of the slot operations.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/library/started_library.h"

namespace {

using testlib::Snapshot;
using testlib::BufferSnapshot;

// The three memory counters, read together so that a test can compare them before and after a slot
// operation. SaveScreen copies ScreenBuffer into memory it takes for the slot, and SaveBufferSeg
// is nonzero while the slot is held. Both restores put the image back, repaint the display even
// with writes off, and free the slot. Slot numbers that are out of range and slots already held
// end the program with a message, while restoring a free slot only beeps.
struct Figures {
    uint32_t buffer, free, program;
    bool operator==(const Figures&) const = default;
};
Figures Memory() { return Figures{MemBufferBytes, MemFreeBytes, MemProgramBytes}; }

TEST(SavedScreens, SaveDrawRestore) {
    testlib::Start();
    WriteText("SAVED LINE", 3, 5, 0x1E);
    const testlib::Screen buffer = BufferSnapshot();
    const testlib::Screen display = Snapshot();
    const Figures before = Memory();

    SaveScreen(3);
    EXPECT_NE(SaveBufferSeg[3], 0);
    // One image is 80 x 25 cells of two bytes, 4,000 in all. The amount leaves the free figure and
    // is added to the other two, and RestoreScreen must undo all three changes.
    EXPECT_EQ(Memory(), (Figures{before.buffer + 4000, before.free - 4000, before.program + 4000}));
    EXPECT_EQ(Snapshot(), display);   // saving does not touch the display

    WriteText("DRAWN OVER IT", 3, 5, 0x4F);
    OpenWindow(10, 10, 15, 40, 0x1F);
    WriteText("in a window", 1, 1, 0);
    CloseWindow();
    RestoreScreen(3);

    EXPECT_EQ(BufferSnapshot(), buffer);
    EXPECT_EQ(Snapshot(), display);
    EXPECT_EQ(SaveBufferSeg[3], 0);
    EXPECT_EQ(Memory(), before);
    EXPECT_EQ(WindowCount, 0);
}

TEST(SavedScreens, RestoreRepaintsWithShowWritesOff) {
    testlib::Start();
    ShowOff();
    // With writes off this text exists in ScreenBuffer alone. Seeing it after the restore shows
    // that SaveScreen takes its image from there and not from the display.
    WriteText("ONLY IN THE BUFFER", 1, 1, 0x1E);
    SaveScreen(1);
    EXPECT_NE(headless::RowText(1, 1, 18), "ONLY IN THE BUFFER");
    RestoreScreen(1);
    EXPECT_EQ(headless::RowText(1, 1, 18), "ONLY IN THE BUFFER");
    EXPECT_EQ(headless::CellAttr(1, 1), 0x1E);
    EXPECT_EQ(ShowWrites, 0);
}

TEST(SavedScreens, RestoreRevealShowsTheImageMiddleOut) {
    testlib::Start();
    // Makes slot 10 the last one allowed, so the test also covers the upper limit itself.
    MaxSaveSlots = 10;
    ShowOff();
    WriteText("REVEALED", 13, 1, 0x1E);
    WriteText("LAST ROW", 25, 1, 0x1E);
    SaveScreen(10);
    ClearScreen();
    std::string firstRow;
    // Runs at every port read while the repaint is under way and keeps row 25 as it was when row
    // 13 first showed its text. RowText returns eight characters even for blanks, so an empty
    // firstRow means that moment never came.
    headless::OnPortRead([&](uint16_t) {
        if (firstRow.empty() && headless::RowText(13, 1, 8) == "REVEALED") firstRow = headless::RowText(25, 1, 8);
    });
    RestoreScreenReveal(10);
    ASSERT_FALSE(firstRow.empty());
    EXPECT_NE(firstRow, "LAST ROW");   // row 13 came first, row 25 later
    EXPECT_EQ(headless::RowText(13, 1, 8), "REVEALED");
    EXPECT_EQ(headless::RowText(25, 1, 8), "LAST ROW");
    EXPECT_EQ(SaveBufferSeg[10], 0);
    EXPECT_EQ(ShowWrites, 0);
}

TEST(SavedScreens, RestoringAFreeSlotBeepsAndChangesNothing) {
    testlib::Start();
    const testlib::Screen buffer = BufferSnapshot();
    const Figures before = Memory();
    RestoreScreen(4);
    RestoreScreenReveal(5);
    EXPECT_EQ(testlib::Beeps(), 2u);
    EXPECT_EQ(BufferSnapshot(), buffer);
    EXPECT_EQ(Memory(), before);
}

struct StopCase {
    const char* what;
    uint16_t maxSlots;
    std::function<void()> body;
    const char* message;
};

TEST(SavedScreens, FatalStops) {
    const std::string zero = " SAVE SCREEN 0 INVALID";
    const std::string busy = " SCREEN SAVE BUFFER ALREADY IN USE";
    const std::string many = " TO MANY SCREENS OPEN - MAXIMUM EXCEEDED ";
    // The rows hold pointers into the three strings above, which must therefore outlive the table.
    // Slot 26 stops even with MaxSaveSlots at 30, so raising the setting does not extend the slot
    // table. In the busy case the first SaveScreen succeeds and the second one stops.
    const StopCase cases[] = {
        {"SaveScreen 0", 25, [] { SaveScreen(0); }, zero.c_str()},
        {"RestoreScreen 0", 25, [] { RestoreScreen(0); }, zero.c_str()},
        {"RestoreScreenReveal 0", 25, [] { RestoreScreenReveal(0); }, zero.c_str()},
        {"a held slot saved again", 25, [] { SaveScreen(3); SaveScreen(3); }, busy.c_str()},
        {"RestoreScreenReveal 26", 25, [] { RestoreScreenReveal(26); }, many.c_str()},
        {"RestoreScreenReveal 11 with 10 slots", 10, [] { RestoreScreenReveal(11); }, many.c_str()},
        {"SaveScreen beyond the slot table", 25, [] { SaveScreen(26); }, many.c_str()},
        {"RestoreScreen beyond the slot table", 25, [] { RestoreScreen(26); }, many.c_str()},
        {"RestoreScreenReveal beyond the table with 30 slots", 30, [] { RestoreScreenReveal(26); }, many.c_str()},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        testlib::Start();
        // Set after Start, so that the limit of this row is the one in force when the body runs.
        MaxSaveSlots = c.maxSlots;
        EXPECT_EQ(headless::RunToEnd(c.body), 0);
        const std::string message = c.message;
        EXPECT_EQ(headless::RowText(1), message + std::string(80 - message.size(), ' '));
        EXPECT_EQ(headless::CellAttr(1, 2), 0x0F);
        EXPECT_EQ(headless::RowText(2), std::string(80, ' '));
        EXPECT_EQ(testlib::Beeps(), 1u);
    }
}

}  // namespace
