// SPDX-License-Identifier: MIT
// Copies between a call's buffer in the PC's memory and host memory: a run
// inside one segment and runs that wrap at the segment's end or at 1 MiB.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/machine/call_buffers.h"
#include "platform/machine/machine.h"

namespace {

struct Place {
    const char* what;
    uint16_t seg, off;
};

// Places whose 8-byte runs lie in one piece, wrap in the segment, or wrap at 1 MiB.
const Place Places[] = {
    {"inside a segment", 0x1234, 0x0010},
    {"ending at the segment's last byte", 0x2000, 0xFFF8},
    {"wrapping at the segment's end", 0x2000, 0xFFFC},
    {"ending at the last byte of 1 MiB", 0xFFFF, 0x0008},
    {"wrapping at 1 MiB", 0xFFFF, 0x000C},
    {"wrapping at 1 MiB and at the segment's end", 0xFFFF, 0xFFFE},
};

constexpr char Bytes[] = "ABCDEFGH";
constexpr std::size_t Count = 8;

// Each byte where the 8086 puts it: the offset wraps in its segment, the address at 1 MiB.
void ExpectBytesAt(const Place& place, const char* expected) {
    for (std::size_t i = 0; i < Count; ++i) {
        EXPECT_EQ(*PcMemory(place.seg, static_cast<uint16_t>(place.off + i)), static_cast<uint8_t>(expected[i]))
            << place.what << ", byte " << i;
    }
}

TEST(CallBuffers, PutAndGetCopyEveryByteWhereTheSegmentAndTheMegabyteWrap) {
    for (const Place& place : Places) {
        headless::Boot();
        PutBytes(nullptr, place.seg, place.off, Bytes, Count);
        ExpectBytesAt(place, Bytes);
        char back[Count] = {};
        GetBytes(nullptr, place.seg, place.off, back, Count);
        EXPECT_EQ(std::string(back, Count), std::string(Bytes, Count)) << place.what;
        // Nothing around the run is touched.
        EXPECT_EQ(*PcMemory(place.seg, static_cast<uint16_t>(place.off - 1)), 0) << place.what;
        EXPECT_EQ(*PcMemory(place.seg, static_cast<uint16_t>(place.off + Count)), 0) << place.what;
    }
}

TEST(CallBuffers, GetStringStopsAtItsTerminatorOrFailsAtItsLimit) {
    struct Case {
        const char* what;
        std::size_t terminatorAt;   // Count: none in the run
        std::size_t limit;
        bool found;
        std::string text;
    };
    const Case cases[] = {
        {"terminator within the limit", 5, 8, true, "ABCDE"},
        {"empty string", 0, 8, true, ""},
        {"terminator as the limit's last byte", 7, 8, true, "ABCDEFG"},
        {"no terminator within the limit", 6, 6, false, "ABCDEF"},
    };
    for (const Place& place : Places) {
        for (const Case& c : cases) {
            headless::Boot();
            char run[Count + 1];
            std::copy(Bytes, Bytes + Count, run);
            run[c.terminatorAt] = 0;
            PutBytes(nullptr, place.seg, place.off, run, Count);
            std::string text = "left over";
            EXPECT_EQ(GetString(nullptr, c.limit, place.seg, place.off, text), c.found) << place.what << ", " << c.what;
            EXPECT_EQ(text, c.text) << place.what << ", " << c.what;
            // A host buffer reads the same.
            std::string fromHost = "left over";
            EXPECT_EQ(GetString(run, c.limit, 0, 0, fromHost), c.found) << c.what;
            EXPECT_EQ(fromHost, c.text) << c.what;
        }
    }
}

}  // namespace
