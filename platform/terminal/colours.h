// SPDX-License-Identifier: MIT
// PC attribute bytes as terminal SGR parameters.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// How many colours the terminal shows; Monochrome is the mode 7 display.
enum class ColourDepth { Monochrome, Colours8, Colours16, Colours256, TrueColour };

// The look of one cell on the terminal, as the SGR state that draws it.
struct CellStyle {
    int16_t fg = -1;        // SGR colour parameters, see StyleOf; -1 = the terminal's default
    int16_t bg = -1;
    uint32_t fgRgb = 0;     // with TrueColour
    uint32_t bgRgb = 0;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool invisible = false; // mode 7's invisible attributes: the character is drawn as a blank
    bool operator==(const CellStyle&) const = default;
};

// The PC palette, 0xRRGGBB, in PC order (0 black, 1 blue, ... 6 brown, ... 15 white).
uint32_t PcColourRgb(int pcColour);
// ANSI colour number (0-7) of PC colour 0-7: the same colours in another order (red and blue swapped).
int AnsiOfPc(int pcColour);
// The index in the 256-colour palette (its 6x6x6 cube and grey ramp) nearest to PC colour 0-15.
int Nearest256(int pcColour);
// Red, green and blue of an entry 16-255 of the 256-colour palette.
uint32_t Rgb256(int index);

// The style of an attribute byte at this depth. In colour: bits 0-3 foreground,
// 4-6 background, 7 blink. In Monochrome: invisible, underline, normal, bright, reverse.
CellStyle StyleOf(uint8_t attr, ColourDepth depth);

// Appends the SGR sequence that turns the terminal from `from` to `to`
// (nothing when they are equal; a reset first when an attribute must go off).
void AppendStyleChange(std::string& out, const CellStyle& from, const CellStyle& to, ColourDepth depth);
// The full SGR sequence of a style from the reset state.
void AppendStyle(std::string& out, const CellStyle& style, ColourDepth depth);

}  // namespace terminal
