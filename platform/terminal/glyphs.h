// SPDX-License-Identifier: MIT
// Code page 437 characters as the terminal shows them: the PC's glyph in UTF-8,
// or its nearest ASCII form on a terminal whose locale is not UTF-8.
#pragma once

#include <cstdint>

namespace terminal {

// The Unicode code point of the glyph the PC shows for `ch` (00h and FFh: a blank).
uint32_t GlyphCodePoint(uint8_t ch);
// The same as a zero-terminated UTF-8 string (1-3 bytes); never a control.
const char* GlyphUtf8(uint8_t ch);
// The nearest printable ASCII character (frames as + - |, shades and blocks as blank or #).
char GlyphAscii(uint8_t ch);
// The code page 437 character whose glyph is `codePoint`, or -1 if none (for typed text).
int CharOfCodePoint(uint32_t codePoint);

}  // namespace terminal
