// SPDX-License-Identifier: MIT
// The DOS file services that name a file by its path: create, open, delete,
// create unique and create new (rename, 56h: file_replace.cpp).
#include "platform/dos/dos_file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/dos/critical_error.h"
#include "platform/dos/file_attributes.h"
#include "platform/dos/file_handles.h"
#include "platform/dos/refused_calls.h"
#include "platform/dos/stand_in_file.h"
#include "platform/dos/unique_files.h"
#include "platform/drive/drive.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/ending_signals.h"
#include "platform/machine/machine.h"

namespace files {
namespace {

// The path named by DS:DX (or ES:DI with `second`).
bool PathArgument(const CpuRegs& regs, const CallBuffers& buffers, bool second, std::string& path) {
    const bool got = second ? GetString(buffers.es, buffers.esSize, regs.ES, regs.DI, path)
                            : GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path);
    if (got && !second) critical::NamePath(path);
    return got;
}

mode_t CreationMode(uint16_t attribute) { return (attribute & AttrReadOnly) != 0 ? 0444 : 0666; }

// The host file that an existing target names (through a link only inside the
// root) as a name in a directory, with its stat; directories, FIFOs and
// sockets are refused (5), `missing` otherwise.
uint16_t ExistingFile(const drive::Target& target, uint16_t missing, drive::Chain& dir, std::string& name,
                      struct stat& st) {
    if (target.name.empty()) {   // the path names a directory
        refused::NoteHostError(EISDIR);
        return ErrAccessDenied;
    }
    if (!drive::FollowToFile(target, dir, name, st)) return missing;
    if (S_ISDIR(st.st_mode)) refused::NoteHostError(EISDIR);
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return ErrAccessDenied;
    return 0;
}

// What 3Ch and 5Bh check first: the path, the attribute, and what the path names.
uint16_t CreationTarget(const CpuRegs& regs, const CallBuffers& buffers, drive::Target& target, std::string& path) {
    if (!PathArgument(regs, buffers, false, path)) return ErrPathNotFound;
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return ErrAccessDenied;
    if (path.empty()) return ErrPathNotFound;
    NameUniqueFiles();
    return drive::FindTarget(path, target);
}

}  // namespace

// 3Dh: open an existing file; AL = access mode.
void OpenFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    uint8_t accessCode = LowByte(regs.AX) & 0x07;
    if (accessCode > ReadWrite) return DosFail(regs, ErrInvalidAccessCode);
    Access access = static_cast<Access>(accessCode);
    if (standin::Open(regs, path, accessCode)) return;
    if (path.empty()) return DosFail(regs, ErrFileNotFound);
    NameUniqueFiles();
    drive::Target target;
    if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    if (!target.exists) return DosFail(regs, ErrFileNotFound);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    drive::Chain dir;
    std::string name;
    struct stat st;
    if (uint16_t error = ExistingFile(target, ErrFileNotFound, dir, name, st)) return DosFail(regs, error);
    if (access != ReadOnly && NoWriteBits(st)) return DosFail(regs, ErrAccessDenied);
    int flags = access == ReadOnly ? O_RDONLY : access == WriteOnly ? O_WRONLY : O_RDWR;
    OpenAsHandle(regs, dir.fd(), name, flags | O_NOFOLLOW, access, false, 0, path);
}

// 3Ch: create a file, or empty an existing one; CX = attribute.
void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    drive::Target target;
    std::string path;
    if (uint16_t error = CreationTarget(regs, buffers, target, path)) return DosFail(regs, error);
    if (target.name.empty()) return DosFail(regs, ErrAccessDenied);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    if (!target.exists) {
        return OpenAsHandle(regs, target.dir.fd(), target.name, O_RDWR | O_CREAT | O_NOFOLLOW, ReadWrite, true,
                            CreationMode(regs.CX), path);
    }
    // Through a symbolic link only to a file inside the root; a dangling link is not followed.
    drive::Chain dir;
    std::string name;
    struct stat st;
    if (ExistingFile(target, ErrAccessDenied, dir, name, st) != 0 || NoWriteBits(st)) {
        return DosFail(regs, ErrAccessDenied);
    }
    OpenAsHandle(regs, dir.fd(), name, O_RDWR | O_NOFOLLOW, ReadWrite, true, 0, path);
}

// 5Bh: create a file that must not exist yet.
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    drive::Target target;
    std::string path;
    if (uint16_t error = CreationTarget(regs, buffers, target, path)) return DosFail(regs, error);
    if (target.exists) return DosFail(regs, target.name.empty() ? ErrAccessDenied : ErrFileExists);
    OpenAsHandle(regs, target.dir.fd(), target.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
                 CreationMode(regs.CX), path);
}

namespace {

// The next candidate name of 5Ah: eight hex digits.
std::string UniqueName() {
    static uint32_t state = 0;
    if (state == 0) state = static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16) ^ 1u;
    state = state * 1664525u + 1013904223u;
    char name[9];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(state));
    return name;
}

// The mode a file made now is given: `mode` under the process's file mode mask.
mode_t UnderMask(mode_t mode) {
    const mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

}  // namespace

// 5Ah: create a file with a new name in the directory DS:DX, and append the name.
void CreateUniqueFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return DosFail(regs, ErrAccessDenied);
    bool needsSeparator = !path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':';
    std::string prefix = needsSeparator ? path + "\\" : path;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && prefix.size() + 9 > buffers.dsSize) {
        return DosFail(regs, ErrPathNotFound);
    }
    drive::Chain dir;
    if (uint16_t error = drive::FindDirectory(prefix, dir, ErrPathNotFound)) return DosFail(regs, error);
    if (!drive::RootInPlace()) return DosFail(regs, ErrPathNotFound);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = UniqueName();
        std::string found;
        struct stat st;
        // A name that differs only in case would clash for a DOS lookup.
        if (drive::LookUpName(dir.fd(), name, found, st) || UniqueNameTaken(dir.fd(), name)) continue;
        ending::Held held;
        UniqueFile made;
        const int fd = MakeUniqueFile(dir.fd(), name, (regs.CX & AttrReadOnly) != 0, made);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            critical::Check(errno);
            return DosFail(regs, ErrorOfOpen(errno));
        }
        std::string full = prefix + name;
        AdoptAsHandle(regs, fd, ReadWrite, false, full);
        if ((regs.Flags & CarryFlag) != 0) return;
        RememberUniqueFile(dir.fd(), name, fd, made, UnderMask(CreationMode(regs.CX)));
        PutBytes(buffers.ds, regs.DS, regs.DX, full.c_str(), full.size() + 1);
        return;
    }
    DosFail(regs, ErrAccessDenied);
}

// 41h: delete a file (not a directory, not a read-only file; a link itself, not its target).
void DeleteFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    if (path.empty()) return DosFail(regs, ErrFileNotFound);
    drive::Target target;
    if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    // A file of 5Ah that has no name yet goes without ever getting one; one
    // whose name another file has taken is forgotten, and that name deleted.
    bool swapped = false;
    const int slot =
        target.name.empty() ? -1 : FindUniqueFile(target.dir.fd(), target.name, target.exists, target.st, swapped);
    if (swapped) ForgetUniqueSlot(slot);
    if (slot >= 0 && !swapped && !UniqueFileIn(slot).named) {
        struct stat st;
        if (fstat(UniqueFileIn(slot).fileFd, &st) == 0 && NoWriteBits(st)) return DosFail(regs, ErrAccessDenied);
        ForgetUniqueSlot(slot);
        return DosSucceed(regs);
    }
    if (NameUniqueFiles()) {
        if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    }
    if (!target.exists) return DosFail(regs, ErrFileNotFound);
    if (target.name.empty()) return DosFail(regs, ErrAccessDenied);
    const mode_t type = target.st.st_mode;
    if (!S_ISREG(type) && !S_ISLNK(type)) return DosFail(regs, ErrAccessDenied);
    if (S_ISREG(type) && NoWriteBits(target.st)) return DosFail(regs, ErrAccessDenied);
    if (unlinkat(target.dir.fd(), target.name.c_str(), 0) != 0) {
        critical::Check(errno);
        return DosFail(regs, ErrorOfOpen(errno));
    }
    ForgetUniqueFile(target.st);
    DosSucceed(regs);
}

}  // namespace files
