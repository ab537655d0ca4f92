// SPDX-License-Identifier: MIT
// The line editor behind InputLine: edits the zero-terminated text in `buffer`
// (at most maxlen characters) in a field that starts at the BIOS cursor, working
// on the display through the BIOS. Returns the code of the key that ended it.
#pragma once

#include <cstdint>

uint8_t EditLine(char* buffer, uint8_t maxlen, uint8_t flags);
