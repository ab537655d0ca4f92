// The I/O ports: adapter status, border colour, timer channel 2 and the speaker gate.
#include <gtest/gtest.h>

#include "tests/platform/core_calls.h"

using namespace headless;

namespace {

TEST(CorePorts, StatusPortAlwaysShowsRetrace) {
    Boot();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PortIn(StatusPort) & 0x08, 0x08);
    EXPECT_EQ(PortReads(StatusPort), 4);
    // Bit 0 flips at every read, so a wait for either edge also ends.
    EXPECT_NE(PortLog()[0].value & 0x01, PortLog()[1].value & 0x01);
}

TEST(CorePorts, EveryAccessIsLogged) {
    Boot();
    PortOut(ColorSelectPort, 0x04);
    uint8_t gate = PortIn(SpeakerPort);
    ASSERT_EQ(PortLog().size(), 2u);
    EXPECT_EQ(PortLog()[0].port, ColorSelectPort);
    EXPECT_EQ(PortLog()[0].value, 0x04);
    EXPECT_TRUE(PortLog()[0].write);
    EXPECT_EQ(PortLog()[1].port, SpeakerPort);
    EXPECT_EQ(PortLog()[1].value, gate);
    EXPECT_FALSE(PortLog()[1].write);
    EXPECT_EQ(TheMachine.borderColour, 0x04);
    ClearPortLog();
    EXPECT_TRUE(PortLog().empty());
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

TEST(CorePorts, ReadHookSeesEveryRead) {
    Boot();
    std::vector<uint16_t> seen;
    OnPortRead([&](uint16_t port) { seen.push_back(port); });
    PortIn(StatusPort);
    PortOut(SpeakerPort, 0);
    PortIn(SpeakerPort);
    EXPECT_EQ(seen, (std::vector<uint16_t>{StatusPort, SpeakerPort}));
    OnPortRead(nullptr);
}

}  // namespace
