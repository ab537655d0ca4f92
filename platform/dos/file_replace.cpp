// SPDX-License-Identifier: MIT
// 56h, rename, and the replace of one file by another that it makes: the new
// file takes the old one's owner, group and mode through its own descriptor
// (never by name, never through /proc), and the name renamed is checked to be
// still that file, by device and inode, before and after the rename. A
// failure to keep any of it fails the call: the old file stays as it was.
#include "platform/dos/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/critical_error.h"
#include "platform/dos/file_attributes.h"
#include "platform/dos/file_handles.h"
#include "platform/dos/unique_files.h"
#include "platform/drive/dos_path.h"
#include "platform/drive/drive.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/machine.h"

namespace files {
namespace {

// The file that a rename moves, open: where its name is, and its inode.
struct Source {
    int fd = -1;         // the file itself
    bool ownFd = false;  // opened here (else the register's)
    int dirFd = -1;
    std::string name;
    struct stat st{};
    int slot = -1;       // a file of 5Ah: its register slot
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (ownFd) close(fd);
    }
};

// What a refused rename answers: a host fault ends the program first.
uint16_t RenameRefused(int error) {
    critical::Check(error);
    return error == EXDEV ? uint16_t{ErrNotSameDevice} : ErrorOfOpen(error);
}

bool HostRefused(int error) {
    critical::Check(error);
    return false;
}

// Opens the existing file `name` in `dirFd`, which must still be the one its
// lookup found (`looked`), without following a link or waiting on a device.
bool OpenSource(int dirFd, const std::string& name, const struct stat& looked, Source& source) {
    for (int access : {O_RDONLY, O_WRONLY}) {
        source.fd = openat(dirFd, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (source.fd >= 0 || errno != EACCES) break;
    }
    if (source.fd < 0) return HostRefused(errno);
    source.ownFd = true;
    source.dirFd = dirFd;
    source.name = name;
    if (fstat(source.fd, &source.st) != 0) return HostRefused(errno);
    return source.st.st_dev == looked.st_dev && source.st.st_ino == looked.st_ino;
}

// A file of 5Ah as the source, given its name now where it has none.
bool UniqueSource(int slot, Source& source) {
    UniqueFile& file = UniqueFileIn(slot);
    source.fd = file.fileFd;
    source.dirFd = file.dirFd;
    source.name = file.name;
    source.slot = slot;
    return fstat(source.fd, &source.st) == 0 || HostRefused(errno);
}

bool StillAt(int dirFd, const std::string& name, const struct stat& st) {
    struct stat now;
    if (fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return HostRefused(errno);
    return now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// The replaced file's owner, group and permission bits onto the new one.
bool KeepOwnerAndMode(const Source& source, const struct stat& old) {
    if ((source.st.st_uid != old.st_uid || source.st.st_gid != old.st_gid) &&
        fchown(source.fd, old.st_uid, old.st_gid) != 0) {
        return HostRefused(errno);
    }
    return fchmod(source.fd, old.st_mode & 0777) == 0 || HostRefused(errno);
}

// Moves the source to `toName` in `toDir`: the name checked to be the source's
// right before and right after; a file of 5Ah is renamed from a name that no
// other user can swap (see NameUniqueFileToRename).
uint16_t MoveSource(Source& source, int toDir, const std::string& toName) {
    int fromDir = source.dirFd;
    if (source.slot >= 0 && !NameUniqueFileToRename(source.slot, fromDir)) {
        critical::Check(errno);
        return ErrAccessDenied;
    }
    const bool still = StillAt(fromDir, source.name, source.st);
    const int moved = still ? renameat(fromDir, source.name.c_str(), toDir, toName.c_str()) : -1;
    const int error = errno;
    if (source.slot >= 0) UnstageUniqueFile(source.slot);
    if (!still) return ErrAccessDenied;
    if (moved != 0) return RenameRefused(error);
    if (!StillAt(toDir, toName, source.st)) return ErrAccessDenied;
    if (source.slot >= 0) {
        ForgetUniqueSlot(source.slot);
    } else {
        ForgetUniqueFile(source.st);
    }
    return 0;
}

// What 56h checks of an existing target that it is to replace.
uint16_t ReplaceableTarget(const drive::Target& to, bool fromDirectory) {
    const mode_t type = to.st.st_mode;
    if (!S_ISREG(type) && !S_ISLNK(type)) return ErrAccessDenied;
    if (S_ISREG(type) && NoWriteBits(to.st)) return ErrAccessDenied;
    if (fromDirectory) return ErrAccessDenied;
    return 0;
}

// The rename's two paths found, and the source's register slot: a file of 5Ah
// keeps no name until now; every other one gets its name first.
uint16_t FindBoth(const std::string& oldPath, const std::string& newPath, drive::Target& from, drive::Target& to,
                  int& slot) {
    if (uint16_t error = drive::FindTarget(oldPath, from)) return error;
    bool swapped = false;
    slot = from.name.empty() ? -1 : FindUniqueFile(from.dir.fd(), from.name, from.exists, from.st, swapped);
    if (swapped) return ErrAccessDenied;   // another file under a name 5Ah gave: never moved
    if (NameUniqueFiles(slot) && slot < 0) {
        if (uint16_t error = drive::FindTarget(oldPath, from)) return error;
    }
    if (slot < 0 && !from.exists) return ErrFileNotFound;
    if (from.name.empty()) return ErrAccessDenied;
    if (uint16_t error = drive::FindTarget(newPath, to)) return error;
    if (to.name.empty()) return ErrAccessDenied;
    return 0;
}

uint16_t Rename(const std::string& oldPath, const std::string& newPath) {
    drive::Target from, to;
    int slot = -1;
    if (uint16_t error = FindBoth(oldPath, newPath, from, to, slot)) return error;
    std::string typed, ignored;
    drive::SplitDosPath(newPath, ignored, typed);
    std::string toName = to.name;
    bool replaces = false;
    if (to.exists && to.name == from.name && to.dir.HostPath() == from.dir.HostPath()) {
        toName = typed;   // the same name in other letters: the file takes the new spelling
    } else if (to.exists) {
        if (uint16_t error = ReplaceableTarget(to, slot < 0 && S_ISDIR(from.st.st_mode))) return error;
        replaces = S_ISREG(to.st.st_mode) && (slot >= 0 || S_ISREG(from.st.st_mode));
    }
    Source source;
    if (slot >= 0) {
        if (!UniqueSource(slot, source)) return ErrAccessDenied;
        // Until now its owner's alone: it takes the old file's mode, or the one it was made for.
        const bool kept = replaces ? KeepOwnerAndMode(source, to.st)
                                   : fchmod(source.fd, UniqueFileIn(slot).keptMode) == 0 || HostRefused(errno);
        if (!kept) return ErrAccessDenied;
    } else if (replaces) {
        if (!OpenSource(from.dir.fd(), from.name, from.st, source) || !KeepOwnerAndMode(source, to.st)) {
            return ErrAccessDenied;
        }
    } else {
        // A plain move: nothing of the file changes.
        if (renameat(from.dir.fd(), from.name.c_str(), to.dir.fd(), toName.c_str()) != 0) {
            return RenameRefused(errno);
        }
        ForgetUniqueFile(from.st);
        return 0;
    }
    return MoveSource(source, to.dir.fd(), toName);
}

}  // namespace

// 56h: rename DS:DX to ES:DI; an existing target file is replaced at once.
void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    std::string oldPath, newPath;
    if (!GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, oldPath) ||
        !GetString(buffers.es, buffers.esSize, regs.ES, regs.DI, newPath)) {
        return DosFail(regs, ErrPathNotFound);
    }
    critical::NamePath(oldPath);
    if (oldPath.empty()) return DosFail(regs, ErrFileNotFound);
    if (newPath.empty()) return DosFail(regs, ErrPathNotFound);
    if (drive::NamesOtherDrive(newPath)) return DosFail(regs, ErrNotSameDevice);
    if (uint16_t error = Rename(oldPath, newPath)) return DosFail(regs, error);
    DosSucceed(regs);
}

}  // namespace files
