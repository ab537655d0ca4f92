// The DOS file services that name a file by its path: create, open, delete,
// rename, create unique and create new.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>


#include "platform/drive.h"
#include "platform/file_handles.h"
#include "platform/machine.h"

namespace files {
namespace {

constexpr uint16_t ErrInvalidAccessCode = 12;
constexpr uint16_t ErrNotSameDevice = 17;

// The path named by DS:DX (or ES:DI with `second`).
bool PathArgument(const CpuRegs& regs, const CallBuffers& buffers, bool second, std::string& path) {
    if (second) return drive::GetString(buffers.es, buffers.esSize, regs.ES, regs.DI, path);
    return drive::GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path);
}

// The host path to open for a target: a symbolic link is followed only to a
// file inside the drive root. 0 or a DOS error.
uint16_t OpenablePath(const drive::Target& target, std::string& host, uint16_t outsideError) {
    host = target.host();
    if (!S_ISLNK(target.st.st_mode)) return 0;
    drive::Dir dir;
    std::string name;
    if (!drive::ResolveInside(host, dir, name) || name.empty()) return outsideError;
    host = drive::HostPath(dir, name);
    return 0;
}

mode_t CreationMode(uint16_t attribute) { return (attribute & AttrReadOnly) != 0 ? 0444 : 0666; }

// The host file that an existing target names (through a link only inside the root),
// with its stat; directories, FIFOs and sockets are refused (5), `missing` otherwise.
uint16_t ExistingFile(const drive::Target& target, uint16_t missing, std::string& host, struct stat& st) {
    if (uint16_t error = OpenablePath(target, host, missing)) return error;
    if (stat(host.c_str(), &st) != 0) return missing;
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return ErrAccessDenied;
    return 0;
}

}  // namespace

// 3Dh: open an existing file; AL = access mode.
void OpenFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    uint8_t accessCode = LowByte(regs.AX) & 0x07;
    if (accessCode > ReadWrite) return DosFail(regs, ErrInvalidAccessCode);
    Access access = static_cast<Access>(accessCode);
    if (path.empty()) return DosFail(regs, ErrFileNotFound);
    drive::Target target;
    if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    if (!target.exists) return DosFail(regs, ErrFileNotFound);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    std::string host;
    struct stat st;
    if (uint16_t error = ExistingFile(target, ErrFileNotFound, host, st)) return DosFail(regs, error);
    if (access != ReadOnly && NoWriteBits(st)) return DosFail(regs, ErrAccessDenied);
    int flags = access == ReadOnly ? O_RDONLY : access == WriteOnly ? O_WRONLY : O_RDWR;
    OpenAsHandle(regs, host, flags | O_NOFOLLOW, access, false, 0);
}

// 3Ch: create a file, or empty an existing one; CX = attribute.
void CreateFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return DosFail(regs, ErrAccessDenied);
    if (path.empty()) return DosFail(regs, ErrPathNotFound);
    drive::Target target;
    if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    if (target.name.empty()) return DosFail(regs, ErrAccessDenied);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    if (!target.exists) {
        return OpenAsHandle(regs, target.host(), O_RDWR | O_CREAT | O_NOFOLLOW, ReadWrite, true,
                            CreationMode(regs.CX));
    }
    // Through a symbolic link only to a file inside the root; a dangling link is not followed.
    std::string host;
    struct stat st;
    if (ExistingFile(target, ErrAccessDenied, host, st) != 0 || NoWriteBits(st)) return DosFail(regs, ErrAccessDenied);
    OpenAsHandle(regs, host, O_RDWR | O_NOFOLLOW, ReadWrite, true, 0);
}

// 5Bh: create a file that must not exist yet.
void CreateNewFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return DosFail(regs, ErrAccessDenied);
    if (path.empty()) return DosFail(regs, ErrPathNotFound);
    drive::Target target;
    if (uint16_t error = drive::FindTarget(path, target)) return DosFail(regs, error);
    if (target.exists) return DosFail(regs, target.name.empty() ? ErrAccessDenied : ErrFileExists);
    OpenAsHandle(regs, target.host(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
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
    std::string path;
    if (!PathArgument(regs, buffers, false, path)) return DosFail(regs, ErrPathNotFound);
    if ((regs.CX & (AttrVolume | AttrDirectory)) != 0) return DosFail(regs, ErrAccessDenied);
    bool needsSeparator = !path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':';
    std::string prefix = needsSeparator ? path + "\\" : path;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && prefix.size() + 9 > buffers.dsSize) {
        return DosFail(regs, ErrPathNotFound);
    }
    drive::Dir dir;
    if (uint16_t error = drive::FindDirectory(prefix, dir, ErrPathNotFound)) return DosFail(regs, error);
    if (FreeHandle() < 0) return DosFail(regs, ErrNoHandles);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = UniqueName();
        std::string found;
        struct stat st;
        // A name that differs only in case would clash for a DOS lookup.
        if (drive::LookUpName(drive::HostPath(dir), name, found, st)) continue;
        EndingSignalsHeld held;
        OpenAsHandle(regs, drive::HostPath(dir, name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
                     CreationMode(regs.CX));
        if ((regs.Flags & CarryFlag) != 0 && regs.AX == ErrFileExists) continue;
        if ((regs.Flags & CarryFlag) == 0) {
            int dirFd = open(drive::HostPath(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            RememberUniqueFile(dirFd, name, regs.AX);
            if (dirFd >= 0) close(dirFd);
            std::string full = prefix + name;
            drive::PutBytes(buffers.ds, regs.DS, regs.DX, full.c_str(), full.size() + 1);
        }
        return;
    }
    DosFail(regs, ErrAccessDenied);
}

// 41h: delete a file (not a directory, not a read-only file; a link itself, not its target).
void DeleteFileCall(CpuRegs& regs, const CallBuffers& buffers) {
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
    if (unlink(target.host().c_str()) != 0) return DosFail(regs, ErrorOfOpen(errno));
    ForgetUniqueFile(target.st);
    DosSucceed(regs);
}

// 56h: rename DS:DX to ES:DI; an existing target file is replaced at once.
void RenameFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    std::string oldPath, newPath;
    if (!PathArgument(regs, buffers, false, oldPath) || !PathArgument(regs, buffers, true, newPath)) {
        return DosFail(regs, ErrPathNotFound);
    }
    if (oldPath.empty()) return DosFail(regs, ErrFileNotFound);
    if (newPath.empty()) return DosFail(regs, ErrPathNotFound);
    if (newPath.size() >= 2 && newPath[1] == ':' && newPath[0] != 'C' && newPath[0] != 'c') {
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
    std::string toHost = to.host();
    if (to.exists && toHost == from.host()) {
        // The same name in other letters: the file takes the new spelling.
        toHost = drive::HostPath(to.dir, typed);
    } else if (to.exists) {
        const mode_t type = to.st.st_mode;
        if (!S_ISREG(type) && !S_ISLNK(type)) return DosFail(regs, ErrAccessDenied);
        if (S_ISREG(type) && NoWriteBits(to.st)) return DosFail(regs, ErrAccessDenied);
        if (S_ISDIR(from.st.st_mode)) return DosFail(regs, ErrAccessDenied);
    }
    if (rename(from.host().c_str(), toHost.c_str()) != 0) {
        return DosFail(regs, errno == EXDEV ? ErrNotSameDevice : ErrorOfOpen(errno));
    }
    ForgetUniqueFile(from.st);
    DosSucceed(regs);
}

}  // namespace files
