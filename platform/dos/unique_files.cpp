// SPDX-License-Identifier: MIT
// The files that 5Ah made (see unique_files.h). All the signal path reads is
// in a fixed table: a kept descriptor of each file's directory, its name and
// its inode; it removes a name only while that name is still the file's.
#include "platform/dos/unique_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/drive/dos_path.h"
#include "platform/machine/ending_signals.h"

namespace files {
namespace {

constexpr int SlotCount = 8;
UniqueFile gUnique[SlotCount];

void Fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

void Release(UniqueFile& file) {
    const int dirFd = file.dirFd;
    file.dirFd = -1;
    Fence();
    if (dirFd >= 0) close(dirFd);
    if (file.fileFd >= 0) close(file.fileFd);
    if (file.stageFd >= 0) close(file.stageFd);
    file = UniqueFile{};
}

bool IsInode(int dirFd, const char* name, dev_t dev, ino_t ino) {
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The file's name in its private directory, and that directory, removed while
// they are still the ones made here. Async-signal-safe.
void RemoveStage(const UniqueFile& file) {
    struct stat stage;
    if (file.stageFd < 0 || fstat(file.stageFd, &stage) != 0) return;
    if (IsInode(file.stageFd, file.name, file.dev, file.ino)) unlinkat(file.stageFd, file.name, 0);
    if (IsInode(file.dirFd, file.stageName, stage.st_dev, stage.st_ino)) {
        unlinkat(file.dirFd, file.stageName, AT_REMOVEDIR);
    }
}

// Whether a user other than this one (or root) may move names in the directory.
bool OthersMayMoveNames(int dirFd) {
    struct stat st;
    if (fstat(dirFd, &st) != 0) return true;
    if (st.st_uid != geteuid() && st.st_uid != 0) return true;   // its owner may
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
    return (st.st_mode & S_ISVTX) == 0;   // in a sticky directory only a file's owner moves it
}

// Makes the private directory beside the file (its name hidden from DOS
// searches) and opens it: made by this process, and no one else's.
int MakeStage(UniqueFile& file) {
    char name[sizeof file.stageName];
    for (int attempt = 0;; ++attempt) {
        std::snprintf(name, sizeof name, ".tcrest-%s-%d", file.name, attempt);
        if (mkdirat(file.dirFd, name, 0700) == 0) break;
        if (errno != EEXIST || attempt == 15) return -1;
    }
    const int fd = openat(file.dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0077) == 0) {
        std::memcpy(file.stageName, name, sizeof name);
        return fd;
    }
    // Another's directory under the name made a moment ago: never used.
    if (fd >= 0) close(fd);
    errno = EACCES;
    return -1;
}

std::string ProcPath(int fd) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

// Links the unnamed file `fd` as `name` in `dirFd`: by its descriptor where the
// host lets this process, else through /proc/self/fd.
int LinkFile(int fd, int dirFd, const char* name, bool byProc) {
    if (!byProc) return linkat(fd, "", dirFd, name, AT_EMPTY_PATH);
    return linkat(AT_FDCWD, ProcPath(fd).c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
}

// Whether an unnamed file can get a name later, and how: a link to "." fails
// with EEXIST exactly where the host would make the link.
bool Linkable(int fd, int dirFd, bool& byProc) {
    for (bool proc : {false, true}) {
        if (LinkFile(fd, dirFd, ".", proc) != 0 && errno == EEXIST) {
            byProc = proc;
            return true;
        }
    }
    return false;
}

bool SameName(const char* kept, const std::string& name) {
    std::size_t i = 0;
    for (; kept[i] != 0 && i < name.size(); ++i) {
        if (drive::AsciiUpper(kept[i]) != drive::AsciiUpper(name[i])) return false;
    }
    return kept[i] == 0 && i == name.size();
}

bool AnyKept() {
    for (const UniqueFile& slot : gUnique) {
        if (slot.dirFd >= 0) return true;
    }
    return false;
}

}  // namespace

int MakeUniqueFile(int dirFd, const std::string& name, bool readOnly, UniqueFile& made) {
    const mode_t mode = readOnly ? 0400 : 0600;
    made = UniqueFile{};
    // Only a file the register can keep may go without a name.
    bool room = false;
    for (const UniqueFile& slot : gUnique) room = room || slot.dirFd < 0;
    int fd = room ? openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1;
    if (fd >= 0 && Linkable(fd, dirFd, made.linkByProc)) return fd;
    if (fd >= 0) close(fd);
    // No file without a name here: one under its name, removed by an ending signal.
    made.named = true;
    return openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

void RememberUniqueFile(int dirFd, const std::string& name, int fileFd, UniqueFile made, mode_t keptMode) {
    struct stat file, dir;
    if (dirFd < 0 || name.size() >= sizeof UniqueFile::name || fstat(fileFd, &file) != 0 || fstat(dirFd, &dir) != 0) {
        return;
    }
    for (UniqueFile& slot : gUnique) {
        if (slot.dirFd >= 0) continue;
        const int keptFile = fcntl(fileFd, F_DUPFD_CLOEXEC, 0);
        const int keptDir = keptFile < 0 ? -1 : fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (keptDir < 0) {
            if (keptFile >= 0) close(keptFile);
            return;
        }
        made.fileFd = keptFile;
        made.dev = file.st_dev;
        made.ino = file.st_ino;
        made.dirDev = dir.st_dev;
        made.dirIno = dir.st_ino;
        made.keptMode = keptMode;
        std::memcpy(made.name, name.c_str(), name.size() + 1);
        made.dirFd = -1;
        slot = made;
        Fence();
        slot.dirFd = keptDir;
        ending::Catch();
        return;
    }
}

int FindUniqueFile(int dirFd, const std::string& name, bool exists, const struct stat& st, bool& swapped) {
    swapped = false;
    struct stat dir;
    if (!AnyKept() || fstat(dirFd, &dir) != 0) return -1;
    for (int i = 0; i < SlotCount; ++i) {
        const UniqueFile& slot = gUnique[i];
        if (slot.dirFd < 0 || slot.dirDev != dir.st_dev || slot.dirIno != dir.st_ino) continue;
        if (!SameName(slot.name, name)) continue;
        if (!exists && slot.named) return -1;   // its name is gone: deleted or moved by another
        swapped = exists && (st.st_dev != slot.dev || st.st_ino != slot.ino);
        return i;
    }
    return -1;
}

bool UniqueNameTaken(int dirFd, const std::string& name) {
    struct stat unused{};
    bool swapped;
    return FindUniqueFile(dirFd, name, false, unused, swapped) >= 0;
}

UniqueFile& UniqueFileIn(int slot) { return gUnique[slot]; }

bool NameUniqueFile(int slot) {
    UniqueFile& file = gUnique[slot];
    if (file.named) return true;
    if (LinkFile(file.fileFd, file.dirFd, file.name, file.linkByProc) != 0) return false;
    file.named = true;
    return true;
}

bool NameUniqueFileToRename(int slot, int& fromDir) {
    UniqueFile& file = gUnique[slot];
    fromDir = file.dirFd;
    if (file.named || !OthersMayMoveNames(file.dirFd)) return NameUniqueFile(slot);
    const int stageFd = MakeStage(file);
    if (stageFd < 0) return false;
    Fence();
    file.stageFd = stageFd;
    if (LinkFile(file.fileFd, stageFd, file.name, file.linkByProc) != 0) {
        const int error = errno;
        UnstageUniqueFile(slot);
        errno = error;
        return false;
    }
    fromDir = stageFd;
    return true;
}

void UnstageUniqueFile(int slot) {
    UniqueFile& file = gUnique[slot];
    const int stageFd = file.stageFd;
    if (stageFd < 0) return;
    RemoveStage(file);
    file.stageFd = -1;
    Fence();
    close(stageFd);
    file.stageName[0] = 0;
}

bool NameUniqueFiles(int except) {
    bool any = false;
    for (int i = 0; i < SlotCount; ++i) {
        if (i == except || gUnique[i].dirFd < 0 || gUnique[i].named) continue;
        any = NameUniqueFile(i) || any;
    }
    return any;
}

void KeepUniqueFiles() {
    for (int i = 0; i < SlotCount; ++i) {
        if (gUnique[i].dirFd < 0) continue;
        if (fchmod(gUnique[i].fileFd, gUnique[i].keptMode) == 0) NameUniqueFile(i);
        Release(gUnique[i]);
    }
}

void ForgetUniqueSlot(int slot) { Release(gUnique[slot]); }

void ForgetUniqueFile(const struct stat& st) {
    for (UniqueFile& slot : gUnique) {
        if (slot.dirFd >= 0 && slot.dev == st.st_dev && slot.ino == st.st_ino) Release(slot);
    }
}

void ForgetUniqueFiles() {
    for (UniqueFile& slot : gUnique) Release(slot);
}

void RemoveUniqueFiles() {
    for (UniqueFile& slot : gUnique) {
        const int dirFd = slot.dirFd;
        if (dirFd < 0) continue;
        RemoveStage(slot);
        // Only the file that was made: a name since given to another file stays.
        if (IsInode(dirFd, slot.name, slot.dev, slot.ino)) unlinkat(dirFd, slot.name, 0);
    }
}

}  // namespace files
