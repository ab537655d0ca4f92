// DOS file handles over host files: create, open, close, read, write, seek,
// delete, rename, create unique, create new and commit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "platform/drive.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t ErrInvalidAccessCode = 12;
constexpr uint16_t ErrNotSameDevice = 17;
constexpr uint16_t ErrSeek = 25;

// DOS handles 0-4 are the standard devices; files get 5 and up.
constexpr int FirstFileHandle = 5;
constexpr int HandleCount = 20;

enum Access { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

struct OpenFile {
    int fd = -1;
    Access access = ReadOnly;
};
OpenFile gFiles[HandleCount];

constexpr uint16_t AttrReadOnly = 0x01;
constexpr uint16_t AttrVolume = 0x08;
constexpr uint16_t AttrDirectory = 0x10;

// A file without any write permission bit is DOS's read-only file.
bool NoWriteBits(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

int FreeHandle() {
    for (int h = FirstFileHandle; h < HandleCount; ++h) {
        if (gFiles[h].fd < 0) return h;
    }
    return -1;
}

OpenFile* FileOf(uint16_t handle) {
    if (handle < FirstFileHandle || handle >= HandleCount || gFiles[handle].fd < 0) return nullptr;
    return &gFiles[handle];
}

uint16_t ErrorOfOpen(int error) {
    switch (error) {
    case ENOENT: return ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EMFILE:
    case ENFILE: return ErrNoHandles;
    default: return ErrAccessDenied;
    }
}

// The path named by DS:DX (or ES:DI with `second`).
bool PathArgument(const CpuRegs& regs, const CallBuffers& buffers, bool second, std::string& path) {
    if (second) return drive::GetString(buffers.es, buffers.esSize, regs.ES, regs.DI, path);
    return drive::GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path);
}

// Only files that read and write as files: a directory, a FIFO, a socket or a
// terminal is refused; other devices read as what they are.
bool UsableAsFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return false;
    if (S_ISCHR(st.st_mode) && isatty(fd)) return false;
    return true;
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

// Opens `host` as a handle; O_NONBLOCK keeps a FIFO or a device from hanging the open.
void OpenAsHandle(CpuRegs& regs, const std::string& host, int flags, Access access, bool truncate,
                  mode_t mode) {
    int handle = FreeHandle();
    if (handle < 0) return DosFail(regs, ErrNoHandles);
    int fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        uint16_t error = ErrorOfOpen(errno);
        if ((flags & O_EXCL) != 0 && errno == EEXIST) error = ErrFileExists;
        return DosFail(regs, error);
    }
    if (!UsableAsFile(fd)) {
        close(fd);
        return DosFail(regs, ErrAccessDenied);
    }
    // A device stays non-blocking, so that a read with nothing to give ends instead of waiting.
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int status = fcntl(fd, F_GETFL);
    if (regular && status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (truncate && regular && ftruncate(fd, 0) != 0) {
        close(fd);
        return DosFail(regs, ErrAccessDenied);
    }
    gFiles[handle].fd = fd;
    gFiles[handle].access = access;
    regs.AX = static_cast<uint16_t>(handle);
    DosSucceed(regs);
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

// The next candidate name of 5Ah: eight hex digits.
std::string UniqueName() {
    static uint32_t state = 0;
    if (state == 0) state = static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16) ^ 1u;
    state = state * 1664525u + 1013904223u;
    char name[9];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(state));
    return name;
}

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
        OpenAsHandle(regs, drive::HostPath(dir, name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, ReadWrite, false,
                     CreationMode(regs.CX));
        if ((regs.Flags & CarryFlag) != 0 && regs.AX == ErrFileExists) continue;
        if ((regs.Flags & CarryFlag) == 0) {
            std::string full = prefix + name;
            drive::PutBytes(buffers.ds, regs.DS, regs.DX, full.c_str(), full.size() + 1);
        }
        return;
    }
    DosFail(regs, ErrAccessDenied);
}

// 3Eh: close a handle.
void CloseFileCall(CpuRegs& regs) {
    OpenFile* file = FileOf(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    int result = close(file->fd);
    file->fd = -1;
    if (result != 0 && errno != EINTR) return DosFail(regs, ErrAccessDenied);
    DosSucceed(regs);
}

// 3Fh: read CX bytes into DS:DX.
void ReadFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    OpenFile* file = FileOf(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (file->access == WriteOnly) return DosFail(regs, ErrAccessDenied);
    std::size_t count = regs.CX;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && buffers.dsSize < count) count = buffers.dsSize;
    std::vector<uint8_t> data(count);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = read(file->fd, data.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // a device with nothing more now
        if (n < 0) {
            if (done > 0) break;  // the error shows at the next read
            return DosFail(regs, errno == EBADF ? ErrInvalidHandle : ErrAccessDenied);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    drive::PutBytes(buffers.ds, regs.DS, regs.DX, data.data(), done);
    regs.AX = static_cast<uint16_t>(done);
    DosSucceed(regs);
}

// 40h: write CX bytes from DS:DX; CX = 0 cuts the file at its position.
void WriteFileCall(CpuRegs& regs, const CallBuffers& buffers) {
    OpenFile* file = FileOf(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    if (file->access == ReadOnly) return DosFail(regs, ErrAccessDenied);
    std::size_t count = regs.CX;
    if (buffers.ds != nullptr && buffers.dsSize != 0 && buffers.dsSize < count) count = buffers.dsSize;
    if (count == 0) {
        struct stat st;
        if (regs.CX == 0 && fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode)) {
            off_t position = lseek(file->fd, 0, SEEK_CUR);
            if (position < 0 || ftruncate(file->fd, position) != 0) return DosFail(regs, ErrAccessDenied);
        }
        regs.AX = 0;
        return DosSucceed(regs);
    }
    std::vector<uint8_t> data(count);
    drive::GetBytes(buffers.ds, regs.DS, regs.DX, data.data(), count);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = write(file->fd, data.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0) {
            // A full disk or a size limit cuts the write short without an error, as on DOS.
            if (done > 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
            return DosFail(regs, errno == EBADF ? ErrInvalidHandle : ErrAccessDenied);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    regs.AX = static_cast<uint16_t>(done);
    DosSucceed(regs);
}

// 42h: move the file position; AL = origin, CX:DX = offset, DX:AX = new position.
void SeekFileCall(CpuRegs& regs) {
    OpenFile* file = FileOf(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    uint32_t raw = (static_cast<uint32_t>(regs.CX) << 16) | regs.DX;
    int64_t base;
    int64_t offset = static_cast<int32_t>(raw);
    switch (LowByte(regs.AX)) {
    case 0:
        base = 0;
        offset = raw;
        break;
    case 1:
        base = lseek(file->fd, 0, SEEK_CUR);
        break;
    case 2: {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default: return DosFail(regs, ErrInvalidFunction);
    }
    if (base < 0) return DosFail(regs, errno == EBADF ? uint16_t{ErrInvalidHandle} : ErrSeek);
    int64_t position = base + offset;
    if (position < 0) return DosFail(regs, ErrSeek);
    if (lseek(file->fd, static_cast<off_t>(position), SEEK_SET) < 0) return DosFail(regs, ErrSeek);
    // Beyond 4 GiB the position does not fit DX:AX; it reads as the largest one that does.
    uint32_t reported = position > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
    regs.AX = static_cast<uint16_t>(reported & 0xFFFF);
    regs.DX = static_cast<uint16_t>(reported >> 16);
    DosSucceed(regs);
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
    DosSucceed(regs);
}

// 68h: commit a file to disk.
void CommitFileCall(CpuRegs& regs) {
    OpenFile* file = FileOf(regs.BX);
    if (file == nullptr) return DosFail(regs, ErrInvalidHandle);
    // A device that cannot be synchronised has nothing to commit.
    if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return DosFail(regs, ErrAccessDenied);
    DosSucceed(regs);
}

}  // namespace

void DosFiles(CpuRegs& regs, const CallBuffers& buffers) {
    switch (HighByte(regs.AX)) {
    case 0x3C: return CreateFileCall(regs, buffers);
    case 0x3D: return OpenFileCall(regs, buffers);
    case 0x3E: return CloseFileCall(regs);
    case 0x3F: return ReadFileCall(regs, buffers);
    case 0x40: return WriteFileCall(regs, buffers);
    case 0x41: return DeleteFileCall(regs, buffers);
    case 0x42: return SeekFileCall(regs);
    case 0x56: return RenameFileCall(regs, buffers);
    case 0x5A: return CreateUniqueFileCall(regs, buffers);
    case 0x5B: return CreateNewFileCall(regs, buffers);
    case 0x68: return CommitFileCall(regs);
    default: return DosFail(regs, ErrInvalidFunction);
    }
}

void ResetFiles() {
    for (OpenFile& file : gFiles) {
        if (file.fd >= 0) close(file.fd);
        file = OpenFile{};
    }
    // A file size limit then cuts a write short instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}
