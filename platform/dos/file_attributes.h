// SPDX-License-Identifier: MIT
// DOS file attributes, and the host's permission bits that stand for them.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace files {

constexpr uint16_t AttrReadOnly = 0x01;
constexpr uint16_t AttrVolume = 0x08;
constexpr uint16_t AttrDirectory = 0x10;
constexpr uint16_t AttrArchive = 0x20;

// A file without any write permission bit is DOS's read-only file.
inline bool NoWriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace files
