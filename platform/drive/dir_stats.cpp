// SPDX-License-Identifier: MIT
// The table of directory stats (see dir_stats.h): the records kept one after
// another in the order they came, found through a small open-addressing index,
// their paths in one pool of bytes; nothing allocated, and a walk touches only
// as much memory as it keeps. A probe of the index reads a record only where
// the index's share of the hash matches.
#include "platform/drive/dir_stats.h"

#include <cstdint>
#include <cstring>

namespace drive {
namespace {

constexpr int IndexBits = 13;
constexpr std::size_t IndexSize = std::size_t{1} << IndexBits;
constexpr std::size_t MostKept = IndexSize * 3 / 4;
constexpr std::size_t PoolSize = 256 * 1024;
constexpr std::size_t MostLength = UINT16_MAX;

// What the "." and ".." records and a directory's identity need of its stat.
struct Kept {
    uint32_t at;        // the path's bytes in gPool
    uint16_t length;
    bool listed;
    mode_t mode;
    dev_t dev;
    ino_t ino;
    struct timespec mtime;
};
Kept gKept[MostKept];
// 0: free, else the record's place + 1 in the low half and the top of its
// path's hash in the high half, so that a probe reads a record only where that matches.
uint32_t gIndex[IndexSize];
char gPool[PoolSize];
std::size_t gPoolUsed = 0;
std::size_t gCount = 0;
char gKey[MostLength];   // a path put together from its parent and name

// A hash of the path's bytes, eight at a time.
uint64_t Hash(const char* bytes, std::size_t length) {
    constexpr uint64_t Mix = 0x9E3779B97F4A7C15ull;
    uint64_t hash = length * Mix;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * Mix;
        hash ^= hash >> 32;
    }
    if (i < length) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, length - i);
        hash = (hash ^ word) * Mix;
        hash ^= hash >> 32;
    }
    return hash * Mix;
}

uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash >> 48) << 16; }

// The index slot of the path: its record's, or the free one where it would go.
uint32_t& Find(const char* path, std::size_t length, uint64_t hash) {
    const uint32_t tag = Tag(hash);
    std::size_t i = hash & (IndexSize - 1);
    while (gIndex[i] != 0) {
        if ((gIndex[i] & 0xFFFF0000u) == tag) {
            const Kept& kept = gKept[(gIndex[i] & 0xFFFF) - 1];
            if (kept.length == length && std::memcmp(gPool + kept.at, path, length) == 0) break;
        }
        i = (i + 1) & (IndexSize - 1);
    }
    return gIndex[i];
}

}  // namespace

void RememberDirStat(std::string_view parent, std::string_view name, const struct stat& st, bool listed) {
    const std::size_t length = parent.size() + (parent.empty() ? 0 : 1) + name.size();
    if (length > MostLength) return;
    if (!parent.empty()) {
        std::memcpy(gKey, parent.data(), parent.size());
        gKey[parent.size()] = '/';
    }
    if (!name.empty()) std::memcpy(gKey + length - name.size(), name.data(), name.size());
    const uint64_t hash = Hash(gKey, length);
    uint32_t* slot = &Find(gKey, length, hash);
    if (*slot == 0) {
        if (gCount >= MostKept || gPoolUsed + length > PoolSize) {
            ForgetDirStats();
            slot = &Find(gKey, length, hash);
        }
        if (length > 0) std::memcpy(gPool + gPoolUsed, gKey, length);
        gKept[gCount] = Kept{static_cast<uint32_t>(gPoolUsed), static_cast<uint16_t>(length), false, 0, 0, 0, {}};
        gPoolUsed += length;
        *slot = Tag(hash) | static_cast<uint32_t>(++gCount);
    }
    Kept& kept = gKept[(*slot & 0xFFFF) - 1];
    kept.listed = kept.listed || listed;
    kept.mode = st.st_mode;
    kept.dev = st.st_dev;
    kept.ino = st.st_ino;
    kept.mtime = st.st_mtim;
}

bool RecallDirStat(std::string_view path, struct stat& st, bool* listed) {
    if (path.size() > MostLength) return false;
    const uint32_t slot = Find(path.data(), path.size(), Hash(path.data(), path.size()));
    if (slot == 0) return false;
    const Kept& kept = gKept[(slot & 0xFFFF) - 1];
    st = {};
    st.st_mode = kept.mode;
    st.st_dev = kept.dev;
    st.st_ino = kept.ino;
    st.st_mtim = kept.mtime;
    if (listed != nullptr) *listed = kept.listed;
    return true;
}

void ForgetDirStats() {
    if (gCount == 0) return;
    std::memset(gIndex, 0, sizeof gIndex);
    gPoolUsed = 0;
    gCount = 0;
}

}  // namespace drive
