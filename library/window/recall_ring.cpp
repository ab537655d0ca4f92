// SPDX-License-Identifier: MIT
// The recall ring: lines stored one after another, each with its terminating 0,
// in a 256-byte ring; RingHead is where the next line goes, RingUsed how many bytes
// before it belong to whole lines. RecallAge is the line the next Ctrl-B brings
// back, 0 being the newest.
#include "library/window/recall_ring.h"

#include "library/window/window.h"

namespace {

uint8_t Ring[256];
uint8_t RingHead;
uint16_t RingUsed;
uint16_t RecallAge;

// Copies the line `age` steps back from the newest into out, at most max
// characters and zero-terminated; false when the ring holds no such line.
bool FetchLine(uint16_t age, char* out, uint8_t max) {
    uint8_t end = RingHead;
    uint16_t left = RingUsed;
    for (uint16_t i = 0;; ++i) {
        if (left == 0) return false;
        const uint8_t term = static_cast<uint8_t>(end - 1);
        --left;
        uint8_t start = term;
        while (left > 0 && Ring[static_cast<uint8_t>(start - 1)] != 0) {
            --start;
            --left;
        }
        if (i == age) {
            uint8_t n = 0;
            for (uint8_t p = start; p != term && n < max; ++p) out[n++] = static_cast<char>(Ring[p]);
            out[n] = 0;
            return true;
        }
        end = start;
    }
}

}  // namespace

void ClearRecallRing() {
    for (uint8_t& b : Ring) b = 0;
    RingHead = 0;
    RingUsed = 0;
    RecallAge = 0;
}

void RememberLine(const char* text, uint8_t len) {
    const uint16_t size = static_cast<uint16_t>(len + 1);
    while (256 - RingUsed < size) {   // drop the oldest line whole
        uint8_t p = static_cast<uint8_t>(RingHead - RingUsed);
        while (Ring[p] != 0) {
            ++p;
            --RingUsed;
        }
        --RingUsed;
    }
    for (uint8_t i = 0; i < len; ++i) Ring[RingHead++] = static_cast<uint8_t>(text[i]);
    Ring[RingHead++] = 0;
    RingUsed = static_cast<uint16_t>(RingUsed + size);
    RecallAge = 0;
}

void RecallLine(char* out, uint8_t max) {
    if (!FetchLine(RecallAge, out, max)) {
        RecallAge = 0;
        if (!FetchLine(0, out, max)) out[0] = 0;
    }
    ++RecallAge;
}
