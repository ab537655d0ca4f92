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

// The keys of one sort, prepared once per entry so that a comparison is a few word
// compares: the entry's path with a-z folded to A-Z (at its own place in a copy of
// the pool), how many of its bytes PathGreater would look at (the path and its zero,
// at most 255), and its first 8 of them as one big-endian number, zero after its end.
static uint8_t FoldedPool[PoolLimit + 1];
static uint16_t KeyStart[MaxEntries + 1];
static uint16_t KeyLength[MaxEntries + 1];
static uint64_t KeyHead[MaxEntries + 1];

static void PrepareKey(uint16_t entry) {
    const uint16_t start = PathStart(entry);
    const std::size_t room = start <= PoolLimit ? PoolLimit + 1u - start : 0;
    const std::size_t path = strnlen(PathPool + start, std::min<std::size_t>(room, 255));
    const std::size_t length = std::min<std::size_t>(path + 1, 255);
    const std::size_t copied = std::min(length, room);
    uint64_t head = 0;
    for (std::size_t i = 0; i < copied; ++i) {
        FoldedPool[start + i] = UpperAscii(static_cast<uint8_t>(PathPool[start + i]));
        if (i < 8) head |= static_cast<uint64_t>(FoldedPool[start + i]) << (56 - 8 * i);
    }
    KeyStart[entry] = start;
    KeyLength[entry] = static_cast<uint16_t>(copied);
    KeyHead[entry] = head;
}

// PathGreater of the two entries' paths, from their prepared keys.
static bool KeyGreater(uint16_t x, uint16_t y) {
    if (KeyHead[x] != KeyHead[y]) return KeyHead[x] > KeyHead[y];
    const uint16_t n = std::min(KeyLength[x], KeyLength[y]);
    if (n <= 8) return false;
    return std::memcmp(FoldedPool + KeyStart[x] + 8, FoldedPool + KeyStart[y] + 8, n - 8u) > 0;
}

// Each position's place in the sorted order, ties kept in the order the positions
// come (every stored path ends with its zero inside the pool, so the keys are totally
// ordered): KeyGreater(x, y) of an earlier x exactly when x's place is greater. A
// stable bubble sort never swaps equal keys, so comparing places instead of keys
// gives the same swaps, and no two places are equal.
static uint16_t ByKey[MaxEntries];
static uint16_t EntryAtPlace[MaxEntries];
int16_t SortPlace[MaxEntries + 1];

static void PlaceKeys(uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) ByKey[i] = static_cast<uint16_t>(i + 1);
    std::sort(ByKey, ByKey + n, [](uint16_t x, uint16_t y) {
        if (KeyGreater(SortOrder[y], SortOrder[x])) return true;
        return !KeyGreater(SortOrder[x], SortOrder[y]) && x < y;
    });
    for (uint16_t place = 0; place < n; ++place) {
        const uint16_t p = ByKey[place];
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
// places are at least 0, so a shifted-in 0 changes nothing), then one minimum.
uint16_t BubblePass(uint16_t last) {
    const Lanes zero = {};
    Lanes carried = zero;      // the largest place before the eight, in every lane
    Lanes swapped = zero;      // each lane: minus the swaps made in it
    uint16_t j = 1;
    for (; j + 8 <= last; j += 8) {   // steps j to j + 7 read places up to j + 8
        Lanes most = Load(SortPlace + j);
        most = Larger(most, __builtin_shufflevector(zero, most, 7, 8, 9, 10, 11, 12, 13, 14));
        most = Larger(most, __builtin_shufflevector(zero, most, 6, 7, 8, 9, 10, 11, 12, 13));
        most = Larger(most, __builtin_shufflevector(zero, most, 4, 5, 6, 7, 8, 9, 10, 11));
        most = Larger(most, carried);
        const Lanes next = Load(SortPlace + j + 1);
        const Lanes left = most > next ? next : most;
        swapped += most > next;   // true is -1 in each lane
        std::memcpy(SortPlace + j, &left, sizeof left);
        carried = __builtin_shufflevector(most, most, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    int swaps = 0;
    for (int lane = 0; lane < 8; ++lane) swaps -= swapped[lane];
    // The steps left over, one at a time.
    int16_t held = std::max(carried[0], SortPlace[j]);
    for (; j < last; ++j) {
        const int16_t next = SortPlace[j + 1];
        const bool swap = held > next;
        SortPlace[j] = swap ? next : held;
        held = swap ? held : next;
        swaps += swap;
    }
    SortPlace[last] = held;
    return static_cast<uint16_t>(swaps);
}

void SortPaths(uint16_t n) {
    if (n <= 1) return;
    for (uint16_t p = 1; p <= n; ++p) PrepareKey(SortOrder[p]);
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
