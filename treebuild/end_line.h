// SPDX-License-Identifier: MIT
// The line the tree builder's end leaves on the host's standard error: the
// folder whose root could not be reached, or why TCREST.TRE could not be written.
#pragma once

#include <string>

#include "platform/terminal/terminal.h"

// The text after "tcresttr: ", or "" for none.
std::string TreeEndLine(const RunEnd& end);
