// SPDX-License-Identifier: MIT
// DOS drive and directory services over the host directory of drive C:
// current drive, disk space, change and read the current directory, and the
// dispatch of the search calls (dos_file_search.cpp).
#include "platform/dos/dos_directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_file_search.h"
#include "platform/drive/drive.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/machine.h"

namespace {

constexpr uint8_t DriveC = 2;
constexpr std::size_t CurrentDirBufferSize = 64;

// Drive numbers of 36h and 47h: 0 the default drive, 3 for C:.
bool IsDriveC(uint8_t number) { return number == 0 || number == DriveC + 1; }

// 36h: free space of the drive root's file system, scaled so that every count
// fits its register and the products of the three stay within 32 bits. A disk
// larger than 65,535 clusters of 64 KiB is shown as that many, with the free
// clusters in the same proportion as on the host.
void DiskFreeSpace(CpuRegs& regs) {
    struct statvfs vfs;
    if (!IsDriveC(LowByte(regs.DX)) || fstatvfs(drive::RootFd(), &vfs) != 0) {
        if (IsDriveC(LowByte(regs.DX))) critical::Check(errno);
        regs.AX = 0xFFFF;
        return;
    }
    constexpr uint64_t SectorSize = 512;
    constexpr uint64_t MostSectorsPerCluster = 128;   // 64 KiB clusters: 65,535 of them stay below 4 GiB
    uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    uint64_t totalSectors = static_cast<uint64_t>(vfs.f_blocks) * unit / SectorSize;
    uint64_t freeSectors = static_cast<uint64_t>(vfs.f_bavail) * unit / SectorSize;
    uint64_t perCluster = 1;
    while (totalSectors / perCluster > 0xFFFF && perCluster < MostSectorsPerCluster) perCluster *= 2;
    freeSectors = std::min(freeSectors, totalSectors);
    uint64_t totalClusters = totalSectors / perCluster;
    uint64_t freeClusters = freeSectors / perCluster;
    if (totalClusters > 0xFFFF) {
        freeClusters = static_cast<uint64_t>(static_cast<unsigned __int128>(freeSectors) * 0xFFFF / totalSectors);
        totalClusters = 0xFFFF;
    }
    regs.AX = static_cast<uint16_t>(perCluster);
    regs.BX = static_cast<uint16_t>(freeClusters);
    regs.CX = static_cast<uint16_t>(SectorSize);
    regs.DX = static_cast<uint16_t>(totalClusters);
}

// The root may be entered when the process may search it.
bool RootSearchable() {
    if (faccessat(drive::RootFd(), "", X_OK, AT_EMPTY_PATH) == 0) return true;
    // A kernel without the empty-path form cannot tell: the root is the drive.
    return errno == EINVAL || errno == ENOSYS;
}

// 3Bh: change the current directory to DS:DX. A directory of another file
// system (a mount point) is listed but not entered, nor one that may not be searched.
void ChangeDirectory(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path) || path.empty()) {
        return DosFail(regs, ErrPathNotFound);
    }
    critical::NamePath(path);
    // Kept from one call to the next: the chain it moves out swaps its room for names in.
    static drive::Chain dir;
    if (uint16_t error = drive::FindDirectory(path, dir, ErrInvalidDrive, drive::Purpose::Enter)) {
        return DosFail(regs, error);
    }
    // A root that has been removed or moved away cannot be made current.
    if (dir.atRoot() && (!drive::RootInPlace() || !RootSearchable())) return DosFail(regs, ErrPathNotFound);
    drive::SetCurrentDir(dir);
    DosSucceed(regs);
}

// 47h: the current directory of drive DL into the 64-byte buffer at DS:SI,
// without drive and leading backslash. One too long for the buffer is refused
// with the call's only error, and the buffer holds an empty path.
void GetCurrentDirectory(CpuRegs& regs, const CallBuffers& buffers) {
    if (!IsDriveC(LowByte(regs.DX))) return DosFail(regs, ErrInvalidDrive);
    std::size_t size = buffers.ds != nullptr && buffers.dsSize != 0 ? buffers.dsSize : CurrentDirBufferSize;
    // The host path with "\\" for its slashes (no host name holds a slash), put
    // straight into the caller's buffer after one check of its length.
    const std::string& path = drive::CurrentDir().HostPath();
    if (path.size() + 1 > size) {
        PutBytes(buffers.ds, regs.DS, regs.SI, "", 1);
        return DosFail(regs, ErrInvalidDrive);
    }
    char pcText[CurrentDirBufferSize];
    char* text = buffers.ds != nullptr ? static_cast<char*>(buffers.ds) : pcText;
    for (std::size_t i = 0; i < path.size(); ++i) text[i] = path[i] == '/' ? '\\' : path[i];
    text[path.size()] = 0;
    if (buffers.ds == nullptr) PutBytes(nullptr, regs.DS, regs.SI, text, path.size() + 1);
    regs.AX = 0x0100;
    DosSucceed(regs);
}

}  // namespace

void DosDirectories(CpuRegs& regs, const CallBuffers& buffers) {
    switch (HighByte(regs.AX)) {
    case 0x19:
        SetLowByte(regs.AX, DriveC);
        return;
    case 0x1A: return search::SetTransferArea(regs, buffers);
    case 0x36: return DiskFreeSpace(regs);
    case 0x3B: return ChangeDirectory(regs, buffers);
    case 0x47: return GetCurrentDirectory(regs, buffers);
    case 0x4E: return search::FindFirst(regs, buffers);
    case 0x4F: return search::FindNext(regs);
    default: return DosFail(regs, ErrInvalidFunction);
    }
}
