// The order of the tree file: a stable bubble sort of the order array by the
// entries' paths, compared without regard to the case of a-z.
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

static uint8_t FoldCase(char c) {
    uint8_t b = static_cast<uint8_t>(c);
    return b >= 0x61 && b <= 0x7A ? static_cast<uint8_t>(b - 0x20) : b;
}

uint8_t PathGreater(const char* x, const char* y) {
    for (int i = 0; i < 255; ++i) {
        uint8_t a = FoldCase(x[i]);
        uint8_t b = FoldCase(y[i]);
        // The terminating zero is the smallest byte, so the longer path is the greater.
        if (a != b) return a > b ? 1 : 0;
        if (a == 0) return 0;
    }
    return 0;
}

void SortPaths(uint16_t n) {
    if (n <= 1) return;
    uint16_t last = n;
    do {
        uint16_t swaps = 0;
        uint16_t j = 1;
        do {
            const char* x = PathPool + PathStart(SortOrder[j]);
            const char* y = PathPool + PathStart(SortOrder[j + 1]);
            if (PathGreater(x, y)) {
                SwapOrder(j, static_cast<uint16_t>(j + 1));
                ++swaps;
            }
            ++j;
        } while (j < last);
        if (swaps == 0) break;
        --last;
    } while (last > 0);
}

void SortTree() {
    ResetOrder();
    SortPaths(EntryCount);
}
