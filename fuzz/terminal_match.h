// SPDX-License-Identifier: MIT
// The check that a virtual terminal's top-left 80x25 cells show display memory
// as the PC would.
#pragma once

#include <string>

#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/screen_writer.h"
#include "tests/platform/terminal/virtual_terminal.h"

namespace fuzz {

using vterm_replay::VirtualTerminal;

// Checks an 80x25 terminal against character and attribute pairs, stopping at the first difference
// in row order. Each attribute is turned into an expected style once, then every cell's character,
// underline, reverse and colours are compared with it. For a colour, a negative parameter expects
// the terminal's default, 256 expects the exact RGB value, and another value expects that palette
// index.
inline bool SameColour(const VTermColor& got, int16_t param, uint32_t rgb, bool background) {
    if (param < 0) return background ? VTERM_COLOR_IS_DEFAULT_BG(&got) : VTERM_COLOR_IS_DEFAULT_FG(&got);
    if (param == 256) {
        return VTERM_COLOR_IS_RGB(&got) &&
               (uint32_t{got.rgb.red} << 16 | uint32_t{got.rgb.green} << 8 | got.rgb.blue) == rgb;
    }
    return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == param;
}

// The first cell of `cells` (character, attribute, row after row) that the
// terminal does not show as the PC would, as "row R col C: what"; empty when all agree.
inline std::string Mismatch(const VirtualTerminal& vt, const uint8_t* cells, terminal::ColourDepth depth,
                            bool utf8) {
    using namespace terminal;
    CellStyle styles[256];
    for (int attr = 0; attr < 256; ++attr) styles[attr] = StyleOf(static_cast<uint8_t>(attr), depth);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int col = 0; col < ScreenCols; ++col) {
            // Two bytes per cell: row 1, col 2 (counted from 0) has its character at (80 + 2) * 2
            // = 164 and its attribute at 165.
            uint8_t ch = cells[(row * ScreenCols + col) * 2];
            uint8_t attr = cells[(row * ScreenCols + col) * 2 + 1];
            CellStyle style = styles[attr];
            // Invisible text must appear as an unstyled space, while `attr` keeps the original
            // byte for the message.
            if (style.invisible) {
                style = CellStyle{};
                ch = ' ';
            }
            bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
            uint32_t want = blank ? ' ' : utf8 ? GlyphCodePoint(ch) : static_cast<uint32_t>(GlyphAscii(ch));
            VTermScreenCell cell = vt.Cell(row, col);
            // The terminal reports a never-written or erased cell as 0, which looks the same as a
            // space.
            uint32_t got = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            const char* wrong = nullptr;
            if (got != want) {
                wrong = "character";
            } else if ((cell.attrs.underline != 0) != style.underline) {
                wrong = "underline";
            } else if ((cell.attrs.reverse != 0) != style.reverse) {
                wrong = "reverse";
            } else if (!SameColour(cell.bg, style.bg, style.bgRgb, true)) {
                // The background is checked before blanks are let through, because a blank still
                // shows it. Underline or reverse makes a blank's foreground visible too, so such
                // blanks go on to the remaining checks.
                wrong = "background";
            } else if (blank && !style.underline && !style.reverse) {
                continue;   // a blank's foreground is not seen
            } else if ((cell.attrs.bold != 0) != style.bold) {
                wrong = "bold";
            } else if ((cell.attrs.blink != 0) != style.blink) {
                wrong = "blink";
            } else if (!SameColour(cell.fg, style.fg, style.fgRgb, false)) {
                wrong = "foreground";
            }
            if (wrong != nullptr) {
                return "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1) + " (char " +
                       std::to_string(ch) + " attr " + std::to_string(attr) + "): " + wrong;
            }
        }
    }
    return "";
}

}  // namespace fuzz
