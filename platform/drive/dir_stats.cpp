// SPDX-License-Identifier: MIT
// The table of directory stats (see dir_stats.h): the records kept one after
// another in the order they came, found through a small open-addressing index,
// their paths in one pool of bytes; nothing allocated, and a walk touches only
// as much memory as it keeps.
#include "platform/drive/dir_stats.h"

#include <cstdint>
#include <cstring>

namespace drive {
namespace {

constexpr int IndexBits = 13;
constexpr std::size_t IndexSize = std::size_t{1} << IndexBits;
constexpr std::size_t MostKept = IndexSize * 3 / 4;
constexpr std::size_t PoolSize = 256 * 1024;

// What the "." and ".." records and a directory's identity need of its stat.
struct Kept {
    uint64_t hash;
    uint32_t at;        // the path's bytes in gPool
    uint16_t length;
    bool listed;
    mode_t mode;
    dev_t dev;
    ino_t ino;
    struct timespec mtime;
};
Kept gKept[MostKept];
uint16_t gIndex[IndexSize];   // 0: free, else the record's place + 1
char gPool[PoolSize];
std::size_t gPoolUsed = 0;
std::size_t gCount = 0;

constexpr uint64_t HashStart = 14695981039346656037ull;

uint64_t Hash(uint64_t hash, std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// The path of `name` in `parent` as one hash, and its length.
uint64_t PathHash(std::string_view parent, std::string_view name, std::size_t& length) {
    length = parent.size() + (parent.empty() ? 0 : 1) + name.size();
    uint64_t hash = Hash(HashStart, parent);
    if (!parent.empty()) hash = Hash(hash, "/");
    return Hash(hash, name);
}

bool Same(const char* kept, std::string_view bytes) {
    return bytes.empty() || std::memcmp(kept, bytes.data(), bytes.size()) == 0;
}

bool Holds(const Kept& kept, std::string_view parent, std::string_view name) {
    const char* at = gPool + kept.at;
    if (!Same(at, parent)) return false;
    at += parent.size();
    if (!parent.empty() && *at++ != '/') return false;
    return Same(at, name);
}

// The index slot of the path: its record's, or the free one where it would go.
uint16_t& Find(std::string_view parent, std::string_view name, uint64_t hash, std::size_t length) {
    std::size_t i = hash & (IndexSize - 1);
    while (gIndex[i] != 0) {
        const Kept& kept = gKept[gIndex[i] - 1];
        if (kept.hash == hash && kept.length == length && Holds(kept, parent, name)) break;
        i = (i + 1) & (IndexSize - 1);
    }
    return gIndex[i];
}

}  // namespace

void RememberDirStat(std::string_view parent, std::string_view name, const struct stat& st, bool listed) {
    std::size_t length;
    const uint64_t hash = PathHash(parent, name, length);
    if (length > UINT16_MAX) return;
    uint16_t* slot = &Find(parent, name, hash, length);
    if (*slot == 0) {
        if (gCount >= MostKept || gPoolUsed + length > PoolSize) {
            ForgetDirStats();
            slot = &Find(parent, name, hash, length);
        }
        char* to = gPool + gPoolUsed;
        if (!parent.empty()) {
            std::memcpy(to, parent.data(), parent.size());
            to[parent.size()] = '/';
        }
        if (!name.empty()) std::memcpy(to + length - name.size(), name.data(), name.size());
        gKept[gCount] = Kept{hash, static_cast<uint32_t>(gPoolUsed), static_cast<uint16_t>(length), false, 0, 0, 0, {}};
        gPoolUsed += length;
        *slot = static_cast<uint16_t>(++gCount);
    }
    Kept& kept = gKept[*slot - 1];
    kept.listed = kept.listed || listed;
    kept.mode = st.st_mode;
    kept.dev = st.st_dev;
    kept.ino = st.st_ino;
    kept.mtime = st.st_mtim;
}

bool RecallDirStat(std::string_view path, struct stat& st, bool* listed) {
    std::size_t length;
    const uint64_t hash = PathHash({}, path, length);
    const uint16_t slot = Find({}, path, hash, length);
    if (slot == 0) return false;
    const Kept& kept = gKept[slot - 1];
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
