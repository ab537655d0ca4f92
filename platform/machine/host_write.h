// SPDX-License-Identifier: MIT
// Writing to a host file until all is out: write() and pwrite() may take less
// than they are given, and a signal may interrupt them. Async-signal-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Writes until all `size` bytes are out, the host takes none, or it fails with
// an error other than EINTR; returns how many were written, and in `error` the
// errno of the failure that stopped it (0 when none did).
std::size_t WriteUntilDone(int fd, const void* data, std::size_t size, int& error);
// The same at offset `at` of the file, the file position untouched.
std::size_t WriteUntilDoneAt(int fd, const void* data, std::size_t size, off_t at);
