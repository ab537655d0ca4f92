// SPDX-License-Identifier: MIT
// Find first / find next over the host directories of drive C:. A search keeps
// its directory open and reads it once, a buffer at a time, as the program asks
// for entries; a name's type comes from the directory entry, and only a name
// that will be listed is stat()ed, relative to the directory. The stat of each
// directory listed is kept (drive/dir_stats.h) for when it is entered.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string_view>

#include "platform/dos/critical_error.h"
#include "platform/dos/file_attributes.h"
#include "platform/dos/unique_files.h"
#include "platform/drive/dir_stats.h"
#include "platform/drive/dos_path.h"
#include "platform/drive/drive.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/machine.h"

namespace search {
namespace {

constexpr std::size_t DefaultAreaSize = 43;
constexpr std::size_t NameOffset = 0x1E;
using files::AttrArchive;
using files::AttrDirectory;
using files::AttrReadOnly;

// The disk transfer area: where find first / find next put what they find.
uint8_t* gArea = nullptr;
std::size_t gAreaSize = DefaultAreaSize;

// A pattern split once at its last dot, for every name a search looks at.
struct Pattern {
    std::string_view whole, base, extension;
    bool split = false;
};

// A running search, kept per area as DOS keeps it in the area's reserved bytes.
struct Search {
    int fd = -1;                      // the directory, open for reading until its end
    bool lent = false;                // `fd` is the current directory's own
    std::string pattern;
    Pattern split;                    // views into `pattern`, split at its dot (a search never moves)
    std::string path;                 // as the program gave it, for a critical error's message
    std::string hostDir;              // the directory's host path below the root
    uint16_t attributes = 0;
    int dots = 0;                     // "." and ".." still to come: 2, 1 or 0
    struct stat self{}, parent{};     // for "." and "..", taken at find first
    bool selfKnown = false, parentKnown = false;
    alignas(dirent64) char buffer[32768];
    std::size_t at = 0, filled = 0;   // the entries read and not yet looked at

    Search() = default;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() { End(); }
    void End() {
        if (lent) {
            drive::GiveBack(fd);
        } else if (fd >= 0) {
            close(fd);
        }
        fd = -1;
        lent = false;
        dots = 0;
        at = filled = 0;
    }
};
std::map<const uint8_t*, Search> gSearches;
// The search that find first started last, for the find next calls that follow it.
const uint8_t* gLastArea = nullptr;
Search* gLastSearch = nullptr;

// One part of a name against one part of a pattern: "*" any run, "?" one
// character or, at the end of the name, none (DOS pads names with blanks).
bool MatchPart(std::string_view pattern, std::string_view name) {
    if (pattern == "*") return true;   // the commonest part of a pattern takes every name
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        // A "*" of the pattern is a wildcard even where the name holds a "*" too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || drive::AsciiUpper(pattern[p]) == drive::AsciiUpper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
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
Pattern SplitPattern(std::string_view pattern) {
    Pattern p;
    p.whole = pattern;
    const std::size_t dot = pattern.rfind('.');
    p.split = dot != std::string_view::npos;
    if (p.split) {
        p.base = pattern.substr(0, dot);
        p.extension = pattern.substr(dot + 1);
    }
    return p;
}

bool Matches(const Pattern& pattern, std::string_view name) {
    if (!pattern.split) return MatchPart(pattern.whole, name);
    std::string_view base = name, extension;
    std::size_t dot = name.rfind('.');
    if (name != "." && name != ".." && dot != std::string_view::npos) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    return MatchPart(pattern.base, base) && MatchPart(pattern.extension, extension);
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
void ConvertTime(time_t when, uint16_t& dosTime, uint16_t& dosDate) {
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

// The same, keeping the last one converted: entries made together share their time.
void DosTimeAndDate(time_t when, uint16_t& dosTime, uint16_t& dosDate) {
    static bool known = false;
    static time_t lastWhen;
    static uint16_t lastTime, lastDate;
    if (!known || when != lastWhen) {
        ConvertTime(when, lastTime, lastDate);
        lastWhen = when;
        known = true;
    }
    dosTime = lastTime;
    dosDate = lastDate;
}

// Puts an entry in the area when it is one the search lists: a file, or a
// directory when the search asks for them (never a link, device, FIFO or socket).
bool FillArea(const Search& search, std::string_view name, const struct stat& st) {
    uint8_t attribute;
    if (S_ISREG(st.st_mode)) {
        attribute = AttrArchive;
    } else if (S_ISDIR(st.st_mode) && (search.attributes & AttrDirectory) != 0) {
        attribute = AttrDirectory;
    } else {
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attribute |= AttrReadOnly;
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
    return true;
}

// After a search that found nothing the area holds no entry, for callers that
// look at it anyway.
void ClearArea() {
    if (gArea == nullptr || gAreaSize <= NameOffset) return;
    gArea[0x15] = 0;
    gArea[NameOffset] = 0;
}

bool Wanted(const Search& search, std::string_view name) {
    return NameOffset + name.size() + 1 <= gAreaSize && Matches(search.split, name);
}

// Whether a directory entry's type can be listed at all; unknown types are stat()ed.
bool ListableType(const Search& search, unsigned char type) {
    if (type == DT_REG || type == DT_UNKNOWN) return true;
    return type == DT_DIR && (search.attributes & AttrDirectory) != 0;
}

// Moves the search on to its next entry that qualifies and puts it in the area.
bool NextEntry(Search& search) {
    struct stat st;
    while (search.dots > 0) {
        const bool self = search.dots-- == 2;
        std::string_view name = self ? "." : "..";
        if (!Wanted(search, name)) continue;
        if (!(self ? search.selfKnown : search.parentKnown)) continue;
        if (FillArea(search, name, self ? search.self : search.parent)) return true;
    }
    while (search.fd >= 0) {
        if (search.at >= search.filled) {
            ssize_t n = getdents64(search.fd, search.buffer, sizeof search.buffer);
            if (n < 0) critical::Check(errno);
            if (n <= 0) {
                search.End();
                return false;
            }
            search.at = 0;
            search.filled = static_cast<std::size_t>(n);
        }
        const dirent64* e = reinterpret_cast<const dirent64*>(search.buffer + search.at);
        search.at += e->d_reclen;
        if (!Listable(e->d_name) || !ListableType(search, e->d_type)) continue;
        std::string_view name = e->d_name;
        if (!Wanted(search, name)) continue;
        if (fstatat(search.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            critical::Check(errno);
            continue;   // gone since the directory was read
        }
        if (S_ISDIR(st.st_mode)) drive::RememberDirStat(search.hostDir, name, st, true);
        if (FillArea(search, name, st)) return true;
    }
    return false;
}

}  // namespace

// 4Eh: find the first entry matching DS:DX with the attributes in CX.
void FindFirst(CpuRegs& regs, const CallBuffers& buffers) {
    std::string path;
    if (!GetString(buffers.ds, buffers.dsSize, regs.DS, regs.DX, path)) {
        ClearArea();
        return DosFail(regs, ErrPathNotFound);
    }
    critical::NamePath(path);
    files::NameUniqueFiles();
    std::string dirPart, pattern;
    drive::SplitDosPath(path, dirPart, pattern);
    drive::Chain found;
    if (!dirPart.empty()) {
        if (uint16_t error = drive::FindDirectory(dirPart, found, ErrPathNotFound)) {
            ClearArea();
            return DosFail(regs, error);
        }
    }
    // The current directory's own chain keeps the stats it learns for the next search.
    const drive::Chain& dir = dirPart.empty() ? drive::CurrentDir() : found;
    Search& search = gSearches[gArea];
    gLastArea = gArea;
    gLastSearch = &search;
    search.End();
    search.pattern = pattern;
    search.split = SplitPattern(search.pattern);
    search.path = path;
    search.hostDir = dir.HostPath();
    search.attributes = regs.CX;
    search.fd = drive::LendForReading(dir);
    search.lent = drive::IsLent(search.fd);
    // A directory that cannot be read lists as empty.
    if (search.fd >= 0 && !dir.atRoot() && (search.attributes & AttrDirectory) != 0) {
        search.dots = 2;
        search.selfKnown = Matches(search.split, ".") && dir.StatOfEnd(search.self);
        search.parentKnown = Matches(search.split, "..") && dir.StatOfParent(search.parent);
    }
    if (gArea == nullptr || !NextEntry(search)) {
        ClearArea();
        return DosFail(regs, HasWildcard(pattern) ? ErrNoMoreFiles : ErrFileNotFound);
    }
    regs.AX = 0;
    DosSucceed(regs);
}

// 4Fh: the next entry of the search whose area is current.
void FindNext(CpuRegs& regs) {
    Search* search = gArea == gLastArea ? gLastSearch : nullptr;
    if (search == nullptr) {
        auto it = gSearches.find(gArea);
        if (it != gSearches.end()) search = &it->second;
    }
    if (search != nullptr) critical::NamePath(search->path);
    if (gArea == nullptr || search == nullptr || !NextEntry(*search)) {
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

}  // namespace search

void ResetDirectorySearches() {
    search::gSearches.clear();
    search::gLastArea = nullptr;
    search::gLastSearch = nullptr;
    // DOS's default area: the command-tail half of the program segment prefix.
    search::gArea = PcMemory(ProgramPspSegment, 0x80);
    search::gAreaSize = 0x80;
}
