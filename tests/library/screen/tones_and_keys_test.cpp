// SPDX-License-Identifier: MIT
// Speaker tones and the error signal, the two key reads and the window switches.
#include <vector>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;
using namespace headless::keys;

// Checks the speaker, keyboard and switch calls by what they leave on the headless machine. Tones
// are read back from the port log, which this helper cuts down to the timer's two ports, and from
// the tone log of divisors. Keys are queued before a read, and the read goes through Run, which
// reports Starved when the queue is empty. Start clears both logs, so they hold what the test
// itself caused.
std::vector<headless::PortEvent> TimerWrites() {
    std::vector<headless::PortEvent> writes;
    for (const headless::PortEvent& e : headless::PortLog()) {
        if (e.write && (e.port == 0x42 || e.port == 0x43)) writes.push_back(e);
    }
    return writes;
}

TEST(Tones, BeepSoundsItsThreeTonesTimesTimes) {
    struct Case {
        uint8_t times;
        size_t tones;
    };
    // A count of 0 still sounds one round of three tones, the same as 1.
    for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{3, 9}}) {
        SCOPED_TRACE(int{c.times});
        Start();
        Beep(c.times);
        const std::vector<uint16_t>& tones = headless::ToneLog();
        ASSERT_EQ(tones.size(), c.tones);
        for (size_t i = 0; i < tones.size(); i += 3) {
            // The values are timer divisors, not frequencies: 1,193,182 / 155 cut to a whole
            // number is 7697. They rise, so the pitch falls from tone to tone.
            EXPECT_EQ(tones[i], 7697);
            EXPECT_EQ(tones[i + 1], 9943);
            EXPECT_EQ(tones[i + 2], 11931);
        }
        EXPECT_EQ(PortIn(0x61) & 0x03, 0);  // every tone ends with the speaker off
    }
}

TEST(Tones, SetToneFreqProgramsChannelTwo) {
    struct Case {
        uint16_t hz, divisor;
    };
    // Below 19 Hz the divisor would not fit in 16 bits: those are taken as 19 Hz.
    for (const Case& c : {Case{155, 7697}, Case{100, 11931}, Case{19, 62799}, Case{18, 62799}, Case{0, 62799}}) {
        SCOPED_TRACE(c.hz);
        Start();
        SetToneFreq(c.hz);
        const std::vector<headless::PortEvent> writes = TimerWrites();
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[0].port, 0x43);
        // B6h selects channel 2, square wave, low byte then high byte. It has to come before the
        // two data writes, which for 19 Hz are 4Fh and F5h (62799 = F54Fh).
        EXPECT_EQ(writes[0].value, 0xB6);
        EXPECT_EQ(writes[1].port, 0x42);
        EXPECT_EQ(writes[1].value, LowByte(c.divisor));
        EXPECT_EQ(writes[2].port, 0x42);
        EXPECT_EQ(writes[2].value, HighByte(c.divisor));
    }
}

TEST(Tones, SpeakerSwitchTouchesOnlyItsTwoBits) {
    Start();
    // A4h has the two speaker bits clear and a mix of others set, so a call that overwrote the
    // port instead of changing bits 0 and 1 would show.
    PortOut(0x61, 0xA4);
    SpeakerOn();
    EXPECT_EQ(PortIn(0x61), 0xA7);
    SpeakerOff();
    EXPECT_EQ(PortIn(0x61), 0xA4);
    headless::ClearToneLog();
    // A length of 0 still programs the divisor and leaves the speaker off.
    Tone(440, 0);
    EXPECT_EQ(headless::ToneLog(), std::vector<uint16_t>{2711});
    EXPECT_EQ(PortIn(0x61), 0xA4);
}

TEST(Keys, BothKeyReadsGiveTheSystemKeyCodes) {
    struct Case {
        headless::Key key;
        uint8_t code;
    };
    const Case cases[] = {
        {Esc, 0x1B}, {Up, 0xC8}, {Alt1, 0x80}, {F1, 0xBB}, {F10, 0xC4}, {CtrlEnd, 0xF5}, {AltA, 0x9E},
        {headless::Char('a'), 'a'}, {Enter, 0x0D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan " << int{c.key.scan});
        Start();
        // The key is queued twice because both reads take one out.
        headless::PushKeys({c.key, c.key});
        uint8_t waited = 0, read = 0;
        ASSERT_EQ(headless::Run([&] { waited = WaitKey(); }).how, headless::Outcome::Returned);
        ASSERT_EQ(headless::Run([&] { read = ReadKeyDos(); }).how, headless::Outcome::Returned);
        EXPECT_EQ(waited, c.code);
        EXPECT_EQ(read, c.code);
    }
}

TEST(Keys, WaitKeySkipsTheNulKeyWhichTheDosReadGivesAsZero) {
    Start();
    headless::PushKeys({Ctrl2, headless::Char('q'), Ctrl2});
    // FFh is a value the read must replace, so the 0 below is known to come from the key.
    uint8_t waited = 0, read = 0xFF;
    ASSERT_EQ(headless::Run([&] { waited = WaitKey(); }).how, headless::Outcome::Returned);
    ASSERT_EQ(headless::Run([&] { read = ReadKeyDos(); }).how, headless::Outcome::Returned);
    EXPECT_EQ(waited, 'q');
    EXPECT_EQ(read, 0);
    // Both Ctrl2 keys are used up by now, one skipped and one read, so this wait finds nothing.
    EXPECT_EQ(headless::Run([] { WaitKey(); }).how, headless::Outcome::Starved);
}

TEST(Switches, SettersFlipTheirFlags) {
    Start();
    EXPECT_EQ(ShadowFlag, 1);
    EXPECT_EQ(FrameFlag, 1);
    ShadowOff();
    FrameOff();
    EXPECT_EQ(ShadowFlag, 0);
    EXPECT_EQ(FrameFlag, 0);
    ShadowOn();
    FrameOn();
    EXPECT_EQ(ShadowFlag, 1);
    EXPECT_EQ(FrameFlag, 1);
}

}  // namespace
