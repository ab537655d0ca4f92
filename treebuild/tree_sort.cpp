// SPDX-License-Identifier: MIT
// The order of the tree file: a stable bubble sort of the order array by the
// entries' paths, compared without regard to the case of a-z.
#include <algorithm>
#include <cstring>

#include "library/screen/screen.h"
#include "treebuild/treebuild.h"

uint16_t SortOrder[MaxEntries + 1];

void ResetOrder() {
    for (uint16_t p = 0; p <= MaxEntries; ++p) SortOrder[p] = p;
}

void SwapOrder(uint16_t a, uint16_t b) {
    uint16_t kept = SortOrder[a];
    SortOrder[a] = SortOrder[b];
    SortOrder[b] = kept;
}

uint8_t PathGreater(const char* x, const char* y) {
    for (int i = 0; i < 255; ++i) {
        uint8_t a = UpperAscii(static_cast<uint8_t>(x[i]));
        uint8_t b = UpperAscii(static_cast<uint8_t>(y[i]));
        // The terminating zero is the smallest byte, so the longer path is the greater.
        if (a != b) return a > b ? 1 : 0;
        if (a == 0) return 0;
    }
    return 0;
}

// The keys of one sort, prepared once so that a comparison is a few word compares:
// each entry's path with a-z folded to A-Z (at its own place in a copy of the pool)
// and how many of its bytes PathGreater would look at (the path and its zero, at
// most 255). The first KeyFrom bytes are the same in every key (the drive, and
// often more), so a key's head is its next 8 bytes as one big-endian number, zero
// after its end. The copy has 8 bytes to spare, so that a word can be read anywhere.
static uint8_t FoldedPool[PoolLimit + 1 + 8];
static uint16_t KeyStart[MaxEntries + 1];
static uint16_t KeyLength[MaxEntries + 1];
static std::size_t KeyFrom;
// The positions 1..n by their keys' heads, sorted by PlaceKeys.
struct Ranked {
    uint64_t head;
    uint16_t position;
};
static Ranked ByKey[MaxEntries];

static uint64_t BigEndianWord(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return __builtin_bswap64(word);
}

// The word of a key's bytes from `at` on, cut to the `length` bytes that count.
static uint64_t KeyWord(const uint8_t* key, std::size_t at, std::size_t length) {
    const uint64_t word = BigEndianWord(key + at);
    return length - at >= 8 ? word : word & ~(~uint64_t{0} >> (8 * (length - at)));
}

static void FoldKey(uint16_t entry) {
    const uint16_t start = PathStart(entry);
    const std::size_t room = start <= PoolLimit ? PoolLimit + 1u - start : 0;
    const std::size_t path = strnlen(PathPool + start, std::min<std::size_t>(room, 255));
    const std::size_t length = std::min<std::size_t>(path + 1, 255);
    const std::size_t copied = std::min(length, room);
    for (std::size_t i = 0; i < copied; ++i) {
        FoldedPool[start + i] = UpperAscii(static_cast<uint8_t>(PathPool[start + i]));
    }
    KeyStart[entry] = start;
    KeyLength[entry] = static_cast<uint16_t>(copied);
}

// The keys of the entries at positions 1..n: folded, their common start, their heads.
static void PrepareKeys(uint16_t n) {
    for (uint16_t p = 1; p <= n; ++p) FoldKey(SortOrder[p]);
    const uint16_t first = SortOrder[1];
    const uint8_t* model = FoldedPool + KeyStart[first];
    std::size_t common = KeyLength[first];
    for (uint16_t p = 2; p <= n && common > 0; ++p) {
        const uint16_t entry = SortOrder[p];
        const uint8_t* key = FoldedPool + KeyStart[entry];
        common = std::min<std::size_t>(common, KeyLength[entry]);
        std::size_t same = 0;
        while (same < common && key[same] == model[same]) ++same;
        common = same;
    }
    // At least the last byte of the shortest key is left to the heads.
    KeyFrom = common > 0 ? common - 1 : 0;
    for (uint16_t p = 1; p <= n; ++p) {
        const uint16_t entry = SortOrder[p];
        ByKey[p - 1] = Ranked{KeyWord(FoldedPool + KeyStart[entry], KeyFrom, KeyLength[entry]), p};
    }
}

// PathGreater's order of two entries' paths whose heads are equal: below 0, 0 or
// above 0 as x's path comes before, with or after y's.
static int TailOrder(uint16_t x, uint16_t y) {
    const std::size_t n = std::min(KeyLength[x], KeyLength[y]);
    const uint8_t* a = FoldedPool + KeyStart[x];
    const uint8_t* b = FoldedPool + KeyStart[y];
    for (std::size_t i = KeyFrom + 8; i < n; i += 8) {
        const uint64_t wa = KeyWord(a, i, n);
        const uint64_t wb = KeyWord(b, i, n);
        if (wa != wb) return wa > wb ? 1 : -1;
    }
    return 0;
}

// Each position's place in the sorted order, ties kept in the order the positions
// come (every stored path ends with its zero inside the pool, so the keys are totally
// ordered): PathGreater(x, y) of an earlier x exactly when x's place is greater. A
// stable bubble sort never swaps equal keys, so comparing places instead of keys
// gives the same swaps, and no two places are equal.
static uint16_t EntryAtPlace[MaxEntries];
int16_t SortPlace[MaxEntries + 1];

static void PlaceKeys(uint16_t n) {
    std::sort(ByKey, ByKey + n, [](const Ranked& x, const Ranked& y) {
        if (x.head != y.head) return x.head < y.head;
        const int order = TailOrder(SortOrder[x.position], SortOrder[y.position]);
        return order != 0 ? order < 0 : x.position < y.position;
    });
    for (uint16_t place = 0; place < n; ++place) {
        const uint16_t p = ByKey[place].position;
        SortPlace[p] = static_cast<int16_t>(place);
        EntryAtPlace[place] = SortOrder[p];
    }
}

// Eight places side by side; the compiler makes one vector register of them.
typedef int16_t Lanes __attribute__((vector_size(16)));

static Lanes Load(const int16_t* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

static Lanes Larger(Lanes a, Lanes b) { return a > b ? a : b; }

// A pass carries the largest place so far along and leaves the smaller of it and the
// next place behind at each step, which is what swapping the two when the carried
// one is the greater does. So position j ends with min(max of places 1..j, place
// j + 1), and the step swaps exactly when that maximum is the greater: eight steps
// at a time are a running maximum over eight lanes, shifted in from the left (the
// places are at least 0, so a shifted-in 0 changes nothing), then one minimum. The
// largest place before the next eight takes one maximum more, so one eight need
// not wait for the running maximum of the eight before it.
uint16_t BubblePass(uint16_t last) {
    const Lanes zero = {};
    Lanes carried = zero;      // the largest place before the eight, in every lane
    Lanes swapped = zero;      // each lane: minus the swaps made in it
    int16_t* at = SortPlace + 1;
    int16_t* const end = SortPlace + last;
    for (; end - at >= 8; at += 8) {   // eight steps read the places up to at + 8
        Lanes most = Load(at);
        most = Larger(most, __builtin_shufflevector(zero, most, 7, 8, 9, 10, 11, 12, 13, 14));
        most = Larger(most, __builtin_shufflevector(zero, most, 6, 7, 8, 9, 10, 11, 12, 13));
        most = Larger(most, __builtin_shufflevector(zero, most, 4, 5, 6, 7, 8, 9, 10, 11));
        const Lanes top = __builtin_shufflevector(most, most, 7, 7, 7, 7, 7, 7, 7, 7);
        most = Larger(most, carried);
        const Lanes next = Load(at + 1);
        const Lanes left = most > next ? next : most;
        swapped += most > next;   // true is -1 in each lane
        std::memcpy(at, &left, sizeof left);
        carried = Larger(carried, top);
    }
    int swaps = 0;
    for (int lane = 0; lane < 8; ++lane) swaps -= swapped[lane];
    // The steps left over, one at a time.
    int16_t held = std::max(carried[0], *at);
    for (; at < end; ++at) {
        const int16_t next = at[1];
        const bool swap = held > next;
        *at = swap ? next : held;
        held = swap ? held : next;
        swaps += swap;
    }
    *end = held;
    return static_cast<uint16_t>(swaps);
}

void SortPaths(uint16_t n) {
    if (n <= 1) return;
    PrepareKeys(n);
    PlaceKeys(n);
    // Passes over 1..last, each one position shorter, until one makes no swap.
    for (uint16_t last = n; last > 0; --last) {
        if (BubblePass(last) == 0) break;
    }
    for (uint16_t p = 1; p <= n; ++p) SortOrder[p] = EntryAtPlace[SortPlace[p]];
}

void SortTree() {
    ResetOrder();
    SortPaths(EntryCount);
}
