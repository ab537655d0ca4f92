// SPDX-License-Identifier: MIT
// The table of directory stats (see dir_stats.h): open addressing over a fixed
// array of slots, the paths kept in one fixed pool of bytes; nothing allocated.
#include "platform/drive/dir_stats.h"

#include <cstdint>
#include <cstring>

namespace drive {
namespace {

constexpr std::size_t SlotCount = 8192;           // a power of two
constexpr std::size_t MostKept = SlotCount * 3 / 4;
constexpr std::size_t PoolSize = 256 * 1024;

struct Slot {
    uint64_t hash;
    uint32_t at;        // the path's bytes in gPool
    uint16_t length;
    uint32_t generation;   // the slot is in use when this is gGeneration
    bool listed;
    struct stat st;
};
Slot gSlots[SlotCount];
char gPool[PoolSize];
std::size_t gPoolUsed = 0;
std::size_t gKept = 0;
uint32_t gGeneration = 1;   // one more at each emptying: every slot is free again

bool Used(const Slot& slot) { return slot.generation == gGeneration; }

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

bool Holds(const Slot& slot, std::string_view parent, std::string_view name) {
    const char* kept = gPool + slot.at;
    if (!Same(kept, parent)) return false;
    kept += parent.size();
    if (!parent.empty() && *kept++ != '/') return false;
    return Same(kept, name);
}

// The slot of the path, or the free one where it would go.
Slot& Find(std::string_view parent, std::string_view name, uint64_t hash, std::size_t length) {
    std::size_t i = hash & (SlotCount - 1);
    while (Used(gSlots[i])) {
        const Slot& slot = gSlots[i];
        if (slot.hash == hash && slot.length == length && Holds(slot, parent, name)) break;
        i = (i + 1) & (SlotCount - 1);
    }
    return gSlots[i];
}

}  // namespace

void RememberDirStat(std::string_view parent, std::string_view name, const struct stat& st, bool listed) {
    std::size_t length;
    const uint64_t hash = PathHash(parent, name, length);
    if (length > UINT16_MAX) return;
    Slot* slot = &Find(parent, name, hash, length);
    if (!Used(*slot)) {
        if (gKept >= MostKept || gPoolUsed + length > PoolSize) {
            ForgetDirStats();
            slot = &Find(parent, name, hash, length);
        }
        char* to = gPool + gPoolUsed;
        if (!parent.empty()) {
            std::memcpy(to, parent.data(), parent.size());
            to[parent.size()] = '/';
        }
        if (!name.empty()) std::memcpy(to + length - name.size(), name.data(), name.size());
        *slot = Slot{hash, static_cast<uint32_t>(gPoolUsed), static_cast<uint16_t>(length), gGeneration, false, {}};
        gPoolUsed += length;
        ++gKept;
    }
    slot->listed = slot->listed || listed;
    slot->st = st;
}

bool RecallDirStat(std::string_view path, struct stat& st, bool* listed) {
    std::size_t length;
    const uint64_t hash = PathHash({}, path, length);
    const Slot& slot = Find({}, path, hash, length);
    if (!Used(slot)) return false;
    st = slot.st;
    if (listed != nullptr) *listed = slot.listed;
    return true;
}

void ForgetDirStats() {
    if (gKept == 0) return;
    ++gGeneration;
    gPoolUsed = 0;
    gKept = 0;
}

}  // namespace drive
