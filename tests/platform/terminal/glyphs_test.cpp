// SPDX-License-Identifier: MIT
// Code page 437 glyphs as the terminal gets them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/terminal/glyphs.h"

using namespace terminal;

namespace {

// Decodes one UTF-8 character; -1 if `s` is not exactly one well-formed character.
long DecodeOne(const char* s) {
    auto b = reinterpret_cast<const unsigned char*>(s);
    size_t len = std::strlen(s);
    // The length has to match the lead byte exactly, so an empty string, two characters in a row
    // or a stray continuation byte all fall through to -1.
    if (len == 1 && b[0] < 0x80) return b[0];
    // For é the bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9.
    if (len == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) return (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    if (len == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80)
        return (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    // Four-byte forms end here too: a glyph that needed one would fail the test below.
    return -1;
}

std::string Glyphs(int from, int to) {
    std::string out;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and never pass a `to` of
    // 0xFF.
    for (int ch = from; ch <= to; ++ch) out += GlyphUtf8(static_cast<uint8_t>(ch));
    return out;
}

TEST(Glyphs, NoCharacterReachesTheTerminalAsAControl) {
    for (int ch = 0; ch < 256; ++ch) {
        SCOPED_TRACE(ch);
        long cp = DecodeOne(GlyphUtf8(static_cast<uint8_t>(ch)));
        // An ASSERT, since after a -1 the cast to uint32_t below would compare nonsense.
        ASSERT_GE(cp, 0x20);                               // well-formed, no C0 control
        EXPECT_NE(cp, 0x7F);                               // no DEL
        EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F);            // no C1 control
        EXPECT_EQ(static_cast<uint32_t>(cp), GlyphCodePoint(static_cast<uint8_t>(ch)));
        char ascii = GlyphAscii(static_cast<uint8_t>(ch));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << int(ascii);
    }
}

TEST(Glyphs, ControlRangeShowsThePcGlyphs) {
    EXPECT_EQ(Glyphs(0x01, 0x1F), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    EXPECT_EQ(Glyphs(0x7F, 0x7F), "⌂");
    EXPECT_EQ(Glyphs(0x00, 0x00), " ");
    EXPECT_EQ(Glyphs(0xFF, 0xFF), " ");
    // 0x20 to 0x7E is 95 characters, so 95 bytes in all leaves one byte for each.
    EXPECT_EQ(Glyphs(0x20, 0x7E).size(), 95u);  // ASCII stands for itself
}

TEST(Glyphs, HighHalf) {
    EXPECT_EQ(Glyphs(0x80, 0x8F), "ÇüéâäàåçêëèïîìÄÅ");
    EXPECT_EQ(Glyphs(0xB0, 0xBF), "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
    EXPECT_EQ(Glyphs(0xC0, 0xCF), "└┴┬├─┼╞╟╚╔╩╦╠═╬╧");
    EXPECT_EQ(Glyphs(0xD0, 0xDF), "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    EXPECT_EQ(Glyphs(0xE0, 0xFE), "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■");
}

TEST(Glyphs, AsciiForms) {
    struct Case {
        const char* what;
        const char* chars;
        const char* ascii;
    };
    const Case cases[] = {
        {"double frame", "\xC9\xCD\xBB\xBA\xC8\xBC", "+-+|++"},
        {"single frame", "\xDA\xC4\xBF\xB3\xC0\xD9", "+-+|++"},
        {"tees and crosses", "\xC3\xB4\xC5\xCC\xB9\xCE", "++++++"},
        {"shades and blocks", "\xB0\xB1\xB2\xDB\xDC\xDF", " #####"},
        {"accented letters", "\x80\x81\x82\xA4\xA5", "CuenN"},
        {"blanks", "\xFF", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got;
        // The loop stops at a NUL, so a row cannot hold character 0x00. The cast keeps 0xC9 from
        // turning negative where char is signed.
        for (const char* p = c.chars; *p; ++p) got += GlyphAscii(static_cast<uint8_t>(*p));
        EXPECT_EQ(got, c.ascii);
    }
}

TEST(Glyphs, TypedCharactersMapBack) {
    // The round trip holds only if no two characters from 0x80 to 0xFE share a code point. 0xFF is
    // outside the loop.
    for (int ch = 0x80; ch < 0xFF; ++ch) EXPECT_EQ(CharOfCodePoint(GlyphCodePoint(static_cast<uint8_t>(ch))), ch);
    EXPECT_EQ(CharOfCodePoint('A'), 'A');
    EXPECT_EQ(CharOfCodePoint(0x20AC), -1);  // the euro sign has no PC glyph
}

}  // namespace
