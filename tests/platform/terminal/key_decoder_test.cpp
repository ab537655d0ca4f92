// SPDX-License-Identifier: MIT
// Terminal input bytes decoded into the PC's keys, by families of terminals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

using terminal::KeyDecoder;
using terminal::PcKey;

namespace {

// Each key is its character, then its scan code. Both halves count: Enter and Ctrl-Enter share
// scan code 0x1C and differ only in the character.
constexpr PcKey Esc{0x1B, 0x01}, Enter{0x0D, 0x1C}, CtrlEnter{0x0A, 0x1C}, Backspace{0x08, 0x0E}, Tab{0x09, 0x0F};
// With character 0 the scan code alone names the key, as for the function and cursor keys below.
constexpr PcKey ShiftTab{0, 0x0F}, Ctrl2{0, 0x03};
constexpr PcKey F1{0, 0x3B}, F2{0, 0x3C}, F3{0, 0x3D}, F4{0, 0x3E}, F5{0, 0x3F}, F6{0, 0x40};
constexpr PcKey F7{0, 0x41}, F8{0, 0x42}, F9{0, 0x43}, F10{0, 0x44};
constexpr PcKey Home{0, 0x47}, Up{0, 0x48}, PgUp{0, 0x49}, Left{0, 0x4B}, Right{0, 0x4D};
constexpr PcKey End{0, 0x4F}, Down{0, 0x50}, PgDn{0, 0x51}, Ins{0, 0x52}, Del{0, 0x53};
// With Ctrl these keys have scan codes of their own: Left is 0x4B, Ctrl-Left 0x73.
constexpr PcKey CtrlLeft{0, 0x73}, CtrlRight{0, 0x74}, CtrlEnd{0, 0x75};
// An Alt-letter keeps the letter's scan code and loses its character: a is 61:1E, Alt-A 00:1E and
// Ctrl-A 01:1E.
constexpr PcKey AltA{0, 0x1E}, AltG{0, 0x22}, AltH{0, 0x23}, AltT{0, 0x14}, AltO{0, 0x18}, AltP{0, 0x19};
constexpr PcKey Alt1{0, 0x78}, Alt2{0, 0x79}, Alt5{0, 0x7C}, Alt9{0, 0x80}, Alt0{0, 0x81};
constexpr PcKey CtrlA{0x01, 0x1E}, CtrlB{0x02, 0x30}, CtrlC{0x03, 0x2E}, CtrlX{0x18, 0x2D}, CtrlZ{0x1A, 0x2C};

// The scan code is passed in by hand, so the expected keys do not depend on any table of the
// decoder. The cast keeps '\x82' as 0x82 where char is signed.
PcKey Ch(char c, uint8_t scan) { return {static_cast<uint8_t>(c), scan}; }

std::string Printable(const std::string& bytes) {
    std::string out;
    // Read as unsigned, a byte such as 0x9B prints as \x9b; a negative char would be widened to
    // ffffff9b and cut short by the buffer.
    for (unsigned char b : bytes) {
        if (b == 0x1B) out += "\\e";
        else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else out += static_cast<char>(b);
    }
    return out;
}

// The tests compare keys through this text, so that a failure shows them readably: Up then a gives
// "00:48 61:1E ". An empty list becomes "(none)", which no real key can produce.
std::string Describe(const std::vector<PcKey>& keys) {
    std::string out;
    for (const PcKey& k : keys) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X:%02X ", k.ch, k.scan);
        out += text;
    }
    return out.empty() ? "(none)" : out;
}

// One row of the table. With the defaults, every key must be out before the final wait, and the
// reads follow each other too closely for a lone Esc to time out between them.
struct Case {
    const char* what;
    std::vector<std::string> reads;   // each one read() of the terminal, 1 ms apart
    std::vector<PcKey> keys;          // every key, in order
    size_t afterPause = 0;            // how many of the last keys come only after the Esc wait
    bool pauseBetweenReads = false;   // the reads come 100 ms apart
};

// Some literals are split, as in "\x1b" "a", because a hex escape takes every hex digit after it:
// "\x1ba" would be one escape, not Esc and a. NUL needs std::string(1, '\0'), as "\0" would make
// an empty string. In the 8-bit Meta rows the key is the byte less 0x80: E8 gives 68, which is h.
// Such a byte can also begin a UTF-8 character, so as the last one it comes out only after the
// wait, while a following x settles it at once.
const Case cases[] = {
    // xterm, normal and application cursor modes
    {"xterm arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {Up, Down, Right, Left}},
    {"xterm application arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {Up, Down, Right, Left}},
    {"xterm Home End", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {Home, End, Home, End}},
    {"xterm F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {F1, F2, F3, F4}},
    {"xterm F5-F10", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, {F5, F6, F7, F8, F9, F10}},
    {"xterm editing keys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {Ins, Del, PgUp, PgDn}},
    {"xterm Ctrl-Left Ctrl-Right Ctrl-End", {"\x1b[1;5D\x1b[1;5C\x1b[1;5F"}, {CtrlLeft, CtrlRight, CtrlEnd}},
    // VT220 and tmux/screen
    {"VT220 Home End", {"\x1b[1~\x1b[4~"}, {Home, End}},
    {"tmux Ctrl-End as VT220 with modifier", {"\x1b[4;5~"}, {CtrlEnd}},
    {"old xterm Ctrl-arrows", {"\x1b[5D\x1b[5C"}, {CtrlLeft, CtrlRight}},
    // rxvt
    {"rxvt F1-F4", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, {F1, F2, F3, F4}},
    {"rxvt Home End", {"\x1b[7~\x1b[8~"}, {Home, End}},
    {"rxvt Ctrl-arrows Ctrl-End", {"\x1bOd\x1bOc\x1b[8^"}, {CtrlLeft, CtrlRight, CtrlEnd}},
    // Linux console
    {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {F1, F2, F3, F4, F5}},
    {"Linux console and tmux editing keys", {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {Home, End, Ins, Del, PgUp, PgDn}},
    // single bytes
    {"Enter Tab Backspace", {"\r\t\x7f\b"}, {Enter, Tab, Backspace, Backspace}},
    {"line feed is Ctrl-Enter", {"\n"}, {CtrlEnter}},
    {"printable keys with scan codes", {"aZ1 ~"}, {Ch('a', 0x1E), Ch('Z', 0x2C), Ch('1', 0x02), Ch(' ', 0x39), Ch('~', 0x29)}},
    {"Ctrl-letters", {"\x01\x02\x03\x18\x1a"}, {CtrlA, CtrlB, CtrlC, CtrlX, CtrlZ}},
    {"Ctrl-2", {std::string(1, '\0')}, {Ctrl2}},
    {"Shift-Tab and keypad Enter", {"\x1b[Z\x1bOM"}, {ShiftTab, Enter}},
    // Alt with letters and digits
    {"Alt-letters", {"\x1b" "a\x1bg\x1bh\x1bt"}, {AltA, AltG, AltH, AltT}},
    {"Alt with capitals", {"\x1b" "A\x1bG"}, {AltA, AltG}},
    {"Alt-digits", {"\x1b" "1\x1b" "2\x1b" "5\x1b" "9\x1b" "0"}, {Alt1, Alt2, Alt5, Alt9, Alt0}},
    {"Esc and a key without an Alt form", {"\x1b;"}, {Esc, Ch(';', 0x27)}},
    // a lone Esc against Alt
    {"lone Esc after the wait", {"\x1b"}, {Esc}, 1},
    {"Esc then a letter after a pause is no Alt", {"\x1b", "a"}, {Esc, Ch('a', 0x1E)}, 0, true},
    {"Esc Esc", {"\x1b\x1b"}, {Esc, Esc}, 1},
    {"Esc then an arrow", {"\x1b\x1b[A"}, {Esc, Up}},
    {"Alt-O waits, as it could begin a sequence", {"\x1bO"}, {AltO}, 1},
    {"Alt-P waits, as it could begin a string", {"\x1bP"}, {AltP}, 1},
    {"Alt-O then Esc", {"\x1bO\x1b"}, {AltO, Esc}, 1},
    {"Esc [ alone is Esc and [", {"\x1b["}, {Esc, Ch('[', 0x1A)}, 2},
    // split reads
    {"arrow split after Esc", {"\x1b", "[A"}, {Up}},
    {"Ctrl-Left split three ways", {"\x1b[", "1;5", "D"}, {CtrlLeft}},
    {"F10 split in its number", {"\x1b[2", "1~"}, {F10}},
    {"UTF-8 split", {"\xc3", "\xa9"}, {Ch('\x82', 0)}},
    // typed ahead
    {"keys in order", {"ab\x1b[Ac\x1bOP"}, {Ch('a', 0x1E), Ch('b', 0x30), Up, Ch('c', 0x2E), F1}},
    // typed text outside ASCII
    {"typed accented letters", {"\xc3\xa9\xc3\x87"}, {Ch('\x82', 0), Ch('\x80', 0)}},
    {"typed character without a PC glyph", {"\xe2\x82\xac" "x"}, {Ch('x', 0x2D)}},
    {"bytes that are no UTF-8", {"\xff\x9b" "x"}, {Ch('x', 0x2D)}},
    // 8-bit Meta (xterm's default input): Alt sets the eighth bit of the key's byte
    {"8-bit Meta Alt-h, Alt-t, Alt-g, Alt-a", {"\xe8", "\xf4", "\xe7", "\xe1"}, {AltH, AltT, AltG, AltA}, 1},
    {"8-bit Meta then a key", {"\xe8" "x"}, {AltH, Ch('x', 0x2D)}},
    {"8-bit Meta of a digit and a capital", {"\xb1\xc7"}, {Alt1, AltG}, 1},
    {"8-bit Meta of a byte without an Alt key", {"\xa1" "x"}, {Ch('x', 0x2D)}},
    {"a whole UTF-8 character stays typed text", {"\xc3\xa8"}, {Ch('\x8a', 0)}},
    // unknown sequences, mouse reports and answers to queries: dropped whole
    {"unknown keys", {"x\x1b[1;2A\x1b[99~\x1b[1;3P" "y"}, {Ch('x', 0x2D), Ch('y', 0x15)}},
    {"X10 mouse report", {"\x1b[M !!q"}, {Ch('q', 0x10)}},
    {"X10 mouse report with high bytes", {"\x1b[M\xe0\xa1\xb0q"}, {Ch('q', 0x10)}},
    {"SGR mouse reports", {"\x1b[<0;12;5M\x1b[<0;12;5mq"}, {Ch('q', 0x10)}},
    {"urxvt mouse report", {"\x1b[32;12;5Mq"}, {Ch('q', 0x10)}},
    {"device attributes answer", {"\x1b[?62;22cq"}, {Ch('q', 0x10)}},
    {"cursor position answer", {"\x1b[12;40Rq"}, {Ch('q', 0x10)}},
    {"mode report answer", {"\x1b[?1;2$yq"}, {Ch('q', 0x10)}},
    {"colour answer ended by ST", {"\x1b]11;rgb:0000/0000/0000\x1b\\q"}, {Ch('q', 0x10)}},
    {"colour answer ended by BEL", {"\x1b]10;rgb:ffff/ffff/ffff\aq"}, {Ch('q', 0x10)}},
    {"device control answer", {"\x1bP1$r0m\x1b\\q"}, {Ch('q', 0x10)}},
    {"focus reports", {"\x1b[I\x1b[Oq"}, {Ch('q', 0x10)}},
    {"answer split across reads", {"\x1b]11;rgb:00", "00/0000/0000\a", "z"}, {Ch('z', 0x2C)}},
    {"unfinished sequence dropped after the wait", {"\x1b[12;"}, {}},
    {"unfinished sequence, then a key after a pause", {"\x1b[12;", "q"}, {Ch('q', 0x10)}, 0, true},
};

// Feeds a case's reads; returns the keys delivered before the Esc wait and those after it.
void Decode(const Case& c, std::vector<PcKey>& before, std::vector<PcKey>& all) {
    KeyDecoder decoder;
    // Time is a plain number handed to the decoder, so no test sleeps or depends on the machine's
    // speed.
    int64_t now = 1000;
    for (const std::string& read : c.reads) {
        // Expire comes before Feed, so that what has waited too long is settled before new bytes
        // can join it. Esc at 1000 and a at 1100 give two keys; Esc at 1000 and [A at 1001 give
        // Up.
        decoder.Expire(now, before);
        decoder.Feed(read.data(), read.size(), now, before);
        now += c.pauseBetweenReads ? 100 : 1;
    }
    // `all` starts as a copy of `before` and then gains what the last wait releases, so it holds
    // every key in order. A key released by a pause between reads is already in `before`, which is
    // why the paused rows have afterPause 0.
    all = before;
    decoder.Expire(now + terminal::EscapeWaitMs, all);
    // Checked for dropped sequences as well: they give no key, so only this shows that nothing of
    // them is left behind.
    EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, Cases) {
    for (const Case& c : cases) {
        std::string bytes;
        for (const auto& r : c.reads) bytes += "[" + Printable(r) + "]";
        SCOPED_TRACE(std::string(c.what) + ": " + bytes);
        std::vector<PcKey> before, all;
        Decode(c, before, all);
        EXPECT_EQ(Describe(all), Describe(c.keys));
        // Cuts the last afterPause keys off the expected list; afterPause must not exceed the
        // number of keys. For "Alt-O then Esc" this leaves Alt-O alone, as the second Esc settles
        // it, and Esc itself is still held. The cast gives the iterator a signed offset.
        std::vector<PcKey> expectBefore(c.keys.begin(), c.keys.end() - static_cast<long>(c.afterPause));
        EXPECT_EQ(Describe(before), Describe(expectBefore));
    }
}

// Every row of the decoder's table, sent alone, gives exactly its own key.
TEST(KeyDecoder, EveryTableRowDecodesToItsKey) {
    for (const terminal::KeySequence& row : terminal::KeyTable()) {
        std::string bytes = row.bytes;
        SCOPED_TRACE(Printable(bytes));
        Case c{"table row", {bytes}, {row.key}};
        std::vector<PcKey> before, all;
        Decode(c, before, all);
        // Only the full list is compared, so a row may come out at once or after the wait. Two
        // rows with the same bytes and different keys could not both pass.
        EXPECT_EQ(Describe(all), Describe({row.key}));
    }
}

TEST(KeyDecoder, WaitsOnlyWhileSomethingIsPending) {
    KeyDecoder decoder;
    std::vector<PcKey> keys;
    // -1 stands for nothing pending, so there is nothing to wait for.
    EXPECT_EQ(decoder.PendingWaitMs(0), -1);
    decoder.Feed("\x1b", 1, 100, keys);
    EXPECT_EQ(decoder.PendingWaitMs(100), terminal::EscapeWaitMs);
    // The wait counts from the byte's arrival at 100, not from the moment of asking: 30 ms later,
    // 30 ms less remain.
    EXPECT_EQ(decoder.PendingWaitMs(130), terminal::EscapeWaitMs - 30);
    // Nothing may come out after 20 ms and Esc must be out after 50, which holds EscapeWaitMs
    // above 20 and at most 50. Raising it past 50 breaks this test.
    decoder.Expire(120, keys);
    EXPECT_TRUE(keys.empty());
    decoder.Expire(150, keys);
    EXPECT_EQ(Describe(keys), Describe({Esc}));
    EXPECT_EQ(decoder.PendingWaitMs(150), -1);
}

TEST(KeyDecoder, LineFeedIsEnterForPipedInput) {
    KeyDecoder decoder;
    // Without this setting the same byte decodes to Ctrl-Enter, as the table above expects.
    decoder.SetLineFeedIsEnter(true);
    std::vector<PcKey> keys;
    decoder.Feed("5\n", 2, 0, keys);
    EXPECT_EQ(Describe(keys), Describe({Ch('5', 0x06), Enter}));
}

TEST(KeyDecoder, WithoutUtf8EightBitMetaStillGivesAltKeys) {
    KeyDecoder decoder;
    decoder.SetUtf8(false);
    std::vector<PcKey> keys;
    decoder.Feed("\xe8" "x\xf4", 3, 0, keys);
    // The clock jumps far past the wait, so the test fixes which keys come and in what order, but
    // not whether the last one was held back.
    decoder.Expire(1000, keys);
    EXPECT_EQ(Describe(keys), Describe({AltH, Ch('x', 0x2D), AltT}));
}

TEST(KeyDecoder, WithoutUtf8HighBytesAreDropped) {
    KeyDecoder decoder;
    decoder.SetUtf8(false);
    std::vector<PcKey> keys;
    // C3 A9 is one whole UTF-8 character, é, which gives 0x82 when UTF-8 is on. Here the pair
    // gives neither that nor an Alt key, and the z after it still arrives.
    decoder.Feed("\xc3\xa9z", 3, 0, keys);
    decoder.Expire(1000, keys);
    EXPECT_EQ(Describe(keys), Describe({Ch('z', 0x2C)}));
}

}  // namespace

namespace {

// The terminal's answers to the front end's queries are kept whole for it and
// never become keys, however they arrive.
TEST(KeyDecoder, AnswersAreKeptAndNeverKeys) {
    // Answers and keys are expected apart, since the decoder hands them out by two ways: keys
    // through Feed and Expire, answers through TakeAnswers.
    struct AnswerCase {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> answers;
        std::vector<PcKey> keys;
        bool awaited = true;   // answers are awaited (the queries went out)
    };
    // A sequence has three possible fates here. The replies to the cursor style, mode and device
    // attribute queries are kept byte for byte, with their introducer and terminator; a cursor
    // position or colour reply is dropped; and the bytes around them stay keys.
    const AnswerCase answerCases[] = {
        {"cursor style, modes and device attributes",
         {"\x1bP1$r2 q\x1b\\\x1b[?1036;2$y\x1b[?1007;1$y\x1b[?64;1;2c"},
         {"\x1bP1$r2 q\x1b\\", "\x1b[?1036;2$y", "\x1b[?1007;1$y", "\x1b[?64;1;2c"}, {}},
        {"keys around an answer", {"a\x1b[?1;2cb"}, {"\x1b[?1;2c"}, {Ch('a', 0x1E), Ch('b', 0x30)}},
        {"an answer split across reads", {"\x1bP1$r", "2 q\x1b", "\\"}, {"\x1bP1$r2 q\x1b\\"}, {}},
        {"an answer split by a pause, while awaited", {"\x1bP1$r", "2 q\x1b\\q"}, {"\x1bP1$r2 q\x1b\\"}, {Ch('q', 0x10)}},
        {"other sequences are no answers", {"\x1b[12;40R\x1b]11;rgb:0/0/0\a"}, {}, {}},
        {"an unfinished answer is dropped whole", {"\x1b[?1036;"}, {}, {}},
        {"a mode report ends the wait of nothing else", {"\x1b[?1036;2$y\x1b"}, {"\x1b[?1036;2$y"}, {Esc}},
    };
    for (const AnswerCase& c : answerCases) {
        SCOPED_TRACE(c.what);
        KeyDecoder decoder;
        // Set before the first byte: the row split by a pause relies on it, as its halves come 100
        // ms apart and must still join into one answer.
        decoder.SetAnswersAwaited(c.awaited);
        std::vector<PcKey> keys;
        int64_t now = 1000;
        for (const std::string& read : c.reads) {
            decoder.Expire(now, keys);
            decoder.Feed(read.data(), read.size(), now, keys);
            now += 100;  // longer than a lone Esc waits, shorter than an answer may
        }
        // The longer wait is needed here, as an unfinished answer may be held for AnswerWaitMs
        // rather than EscapeWaitMs.
        decoder.Expire(now + terminal::AnswerWaitMs, keys);
        EXPECT_EQ(Describe(keys), Describe(c.keys));
        EXPECT_EQ(decoder.TakeAnswers(), c.answers);
        // Taking the answers empties the store, so the same answer is not handed out twice.
        EXPECT_TRUE(decoder.TakeAnswers().empty());
    }
}

TEST(KeyDecoder, AnUnfinishedAnswerWaitsLongerOnlyWhileAnswersAreAwaited) {
    for (bool awaited : {false, true}) {
        SCOPED_TRACE(awaited ? "awaited" : "not awaited");
        KeyDecoder decoder;
        decoder.SetAnswersAwaited(awaited);
        std::vector<PcKey> keys;
        // After Esc [ ? and digits the bytes can no longer be a typed Alt key, so waiting longer
        // for the rest delays no key.
        decoder.Feed("\x1b[?1036;", 8, 100, keys);
        EXPECT_EQ(decoder.PendingWaitMs(100), awaited ? terminal::AnswerWaitMs : terminal::EscapeWaitMs);
        // A lone Esc, and Esc with one byte, wait as long as ever.
        KeyDecoder other;
        // Esc P can begin an answer but is also Alt-P. It keeps the short wait even while answers
        // are awaited, or the typed key would come late.
        other.SetAnswersAwaited(awaited);
        other.Feed("\x1bP", 2, 100, keys);
        EXPECT_EQ(other.PendingWaitMs(100), terminal::EscapeWaitMs);
    }
}

}  // namespace
