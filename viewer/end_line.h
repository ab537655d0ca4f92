// SPDX-License-Identifier: MIT
// The line the viewer's end leaves on the host's standard error, after the screen
// is put back: why a file could not be opened, or that a file with bytes has no
// CR LF line end (so text mode shows no line).
#pragma once

#include <string>

#include "platform/terminal/terminal.h"

// The text after "tcrestvw: ", or "" for none.
std::string ViewerEndLine(const RunEnd& end);
