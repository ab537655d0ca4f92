// SPDX-License-Identifier: MIT
// The files that 5Ah made and the program has not yet renamed or deleted: its
// temporary files. Each is made without a name where the host allows
// (O_TMPFILE) and gets its name only when a call could see it: the 56h that
// renames it, or any other call that looks names up. Until it is renamed or
// the program ends it is readable by its owner alone. An ending signal or a
// critical error removes those that have a name; those without vanish.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace files {

struct UniqueFile {
    int dirFd = -1;    // a kept descriptor of its directory; set last and cleared first
    int fileFd = -1;   // a kept descriptor of the file itself
    dev_t dev = 0;     // the file
    ino_t ino = 0;
    dev_t dirDev = 0;  // its directory
    ino_t dirIno = 0;
    bool named = false;          // its name is in the directory
    bool linkByProc = false;     // named through /proc/self/fd, where the host has no other way
    mode_t keptMode = 0;         // its mode once renamed to a free name or kept at the end
    char name[16] = {};
    int stageFd = -1;            // a directory of its own beside it, holding its name for a rename
    char stageName[40] = {};
};

// Makes 5Ah's file in the directory `dirFd`: without a name where the host
// can give it `name` later, else under `name`. Readable by its owner alone.
// The descriptor, or -1 with errno (EEXIST: the name is taken).
int MakeUniqueFile(int dirFd, const std::string& name, bool readOnly, UniqueFile& made);
// Registers a file made so (`made` as MakeUniqueFile filled it); keeps copies of both descriptors.
void RememberUniqueFile(int dirFd, const std::string& name, int fileFd, UniqueFile made, mode_t keptMode);

// The registered file that the name `name` in the directory `dirFd` stands
// for: its slot, or -1 for none; `swapped` tells that another file (of inode
// `st`, `exists`) holds its name now.
int FindUniqueFile(int dirFd, const std::string& name, bool exists, const struct stat& st, bool& swapped);
bool UniqueNameTaken(int dirFd, const std::string& name);   // case ignored
UniqueFile& UniqueFileIn(int slot);

bool NameUniqueFile(int slot);    // false, with errno, when it cannot get its name
// Gives the file of `slot` a name to be renamed from, and says in which
// directory: where another user may move names in its directory, a file
// without a name is linked in a private directory made beside it instead, so
// that no one can put another file under that name before the rename.
// UnstageUniqueFile removes that directory again once the rename is done or
// has failed. False, with errno, when the file cannot get a name.
bool NameUniqueFileToRename(int slot, int& fromDir);
void UnstageUniqueFile(int slot);
bool NameUniqueFiles(int except = -1);   // every one but `except`; true when one got its name
void KeepUniqueFiles();           // at a normal end: each under its name, with its kept mode
void ForgetUniqueSlot(int slot);  // renamed or deleted
void ForgetUniqueFile(const struct stat& st);  // renamed or deleted: the file's stat
void ForgetUniqueFiles();                      // at start, and after RemoveUniqueFiles
void RemoveUniqueFiles();                      // async-signal-safe

}  // namespace files
