// SPDX-License-Identifier: MIT
// Where the tree builder's build of the library differs: no ColorBox, and a
// ClearScreen that always repaints.
#include "tests/library/started_library.h"

namespace {

using namespace testlib;

template <class T>
concept HasColorBox = requires(T v) { ColorBox(v, v, v, v, v); };
static_assert(!HasColorBox<uint8_t>);

TEST(TreeBuildLibrary, ClearScreenAlwaysEndsWithShowOn) {
    for (uint8_t showing : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{showing});
        Start();
        ShowWrites = showing;
        ClearScreen();
        EXPECT_EQ(ShowWrites, 1);
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(headless::RowText(row), std::string(80, ' ')) << row;
        EXPECT_EQ(headless::CellAttr(1, 1), 0x07);
        EXPECT_EQ(headless::PortReads(0x3DA), 5);  // one whole repaint
    }
}

// The shrink failure clears the screen before the video mode is known: this build's
// repaint then has no display to go to, and nothing is copied anywhere.
TEST(TreeBuildLibrary, ShrinkFailureRepaintsNothingBeforeTheVideoSetUp) {
    Start();  // leaves a screen size behind from this start-up
    headless::Boot({});
    DrawPicture(PcMemory(0xB800, 0));
    const Screen display = Snapshot();
    std::array<uint8_t, 4000> low{};
    std::memcpy(low.data(), PcMemory(0, 0), low.size());
    uint8_t* mcb = PcMemory(PcProgramStart().pspSegment - 1, 0);
    mcb[0] = 'Z';
    mcb[3] = 0xA0;
    mcb[4] = 0x02;
    headless::ClearConsoleOutput();
    EXPECT_EQ(headless::RunToEnd([] { StartLibrary(1, 1); }), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "\r\n MEMORY SETBLOCK ERROR, max memory avail = $2A0 paragraphs");
    EXPECT_EQ(std::memcmp(low.data(), PcMemory(0, 0), low.size()), 0);
    EXPECT_EQ(Rows(Snapshot(), 3, 25), Rows(display, 3, 25));
}

TEST(TreeBuildLibrary, FatalScreenStopAndPopUpsStillWork) {
    Start();
    ShowOff();
    EXPECT_EQ(headless::RunToEnd([] { FatalScreenStop(" SCREEN SAVE BUFFER ALREADY IN USE"); }), 0);
    EXPECT_EQ(headless::RowText(1, 1, 34), " SCREEN SAVE BUFFER ALREADY IN USE");

    Start();
    const Screen before = Snapshot();
    OpenWindow(5, 10, 12, 40, 0x1F);
    CloseWindow();
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
