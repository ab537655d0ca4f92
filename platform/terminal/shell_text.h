// SPDX-License-Identifier: MIT
// What reaches the shell on the standard output and the standard error: text
// only, never a byte that a terminal would act on. Control bytes below 20h (but
// the console's line ends), 7Fh and the C1 range 80h-9Fh are shown as '?' or as
// the PC's glyph of the character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// One character of DOS console output (not CR or LF) as the shell gets it: its
// glyph (as UTF-8 or its ASCII form), Backspace as '?', the bell as nothing.
std::string ConsoleCharForShell(uint8_t ch, bool utf8);

// The console transcript as the shell gets it: line ends that end no text left
// out, the characters as ConsoleCharForShell gives them.
std::string TranscriptForShell(const std::string& transcript, bool utf8);

// Host text (a message, a name, an argument) for the standard error: control
// bytes as '?'; in a UTF-8 locale whole UTF-8 characters from U+00A0 kept and
// every other byte from 80h as '?', elsewhere 80h-9Fh as '?'.
std::string TextForShell(std::string_view text, bool utf8);

}  // namespace terminal
