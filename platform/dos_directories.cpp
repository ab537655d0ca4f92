// DOS drive and directory services over the host directory of drive C:
// current drive, disk transfer area, disk space, change and read the current
// directory, find first / find next.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/drive.h"
#include "platform/machine.h"

namespace {

constexpr uint8_t DriveC = 2;
constexpr std::size_t DefaultAreaSize = 43;
constexpr std::size_t NameOffset = 0x1E;
constexpr std::size_t CurrentDirBufferSize = 64;
constexpr uint16_t AttrReadOnly = 0x01;
constexpr uint16_t AttrDirectory = 0x10;
constexpr uint16_t AttrArchive = 0x20;

// The disk transfer area: where find first / find next put what they find.
uint8_t* gArea = nullptr;
std::size_t gAreaSize = DefaultAreaSize;

// A running search, kept per area as DOS keeps it in the area's reserved bytes.
struct Search {
    drive::Dir dir;
    std::string pattern;
    uint16_t attributes = 0;
    std::vector<std::string> names;   // the listing in host order, "." and ".." first below the root
    std::size_t next = 0;
    struct stat here{};               // the directory's own stat, taken as it was read, for "."
};
std::map<const uint8_t*, Search> gSearches;

// Drive numbers of 36h and 47h: 0 the default drive, 3 for C:.
bool IsDriveC(uint8_t number) { return number == 0 || number == DriveC + 1; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part of a name against one part of a pattern: "*" any run, "?" one
// character or, at the end of the name, none (DOS pads names with blanks).
bool MatchPart(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        // A "*" of the pattern is a wildcard even where the name holds a "*" too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

// A pattern with a dot matches name and extension (split at the last dot)
// apart, so "*." takes names without a dot and "*.*" every name; a pattern
// without a dot matches the whole name.
bool Matches(const std::string& pattern, const std::string& name) {
    std::size_t patternDot = pattern.rfind('.');
    if (patternDot == std::string::npos) return MatchPart(pattern, name);
    std::string base = name, extension;
    std::size_t dot = name.rfind('.');
    if (name != "." && name != ".." && dot != std::string::npos) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    return MatchPart(pattern.substr(0, patternDot), base) && MatchPart(pattern.substr(patternDot + 1), extension);
}

bool HasWildcard(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

// Names that a line of "\"-separated paths could not carry, names with control
// bytes (a DOS name never holds a byte below 20h), and hidden names.
bool Listable(const char* name) {
    if (name[0] == 0 || name[0] == '.') return false;
    for (const char* c = name; *c != 0; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == '\\') return false;
    }
    return true;
}

void PutWord(uint8_t* at, uint16_t value) {
    at[0] = LowByte(value);
    at[1] = HighByte(value);
}

// DOS's packed time and date of a host time, kept within DOS's years 1980-2107.
void DosTimeAndDate(time_t when, uint16_t& dosTime, uint16_t& dosDate) {
    struct tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 207) {
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

void FillArea(const std::string& name, uint8_t attribute, const struct stat& st) {
    uint16_t dosTime, dosDate;
    DosTimeAndDate(st.st_mtime, dosTime, dosDate);
    uint32_t size = 0;
    if (S_ISREG(st.st_mode)) size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    gArea[0x15] = attribute;
    PutWord(gArea + 0x16, dosTime);
    PutWord(gArea + 0x18, dosDate);
    PutWord(gArea + 0x1A, static_cast<uint16_t>(size & 0xFFFF));
    PutWord(gArea + 0x1C, static_cast<uint16_t>(size >> 16));
    std::copy(name.begin(), name.end(), gArea + NameOffset);
    gArea[NameOffset + name.size()] = 0;
}

// After a search that found nothing the area holds no entry, for callers that
// look at it anyway.
void ClearArea() {
    if (gArea == nullptr || gAreaSize <= NameOffset) return;
    gArea[0x15] = 0;
    gArea[NameOffset] = 0;
}

// Moves the search on to its next entry that qualifies and puts it in the area.
bool NextEntry(Search& search) {
    while (search.next < search.names.size()) {
        const std::string& name = search.names[search.next++];
        if (NameOffset + name.size() + 1 > gAreaSize) continue;
        if (!Matches(search.pattern, name)) continue;
        struct stat st;
        if (name == ".") {
            st = search.here;
        } else if (name == "..") {
            drive::Dir dir = search.dir;
            if (!dir.empty()) dir.pop_back();
            if (stat(drive::HostPath(dir).c_str(), &st) != 0) continue;
        } else if (lstat(drive::HostPath(search.dir, name).c_str(), &st) != 0) {
            continue;
        }
        uint8_t attribute;
        if (S_ISREG(st.st_mode)) {
            attribute = AttrArchive;
        } else if (S_ISDIR(st.st_mode) && (search.attributes & AttrDirectory) != 0) {
            attribute = AttrDirectory;
        } else {
            continue;   // symbolic links, devices, FIFOs, sockets; directories when not asked for
        }
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attribute |= AttrReadOnly;
        FillArea(name, attribute, st);
        return true;
    }
    return false;
}

// Adds the listable names of the directory open as `fd`, in the host's order.
void ReadNames(int fd, std::vector<std::string>& names) {
    alignas(dirent64) char buffer[32768];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (Listable(e->d_name)) names.push_back(e->d_name);
        }
    }
}

// 4Eh: find the first entry matching DS:DX with the attributes in CX.
void FindFirst(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!drive::GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path)) {
        ClearArea();
        return DosFail(regs, ErrPathNotFound);
    }
    std::string dirPart, pattern;
    drive::SplitDosPath(path, dirPart, pattern);
    Search search;
    if (uint16_t error = drive::FindDirectory(dirPart, search.dir, ErrPathNotFound)) {
        ClearArea();
        return DosFail(regs, error);
    }
    search.pattern = pattern;
    search.attributes = regs.CX;
    std::string host = drive::HostPath(search.dir);
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, &search.here) == 0) {
        if (!search.dir.empty()) search.names = {".", ".."};
        ReadNames(fd, search.names);
        close(fd);
    } else {
        if (fd >= 0) close(fd);
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            ClearArea();
            return DosFail(regs, ErrPathNotFound);
        }
        // A directory that cannot be read lists as empty.
    }
    Search& kept = gSearches[gArea] = std::move(search);
    if (gArea == nullptr || !NextEntry(kept)) {
        ClearArea();
        return DosFail(regs, HasWildcard(pattern) ? ErrNoMoreFiles : ErrFileNotFound);
    }
    regs.AX = 0;
    DosSucceed(regs);
}

// 4Fh: the next entry of the search whose area is current.
void FindNext(CpuRegs& regs) {
    auto it = gSearches.find(gArea);
    if (gArea == nullptr || it == gSearches.end() || !NextEntry(it->second)) {
        ClearArea();
        return DosFail(regs, ErrNoMoreFiles);
    }
    regs.AX = 0;
    DosSucceed(regs);
}

// 1Ah: the disk transfer area at DS:DX.
void SetTransferArea(CpuRegs& regs, const CallBuffers& buffers) {
    if (buffers.ds != nullptr) {
        gArea = static_cast<uint8_t*>(buffers.ds);
        gAreaSize = buffers.dsSize != 0 ? buffers.dsSize : DefaultAreaSize;
        return;
    }
    gArea = PcMemory(regs.DS, regs.DX);
    gAreaSize = DefaultAreaSize;
    // An area at the very top of the PC's memory ends there.
    const uint8_t* end = TheMachine.memory + MemorySize;
    if (gArea >= TheMachine.memory && gArea < end) {
        gAreaSize = std::min<std::size_t>(gAreaSize, static_cast<std::size_t>(end - gArea));
    }
}

// 36h: free space of the drive root's file system, scaled so that every count
// fits its register and the products of the three stay within 32 bits. A disk
// larger than 65,535 clusters of 64 KiB is shown as that many, with the free
// clusters in the same proportion as on the host.
void DiskFreeSpace(CpuRegs& regs) {
    struct statvfs vfs;
    if (!IsDriveC(LowByte(regs.DX)) || statvfs(drive::RootPath().c_str(), &vfs) != 0) {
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

// 3Bh: change the current directory to DS:DX.
void ChangeDirectory(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!drive::GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path) || path.empty()) {
        return DosFail(regs, ErrPathNotFound);
    }
    drive::Dir dir;
    struct stat st;
    if (uint16_t error = drive::FindDirectory(path, dir, ErrInvalidDrive, &st)) return DosFail(regs, error);
    if (!S_ISDIR(st.st_mode)) return DosFail(regs, ErrPathNotFound);
    std::string host = drive::HostPath(dir);
    // A directory of another file system (a mount point) is listed but not entered.
    if (st.st_dev != drive::RootDevice()) return DosFail(regs, ErrPathNotFound);
    if (access(host.c_str(), X_OK) != 0) return DosFail(regs, ErrPathNotFound);
    drive::SetCurrentDir(dir);
    DosSucceed(regs);
}

// 47h: the current directory of drive DL into the 64-byte buffer at DS:SI,
// without drive and leading backslash. One too long for the buffer is refused
// with the call's only error, and the buffer holds an empty path.
void GetCurrentDirectory(CpuRegs& regs, const CallBuffers& buffers) {
    if (!IsDriveC(LowByte(regs.DX))) return DosFail(regs, ErrInvalidDrive);
    std::size_t size = buffers.ds != nullptr && buffers.dsSize != 0 ? buffers.dsSize : CurrentDirBufferSize;
    std::string text;
    for (const std::string& name : drive::CurrentDir()) {
        if (!text.empty()) text += '\\';
        text += name;
    }
    if (text.size() + 1 > size) {
        drive::PutBytes(buffers.ds, regs.DS, regs.SI, "", 1);
        return DosFail(regs, ErrInvalidDrive);
    }
    drive::PutBytes(buffers.ds, regs.DS, regs.SI, text.c_str(), text.size() + 1);
    regs.AX = 0x0100;
    DosSucceed(regs);
}

}  // namespace

void DosDirectories(CpuRegs& regs, const CallBuffers& buffers) {
    switch (HighByte(regs.AX)) {
    case 0x19:
        SetLowByte(regs.AX, DriveC);
        return;
    case 0x1A: return SetTransferArea(regs, buffers);
    case 0x36: return DiskFreeSpace(regs);
    case 0x3B: return ChangeDirectory(regs, buffers);
    case 0x47: return GetCurrentDirectory(regs, buffers);
    case 0x4E: return FindFirst(regs, buffers);
    case 0x4F: return FindNext(regs);
    default: return DosFail(regs, ErrInvalidFunction);
    }
}

void ResetDirectorySearches() {
    gSearches.clear();
    // DOS's default area: the command-tail half of the program segment prefix.
    gArea = PcMemory(ProgramPspSegment, 0x80);
    gAreaSize = 0x80;
}
