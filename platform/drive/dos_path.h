// SPDX-License-Identifier: MIT
// The spelling of DOS paths: separators, the drive prefix, letter case.
#pragma once

#include <string>

namespace drive {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The path starts with a drive prefix ("X:").
inline bool HasDrivePrefix(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// The path names a drive other than C: (the only one there is).
inline bool NamesOtherDrive(const std::string& path) { return HasDrivePrefix(path) && AsciiUpper(path[0]) != 'C'; }

// The directory part of a DOS path (everything up to its last separator or
// drive colon) and the final part after it.
void SplitDosPath(const std::string& dosPath, std::string& dirPart, std::string& namePart);

}  // namespace drive
