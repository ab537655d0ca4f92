// SPDX-License-Identifier: MIT
// Attribute bytes as SGR sequences at each colour depth, and the choice of depth.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/colours.h"
#include "platform/terminal/terminal_traits.h"

using namespace terminal;

namespace {

// The tests follow an attribute byte through two steps: StyleOf turns it into a style for a colour
// depth, and AppendStyle or AppendStyleChange writes that style as an escape sequence. AppendStyle
// starts from a reset and so holds whatever was set before, while AppendStyleChange relies on the
// terminal still showing the old style. The depth given to StyleOf must also be given to the
// writer. DepthFor, tested last, picks the depth from the environment and terminfo.
std::string Sgr(uint8_t attr, ColourDepth depth) {
    std::string out;
    AppendStyle(out, StyleOf(attr, depth), depth);
    out.erase(0, 1);  // the Esc, for readable failures
    return out;
}

TEST(Colours, AttributeToSgr) {
    struct Case {
        uint8_t attr;
        ColourDepth depth;
        const char* sgr;
    };
    using D = ColourDepth;
    // The low four bits are the foreground, bits 4-6 the background. At 16 colours 4Eh has
    // foreground 14, bright with low bits 6, which is ANSI 3 and so 93; background 4 is ANSI 1 and
    // so 41.
    const Case cases[] = {
        // 16 colours: PC order to ANSI order (red and blue swapped), bright as 90-97, bit 7 blinks
        {0x07, D::Colours16, "[0;37;40m"},
        {0x1F, D::Colours16, "[0;97;44m"},
        {0x4E, D::Colours16, "[0;93;41m"},
        {0x06, D::Colours16, "[0;33;40m"},
        {0x30, D::Colours16, "[0;30;46m"},
        {0x8F, D::Colours16, "[0;5;97;40m"},
        // 8 colours: bold for a bright foreground
        {0x1F, D::Colours8, "[0;1;37;44m"},
        {0x09, D::Colours8, "[0;1;34;40m"},
        {0x71, D::Colours8, "[0;34;47m"},
        // 256 colours: the nearest palette entries
        {0x07, D::Colours256, "[0;38;5;248;48;5;16m"},
        {0x16, D::Colours256, "[0;38;5;130;48;5;19m"},
        {0x4F, D::Colours256, "[0;38;5;231;48;5;124m"},
        {0x08, D::Colours256, "[0;38;5;240;48;5;16m"},
        // 24-bit: the PC palette exactly
        {0x1E, D::TrueColour, "[0;38;2;255;255;85;48;2;0;0;170m"},
        {0x06, D::TrueColour, "[0;38;2;170;85;0;48;2;0;0;0m"},
        // mode 7: normal, bright, reverse, underline, blink, in the terminal's own colours
        {0x07, D::Monochrome, "[0m"},
        {0x0F, D::Monochrome, "[0;1m"},
        {0x70, D::Monochrome, "[0;7m"},
        {0x01, D::Monochrome, "[0;4m"},
        {0x09, D::Monochrome, "[0;1;4m"},
        {0x87, D::Monochrome, "[0;5m"},
        {0xF0, D::Monochrome, "[0;5;7m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attr " << std::hex << int(c.attr) << " depth " << int(c.depth));
        EXPECT_EQ(Sgr(c.attr, c.depth), c.sgr);
    }
}

TEST(Colours, MonochromeInvisibleAttributes) {
    // These four have no foreground or background bits once bright (08h) and blink (80h) are
    // ignored.
    for (int attr : {0x00, 0x08, 0x80, 0x88}) EXPECT_TRUE(StyleOf(static_cast<uint8_t>(attr), ColourDepth::Monochrome).invisible);
    for (int attr : {0x07, 0x70, 0x01, 0x0F}) EXPECT_FALSE(StyleOf(static_cast<uint8_t>(attr), ColourDepth::Monochrome).invisible);
}

TEST(Colours, ChangesSendOnlyWhatChanged) {
    using D = ColourDepth;
    auto change = [](uint8_t from, uint8_t to) {
        std::string out;
        AppendStyleChange(out, StyleOf(from, D::Colours16), StyleOf(to, D::Colours16), D::Colours16);
        // The guard is needed because substr(1) throws on an empty string, the result when nothing
        // changed.
        return out.empty() ? out : out.substr(1);
    };
    EXPECT_EQ(change(0x07, 0x07), "");
    EXPECT_EQ(change(0x07, 0x0F), "[97m");
    EXPECT_EQ(change(0x07, 0x17), "[44m");
    EXPECT_EQ(change(0x07, 0x87), "[5m");
    // The reset drops the colours as well, so both are sent again although neither changed.
    EXPECT_EQ(change(0x87, 0x07), "[0;37;40m");  // blink off needs a reset
}

TEST(Colours, PaletteAndAnsiOrder) {
    // Brown has half the green of a plain dark yellow, AAAA00h.
    EXPECT_EQ(PcColourRgb(6), 0xAA5500u);
    EXPECT_EQ(PcColourRgb(9), 0x5555FFu);
    // The two orders swap bits 0 and 2: 3 (011) becomes 6 (110), while 0, 2, 5 and 7 stay.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(AnsiOfPc(c), ansi[c]);
    // Black and white come from the colour cube at 16-231, not from entries 0-15, which users can
    // often redefine.
    EXPECT_EQ(Nearest256(0), 16);
    EXPECT_EQ(Nearest256(15), 231);
    // 130 - 16 = 114 = 3 * 36 + 1 * 6 + 0, so the cube levels are 3, 1 and 0: AFh, 5Fh and 00h.
    EXPECT_EQ(Rgb256(130), 0xAF5F00u);
}

TEST(Colours, DepthFromTerminal) {
    struct Case {
        const char* term;
        const char* colorTerm;
        const char* noColor;
        int terminfoColours;   // -2: TERM unknown to terminfo
        ColourDepth depth;
    };
    using D = ColourDepth;
    // A non-empty NO_COLOR wins over everything, then COLORTERM over terminfo's count. A count of
    // -1 means no colours; -2 leaves the name to decide, by its suffix or else as 8 colours.
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, 256, D::Colours256},
        {"xterm", nullptr, nullptr, 8, D::Colours8},
        {"xterm-16color", nullptr, nullptr, 16, D::Colours16},
        {"linux", nullptr, nullptr, 8, D::Colours8},
        {"xterm", "truecolor", nullptr, 8, D::TrueColour},
        {"tmux-256color", "24bit", nullptr, 256, D::TrueColour},
        {"vt100", nullptr, nullptr, -1, D::Monochrome},
        {"dumb", nullptr, nullptr, -1, D::Monochrome},
        {"", nullptr, nullptr, -1, D::Monochrome},
        {"xterm-256color", "truecolor", "1", 256, D::Monochrome},
        {"xterm-256color", nullptr, "", 256, D::Colours256},   // an empty NO_COLOR does not count
        {"someterm-256color", nullptr, nullptr, -2, D::Colours256},
        {"xterm-16color", nullptr, nullptr, -2, D::Colours16},   // without the terminfo entry
        {"someterm", nullptr, nullptr, -2, D::Colours8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(DepthFor(c.term, c.colorTerm, c.noColor, c.terminfoColours), c.depth);
    }
}

}  // namespace
