// SPDX-License-Identifier: MIT
// Screen transitions in the viewer's build: the row orders of both reveals and
// the two animations after their first step and at their end.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/library/transition_checks.h"

namespace {

using transitions::FillRows;
using transitions::RowOf;

// One reveal and the screen rows, counted from 1, in the order they must reach the display.
struct RevealCase {
    const char* what;
    void (*reveal)();
    std::vector<int> order;
};

TEST(Transitions, RevealRowOrders) {
    const RevealCase cases[] = {
        {"RevealEdgesIn", RevealEdgesIn,
         {25, 1, 24, 2, 23, 3, 22, 4, 21, 5, 20, 6, 19, 7, 18, 8, 17, 9, 16, 10, 15, 11, 14, 12, 13}},
        {"RevealMiddleOut", RevealMiddleOut,
         {13, 14, 12, 15, 11, 16, 10, 17, 9, 18, 8, 19, 7, 20, 6, 21, 5, 22, 4, 23, 3, 24, 2, 25, 1}},
    };
    for (const RevealCase& c : cases) {
        SCOPED_TRACE(c.what);
        testlib::Start();
        ShowOff();
        FillRows(ScreenBuffer, 'a', 0x1E);
        std::vector<int> order;
        // Notes each row that now matches the buffer and was not noted before. The scan runs
        // upward, so two rows arriving between checks would be listed lowest first: 25 before 1
        // passes only if row 25 was seen alone.
        auto arrived = [&order] {
            for (int row = 1; row <= 25; ++row) {
                bool seen = false;
                for (int r : order) seen = seen || r == row;
                if (!seen && headless::RowText(row) == RowOf(ScreenBuffer, row)) order.push_back(row);
            }
        };
        headless::OnPortRead([&arrived](uint16_t) { arrived(); });
        c.reveal();
        // The last row may arrive after the final port read, so one more check is needed once the
        // reveal has returned.
        arrived();
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(testlib::Snapshot(), testlib::BufferSnapshot());
        EXPECT_EQ(ShowWrites, 0);
    }
}

TEST(Transitions, RevealsOnTheMonochromeAdapterMakeNoRetraceWaits) {
    headless::Setup mono;
    // Mode 7 is the monochrome text mode; 3DAh is the colour adapter's status port, so a wait
    // there would show up in the count.
    mono.videoMode = 7;
    testlib::Start(mono);
    FillRows(ScreenBuffer, 'a', 0x0F);
    RevealEdgesIn();
    EXPECT_EQ(headless::PortReads(0x3DA), 0);
    EXPECT_EQ(testlib::Snapshot(), testlib::BufferSnapshot());
}

TEST(Transitions, SlideInScratch) { transitions::CheckSlideInScratch(); }

TEST(Transitions, SplitAway) {
    testlib::Start();
    FillRows(ScratchScreen, 'a', 0x1E);
    const testlib::Screen picture = [] {
        testlib::Screen s{};
        std::memcpy(s.data(), ScratchScreen, 4000);
        return s;
    }();
    std::optional<testlib::Screen> step1;
    // Row 25 showing the picture's row 24 marks the first step: the lower half has moved down by
    // one. If that never happens, step1 stays empty, so it is asserted before it is read.
    transitions::CatchWhenRowShows(25, RowOf(ScratchScreen, 24), step1);

    SplitAway();

    ASSERT_TRUE(step1.has_value());
    const std::string blank(80, ' ');
    // Rows 1 to 11 show picture rows 2 to 12, and rows 15 to 25 show 14 to 24. Picture rows 1 and
    // 25 have left the screen, and row 13 is blanked.
    for (int row = 1; row <= 11; ++row) EXPECT_EQ(RowOf(step1->data(), row), RowOf(picture.data(), row + 1)) << row;
    for (int row = 12; row <= 14; ++row) EXPECT_EQ(RowOf(step1->data(), row), blank) << row;
    EXPECT_EQ((*step1)[(12 * 80 + 40) * 2 + 1], 0x07);
    for (int row = 15; row <= 25; ++row) EXPECT_EQ(RowOf(step1->data(), row), RowOf(picture.data(), row - 1)) << row;
    // The end: a blank screen in 07h, shown.
    EXPECT_TRUE(transitions::IsBlank07(headless::Display()));
    EXPECT_TRUE(transitions::IsBlank07(ScreenBuffer));
    EXPECT_EQ(ShowWrites, 1);
    EXPECT_EQ(std::memcmp(ScratchScreen, picture.data(), 4000), 0);
}

}  // namespace
