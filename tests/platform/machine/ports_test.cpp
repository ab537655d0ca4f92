// SPDX-License-Identifier: MIT
// The I/O ports: adapter status, border colour, timer channel 2 and the speaker gate.
#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

TEST(CorePorts, StatusPortAlwaysShowsRetrace) {
    Boot();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PortIn(StatusPort) & 0x08, 0x08);
    EXPECT_EQ(PortReads(StatusPort), 4);
    // Bit 0 flips at every read, so a wait for either edge also ends.
    EXPECT_NE(PortLog()[0].value & 0x01, PortLog()[1].value & 0x01);
}

TEST(CorePorts, SpeakerOnSoundsTimerDivisor) {
    Boot();
    PortOut(SpeakerPort, 0x40);
    auto setDivisor = [](uint16_t divisor) {
        PortOut(TimerControlPort, 0xB6);
        PortOut(TimerDataPort, LowByte(divisor));
        PortOut(TimerDataPort, HighByte(divisor));
    };
    auto speaker = [](bool on) {
        uint8_t gate = PortIn(SpeakerPort);
        PortOut(SpeakerPort, on ? (gate | 0x03) : (gate & 0xFC));
    };
    setDivisor(7697);
    EXPECT_EQ(TheMachine.timerDivisor, 7697);
    speaker(true);
    speaker(true);  // already on: no new tone
    speaker(false);
    setDivisor(9943);
    speaker(true);
    speaker(false);
    EXPECT_EQ(ToneLog(), (std::vector<uint16_t>{7697, 9943}));
    EXPECT_EQ(PortIn(SpeakerPort), 0x40);  // the other bits stay as written

    PortOut(SpeakerPort, 0x01);  // one bit alone sounds nothing
    EXPECT_EQ(ToneLog().size(), 2u);
    ClearToneLog();
    EXPECT_TRUE(ToneLog().empty());
}

}  // namespace
