// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo_entry.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace terminal {
namespace {

constexpr int LegacyMagic = 0432;  // numbers of 16 bits
constexpr int WideMagic = 01036;   // numbers of 32 bits (ncurses 6.1 and later)

int Short(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// The system's databases, after those the environment names.
constexpr const char* SystemDirs[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};

// Opens DIR/x/NAME, or with `hexFolder` DIR/78/NAME as case-blind file systems keep it; -1 if not there.
int OpenIn(const char* dir, size_t dirLength, const char* term, bool hexFolder) {
    char path[4096];
    size_t termLength = std::strlen(term);
    if (dirLength == 0 || dirLength + termLength + 5 > sizeof path) return -1;
    static const char hex[] = "0123456789abcdef";
    auto first = static_cast<unsigned char>(term[0]);
    std::memcpy(path, dir, dirLength);
    size_t at = dirLength;
    path[at++] = '/';
    if (hexFolder) {
        path[at++] = hex[first >> 4];
        path[at++] = hex[first & 15];
    } else {
        path[at++] = static_cast<char>(first);
    }
    path[at++] = '/';
    std::memcpy(path + at, term, termLength + 1);
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

int OpenInSystemDirs(const char* term, bool hexFolder) {
    int fd = -1;
    for (const char* dir : SystemDirs)
        if ((fd = OpenIn(dir, std::strlen(dir), term, hexFolder)) >= 0) break;
    return fd;
}

// Each directory of a colon-separated list; an empty entry stands for the system's.
int OpenInList(const char* list, const char* term, bool hexFolder) {
    for (const char* at = list;;) {
        const char* end = std::strchr(at, ':');
        size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
        int fd = length == 0 ? OpenInSystemDirs(term, hexFolder) : OpenIn(at, length, term, hexFolder);
        if (fd >= 0 || !end) return fd;
        at = end + 1;
    }
}

// The databases in the terminal library's order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (the environment's only for a program that runs with its user's
// own rights), then the system's.
int OpenInDatabases(const char* term, bool hexFolder) {
    bool trusted = getauxval(AT_SECURE) == 0;
    const char* env = trusted ? std::getenv("TERMINFO") : nullptr;
    int fd = env && *env ? OpenIn(env, std::strlen(env), term, hexFolder) : -1;
    const char* home = trusted ? std::getenv("HOME") : nullptr;
    if (fd < 0 && home && *home) {
        char dir[4096];
        size_t length = std::strlen(home);
        if (length + 11 < sizeof dir) {
            std::memcpy(dir, home, length);
            std::memcpy(dir + length, "/.terminfo", 11);
            fd = OpenIn(dir, length + 10, term, hexFolder);
        }
    }
    const char* dirs = trusted ? std::getenv("TERMINFO_DIRS") : nullptr;
    if (fd < 0 && dirs && *dirs) fd = OpenInList(dirs, term, hexFolder);
    return fd >= 0 ? fd : OpenInSystemDirs(term, hexFolder);
}

// The entry's file: in the letter folders, as every database on Linux keeps it, and
// only where none has it in the hexadecimal folders of case-blind file systems.
int OpenEntry(const char* term) {
    int fd = OpenInDatabases(term, false);
    return fd >= 0 ? fd : OpenInDatabases(term, true);
}

}  // namespace

bool TerminfoEntry::Load(const char* term) {
    size_ = 0;
    // A name that could climb out of the database, or none at all, is no terminal.
    if (!term || !*term || std::strchr(term, '/') || term[0] == '.' || std::strlen(term) > 255) return false;
    int fd = OpenEntry(term);
    if (fd < 0) return false;
    // One read: a regular file's comes back short only at its end (an entry is at most MaxSize).
    ssize_t n;
    do {
        n = read(fd, data_, MaxSize);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n > 0 && Parse(data_, static_cast<size_t>(n));
}

bool TerminfoEntry::Parse(const uint8_t* data, size_t size) {
    size_ = 0;
    if (size > MaxSize || size < 12) return false;
    if (data != data_) std::memcpy(data_, data, size);
    int magic = Short(data_);
    if (magic != LegacyMagic && magic != WideMagic) return false;
    numberBytes_ = magic == WideMagic ? 4 : 2;
    int names = Short(data_ + 2);
    bools_ = Short(data_ + 4);
    numbers_ = Short(data_ + 6);
    strings_ = Short(data_ + 8);
    tableSize_ = Short(data_ + 10);
    if (names < 0 || bools_ < 0 || numbers_ < 0 || strings_ < 0 || tableSize_ < 0) return false;
    boolsAt_ = 12 + static_cast<size_t>(names);
    numbersAt_ = boolsAt_ + static_cast<size_t>(bools_);
    numbersAt_ += numbersAt_ & 1;  // numbers start on an even byte
    stringsAt_ = numbersAt_ + static_cast<size_t>(numbers_) * static_cast<size_t>(numberBytes_);
    tableAt_ = stringsAt_ + static_cast<size_t>(strings_) * 2;
    if (tableAt_ + static_cast<size_t>(tableSize_) > size) return false;
    size_ = size;
    return true;
}

bool TerminfoEntry::Flag(int index) const {
    return size_ != 0 && index >= 0 && index < bools_ && data_[boolsAt_ + static_cast<size_t>(index)] == 1;
}

int TerminfoEntry::Number(int index) const {
    if (size_ == 0 || index < 0 || index >= numbers_) return -1;
    const uint8_t* p = data_ + numbersAt_ + static_cast<size_t>(index) * static_cast<size_t>(numberBytes_);
    if (numberBytes_ == 2) return Short(p);
    auto value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    return value < 0 ? -1 : value;
}

const char* TerminfoEntry::String(int index) {
    if (size_ == 0 || index < 0 || index >= strings_) return nullptr;
    int offset = Short(data_ + stringsAt_ + static_cast<size_t>(index) * 2);
    if (offset < 0 || offset >= tableSize_) return nullptr;  // absent (-1) or cancelled (-2)
    const auto* from = reinterpret_cast<const char*>(data_ + tableAt_ + static_cast<size_t>(offset));
    const auto* end = reinterpret_cast<const char*>(data_ + tableAt_ + static_cast<size_t>(tableSize_));
    size_t n = 0;
    // The padding "$<...>" is a delay for the terminal, not part of what it is sent.
    for (const char* s = from; s < end && *s && n + 1 < sizeof string_; ++s) {
        if (s[0] == '$' && s + 1 < end && s[1] == '<') {
            const char* close = static_cast<const char*>(std::memchr(s, '>', static_cast<size_t>(end - s)));
            if (close) {
                s = close;
                continue;
            }
        }
        string_[n++] = *s;
    }
    string_[n] = 0;
    return n > 0 ? string_ : nullptr;
}

bool TerminfoEntry::StringIs(int index, const char* form) {
    const char* value = String(index);
    return value != nullptr && std::strcmp(value, form) == 0;
}

}  // namespace terminal
