// Where the tree builder's build of the library differs: no ColorBox, and a
// ClearScreen that always repaints.
#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// The call depends on T, so a missing ColorBox makes the concept false instead of breaking the
// build.
template <class T>
concept HasColorBox = requires(T v) { ColorBox(v, v, v, v, v); };
static_assert(!HasColorBox<uint8_t>);

TEST(TreeBuildLibrary, ClearScreenAlwaysEndsWithShowOn) {
    // Both starting values are tried, because ClearScreen must end with writes on even if they
    // were off before.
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

TEST(TreeBuildLibrary, FatalScreenStopAndPopUpsStillWork) {
    Start();
    // Writes are off when the stop comes, yet its message must still reach the display.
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
