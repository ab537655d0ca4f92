// SPDX-License-Identifier: MIT
// A boot: the memory that a machine before it left behind is cleared.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

using namespace headless;

namespace {

TEST(CoreStart, ABootClearsWhatTheMachineBeforeLeftInMemory) {
    Boot();
    *PcMemory(0x2000, 0x0010) = 0xAA;
    *PcMemory(0x9FFF, 0x000F) = 0x55;
    *PcMemory(0xB800, 0x0F9E) = 'x';
    *PcMemory(0xB000, 0x0001) = 0x70;
    Boot();
    EXPECT_EQ(*PcMemory(0x2000, 0x0010), 0);
    EXPECT_EQ(*PcMemory(0x9FFF, 0x000F), 0);
    EXPECT_EQ(*PcMemory(0xB800, 0x0F9E), 0x20);
    EXPECT_EQ(*PcMemory(0xB000, 0x0001), 0x07);
}

}  // namespace
