// The files that 5Ah made and the program has not yet renamed or deleted: its
// temporary files, removed by an ending signal.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace files {

void RememberUniqueFile(int dirFd, const std::string& name, uint16_t handle);  // keeps a copy of dirFd
void ForgetUniqueFile(const struct stat& st);  // renamed or deleted: the file's stat
void ForgetUniqueFiles();                      // at start
void RemoveUniqueFiles();                      // async-signal-safe

}  // namespace files
