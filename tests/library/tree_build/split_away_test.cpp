// SPDX-License-Identifier: MIT
// The tree builder's build of the library: SplitAway splits a blank picture and
// ends on it; SlideInScratch is the same as in the viewer's build.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/library/transition_checks.h"

namespace {

TEST(TreeBuildTransitions, SplitAwayShowsOnlyBlankFrames) {
    testlib::Start();
    transitions::FillRows(ScratchScreen, 'a', 0x1E);
    ShowOff();
    const testlib::Screen picture = [] {
        testlib::Screen s{};
        std::memcpy(s.data(), ScratchScreen, 4000);
        return s;
    }();
    // The first port read with a blank row 25 comes after the first step's repaint;
    // no row of the picture may ever reach the display.
    std::optional<testlib::Screen> step1;
    bool pictureShown = false;
    headless::OnPortRead([&](uint16_t) {
        if (!step1 && headless::RowText(25) == std::string(80, ' ')) step1 = testlib::Snapshot();
        for (int row = 1; row <= 25; ++row) {
            for (int from = 1; from <= 25; ++from) {
                pictureShown = pictureShown || headless::RowText(row) == transitions::RowOf(picture.data(), from);
            }
        }
    });

    SplitAway();

    ASSERT_TRUE(step1.has_value());
    EXPECT_TRUE(transitions::IsBlank07(step1->data()));
    EXPECT_FALSE(pictureShown);
    EXPECT_GT(headless::PortReads(0x3DA), 12);   // it still steps through its repaints
    EXPECT_TRUE(transitions::IsBlank07(headless::Display()));
    EXPECT_TRUE(transitions::IsBlank07(ScreenBuffer));
    EXPECT_TRUE(transitions::IsBlank07(ScratchScreen));
    EXPECT_EQ(ShowWrites, 1);
}

TEST(TreeBuildTransitions, SlideInScratch) { transitions::CheckSlideInScratch(); }

}  // namespace
