// SPDX-License-Identifier: MIT
// The recall ring behind the line editor: the last lines ended with Enter, which
// Ctrl-B brings back one after another, newest first.
#pragma once

#include <cstdint>

// Keeps the first len characters of text as the newest line; the oldest lines
// make room. The next recall starts again at the newest.
void RememberLine(const char* text, uint8_t len);

// Copies the next older line into out (at most max characters, zero-terminated),
// going round to the newest after the oldest; an empty line when the ring is empty.
void RecallLine(char* out, uint8_t max);
