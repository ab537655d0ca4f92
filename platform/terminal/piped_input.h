// SPDX-License-Identifier: MIT
// Piped input for the viewer: the first bytes of a pipe (or any descriptor) kept in
// a file of memory, which the viewer's DOS open reaches as a stand-in file.
#pragma once

#include <cstddef>

namespace terminal {

// Reads at most `limit` bytes of `from` (never more) into a new memory file; its
// descriptor, or -1 with `error` set.
int CopyPipedInput(int from, std::size_t limit, int& error);

}  // namespace terminal
