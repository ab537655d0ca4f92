// The DOS file services that name a file by its path: create, open, delete,
// rename, create unique and create new.
#include "platform/dos/dos_file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>


#include "platform/drive/drive.h"
#include "platform/machine/call_buffers.h"
#include "platform/dos/file_attributes.h"
#include "platform/dos/file_handles.h"
#include "platform/dos/refused_calls.h"
#include "platform/dos/stand_in_file.h"
#include "platform/dos/unique_files.h"
#include "platform/drive/dos_path.h"
#include "platform/machine/ending_signals.h"
#include "platform/machine/machine.h"

namespace files {
namespace {

// The path named by DS:DX (or ES:DI with `second`).
bool PathArgument(const CpuRegs& regs, const CallBuffers& buffers, bool second, std::string& path) {
    if (second) return GetString(buffers.es, buffers.esSize, regs.ES, regs.DI, path);
    return GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path);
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
uint16_t CreationTarget(const CpuRegs& regs, const CallBuffers& buffers, drive::Target& target) {
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return ErrPathNotFound;
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return ErrAccessDenied;
    if (path.empty()) return ErrPathNotFound;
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
    OpenAsHandle(regs, dir.fd(), name, flags | O_NOFOLLOW, access, false, 0);
}

// 3Ch: create a file, or empty an existing one; CX = attribute.
void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    drive::Target target;
    if (uint16_t error = CreationTarget(regs, buffers, target)) return DosFail(regs, error);
    if (target.name.empty()) return DosFail(regs, ErrAccessDenied);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    if (!target.exists) {
        return OpenAsHandle(regs, target.dir.fd(), target.name, O_RDWR | O_CREAT | O_NOFOLLOW, ReadWrite, true,
                            CreationMode(regs.CX));
    }
    // Through a symbolic link only to a file inside the root; a dangling link is not followed.
    drive::Chain dir;
    std::string name;
    struct stat st;
    if (ExistingFile(target, ErrAccessDenied, dir, name, st) != 0 || NoWriteBits(st)) {
        return DosFail(regs, ErrAccessDenied);
    }
    OpenAsHandle(regs, dir.fd(), name, O_RDWR | O_NOFOLLOW, ReadWrite, true, 0);
}

// 5Bh: create a file that must not exist yet.
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    drive::Target target;
    if (uint16_t error = CreationTarget(regs, buffers, target)) return DosFail(regs, error);
    if (target.exists) return DosFail(regs, target.name.empty() ? ErrAccessDenied : ErrFileExists);
    OpenAsHandle(regs, target.dir.fd(), target.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
                 CreationMode(regs.CX));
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
        if (drive::LookUpName(dir.fd(), name, found, st)) continue;
        ending::Held held;
        OpenAsHandle(regs, dir.fd(), name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
                     CreationMode(regs.CX));
        if ((regs.Flags & CarryFlag) != 0 && regs.AX == ErrFileExists) continue;
        if ((regs.Flags & CarryFlag) == 0) {
            RememberUniqueFile(dir.fd(), name, regs.AX);
            std::string full = prefix + name;
            PutBytes(buffers.ds, regs.DS, regs.DX, full.c_str(), full.size() + 1);
        }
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
    if (!target.exists) return DosFail(regs, ErrFileNotFound);
    if (target.name.empty()) return DosFail(regs, ErrAccessDenied);
    const mode_t type = target.st.st_mode;
    if (!S_ISREG(type) && !S_ISLNK(type)) return DosFail(regs, ErrAccessDenied);
    if (S_ISREG(type) && NoWriteBits(target.st)) return DosFail(regs, ErrAccessDenied);
    if (unlinkat(target.dir.fd(), target.name.c_str(), 0) != 0) return DosFail(regs, ErrorOfOpen(errno));
    ForgetUniqueFile(target.st);
    DosSucceed(regs);
}

namespace {

// A file that replaces another takes over its permission bits, and its owner
// and group as far as the process may give them (never through a link).
void KeepOwnerAndMode(const drive::Target& file, const struct stat& old) {
    const int dir = file.dir.fd();
    const char* name = file.name.c_str();
    if (file.st.st_uid != old.st_uid || file.st.st_gid != old.st_gid) {
        if (fchownat(dir, name, old.st_uid, old.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
            fchownat(dir, name, static_cast<uid_t>(-1), old.st_gid, AT_SYMLINK_NOFOLLOW);
        }
    }
    fchmodat(dir, name, old.st_mode & 0777, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

// 56h: rename DS:DX to ES:DI; an existing target file is replaced at once.
void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    drive::ForgetStats();
    std::string oldPath, newPath;
    if (!PathArgument(regs, buffers, false, oldPath) || !PathArgument(regs, buffers, true, newPath)) {
        return DosFail(regs, ErrPathNotFound);
    }
    if (oldPath.empty()) return DosFail(regs, ErrFileNotFound);
    if (newPath.empty()) return DosFail(regs, ErrPathNotFound);
    if (drive::NamesOtherDrive(newPath)) {
        return DosFail(regs, ErrNotSameDevice);
    }
    drive::Target from, to;
    if (uint16_t error = drive::FindTarget(oldPath, from)) return DosFail(regs, error);
    if (!from.exists) return DosFail(regs, ErrFileNotFound);
    if (from.name.empty()) return DosFail(regs, ErrAccessDenied);
    if (uint16_t error = drive::FindTarget(newPath, to)) return DosFail(regs, error);
    if (to.name.empty()) return DosFail(regs, ErrAccessDenied);
    std::string typed;
    std::string ignored;
    drive::SplitDosPath(newPath, ignored, typed);
    std::string toName = to.name;
    if (to.exists && to.name == from.name && to.dir.dir() == from.dir.dir()) {
        // The same name in other letters: the file takes the new spelling.
        toName = typed;
    } else if (to.exists) {
        const mode_t type = to.st.st_mode;
        if (!S_ISREG(type) && !S_ISLNK(type)) return DosFail(regs, ErrAccessDenied);
        if (S_ISREG(type) && NoWriteBits(to.st)) return DosFail(regs, ErrAccessDenied);
        if (S_ISDIR(from.st.st_mode)) return DosFail(regs, ErrAccessDenied);
        if (S_ISREG(type) && S_ISREG(from.st.st_mode)) KeepOwnerAndMode(from, to.st);
    }
    if (renameat(from.dir.fd(), from.name.c_str(), to.dir.fd(), toName.c_str()) != 0) {
        return DosFail(regs, errno == EXDEV ? uint16_t{ErrNotSameDevice} : ErrorOfOpen(errno));
    }
    ForgetUniqueFile(from.st);
    DosSucceed(regs);
}

}  // namespace files
