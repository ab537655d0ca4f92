// SPDX-License-Identifier: MIT
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/glyphs.h"

namespace terminal {
namespace {

constexpr uint8_t Esc = 0x1B;

// BIOS scan codes of the US keyboard's printable keys, by character.
uint8_t ScanOfPrintable(char c) {
    static const char* const rows[] = {
        "1234567890-=",  "!@#$%^&*()_+",  // scan 02h-0Dh
        "qwertyuiop[]",  "QWERTYUIOP{}",  // 10h-1Bh
        "asdfghjkl;'`",  "ASDFGHJKL:\"~", // 1Eh-29h
        "\\zxcvbnm,./",  "|ZXCVBNM<>?",   // 2Bh-35h
    };
    static const uint8_t firstScan[] = {0x02, 0x02, 0x10, 0x10, 0x1E, 0x1E, 0x2B, 0x2B};
    if (c == ' ') return 0x39;
    for (int i = 0; i < 8; ++i)
        if (const char* at = std::strchr(rows[i], c); at && c != 0)
            return static_cast<uint8_t>(firstScan[i] + (at - rows[i]));
    return 0;
}

// Escape sequences of function and cursor keys: xterm (normal and application
// cursor modes), VT220, rxvt, the Linux console, and tmux/screen.
const KeySequence EscapeSequences[] = {
    // Arrows (CSI in normal cursor mode, SS3 in application mode)
    {"\x1b[A", {0, 0x48}}, {"\x1bOA", {0, 0x48}},
    {"\x1b[B", {0, 0x50}}, {"\x1bOB", {0, 0x50}},
    {"\x1b[C", {0, 0x4D}}, {"\x1bOC", {0, 0x4D}},
    {"\x1b[D", {0, 0x4B}}, {"\x1bOD", {0, 0x4B}},
    // Home and End: xterm, VT220/tmux/screen/Linux console, rxvt
    {"\x1b[H", {0, 0x47}}, {"\x1bOH", {0, 0x47}}, {"\x1b[1~", {0, 0x47}}, {"\x1b[7~", {0, 0x47}},
    {"\x1b[F", {0, 0x4F}}, {"\x1bOF", {0, 0x4F}}, {"\x1b[4~", {0, 0x4F}}, {"\x1b[8~", {0, 0x4F}},
    // Ins, Del, PgUp, PgDn
    {"\x1b[2~", {0, 0x52}}, {"\x1b[3~", {0, 0x53}}, {"\x1b[5~", {0, 0x49}}, {"\x1b[6~", {0, 0x51}},
    // F1-F4: xterm/VT220 (SS3), rxvt and old xterm (CSI n ~), Linux console (CSI [ x)
    {"\x1bOP", {0, 0x3B}}, {"\x1bOQ", {0, 0x3C}}, {"\x1bOR", {0, 0x3D}}, {"\x1bOS", {0, 0x3E}},
    {"\x1b[11~", {0, 0x3B}}, {"\x1b[12~", {0, 0x3C}}, {"\x1b[13~", {0, 0x3D}}, {"\x1b[14~", {0, 0x3E}},
    {"\x1b[[A", {0, 0x3B}}, {"\x1b[[B", {0, 0x3C}}, {"\x1b[[C", {0, 0x3D}}, {"\x1b[[D", {0, 0x3E}},
    // F5-F10 (F5 of the Linux console as CSI [ E)
    {"\x1b[15~", {0, 0x3F}}, {"\x1b[[E", {0, 0x3F}},
    {"\x1b[17~", {0, 0x40}}, {"\x1b[18~", {0, 0x41}}, {"\x1b[19~", {0, 0x42}},
    {"\x1b[20~", {0, 0x43}}, {"\x1b[21~", {0, 0x44}},
    // F11, F12 as the enhanced keyboard gives them
    {"\x1b[23~", {0, 0x85}}, {"\x1b[24~", {0, 0x86}},
    // Ctrl-Left, Ctrl-Right: xterm/tmux, older xterm, rxvt
    {"\x1b[1;5D", {0, 0x73}}, {"\x1b[5D", {0, 0x73}}, {"\x1bOd", {0, 0x73}},
    {"\x1b[1;5C", {0, 0x74}}, {"\x1b[5C", {0, 0x74}}, {"\x1bOc", {0, 0x74}},
    // Ctrl-End, Ctrl-Home, Ctrl-PgUp, Ctrl-PgDn: xterm/tmux, VT220 forms with modifier, rxvt
    {"\x1b[1;5F", {0, 0x75}}, {"\x1b[4;5~", {0, 0x75}}, {"\x1b[8;5~", {0, 0x75}}, {"\x1b[8^", {0, 0x75}},
    {"\x1b[4^", {0, 0x75}},
    {"\x1b[1;5H", {0, 0x77}}, {"\x1b[1;5~", {0, 0x77}}, {"\x1b[7;5~", {0, 0x77}}, {"\x1b[7^", {0, 0x77}},
    {"\x1b[1^", {0, 0x77}},
    {"\x1b[5;5~", {0, 0x84}}, {"\x1b[5^", {0, 0x84}},
    {"\x1b[6;5~", {0, 0x76}}, {"\x1b[6^", {0, 0x76}},
    // Shift-Tab; keypad Enter in application keypad mode
    {"\x1b[Z", {0, 0x0F}}, {"\x1bOM", {0x0D, 0x1C}},
};

// Alt scan codes of the letters (Q..P, A..L, Z..M rows) and of the top row.
uint8_t AltScanOf(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return ScanOfPrintable(c);
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
    if (c == '0') return 0x81;
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    return 0;
}

// A key of a single byte below 80h.
PcKey KeyOfByte(uint8_t b) {
    switch (b) {
    case 0x00: return {0x00, 0x03};   // Ctrl-2 / Ctrl-@ / Ctrl-Space
    case 0x08:
    case 0x7F: return {0x08, 0x0E};   // Backspace, whichever the terminal sends
    case 0x09: return {0x09, 0x0F};
    case 0x0A: return {0x0A, 0x1C};   // Ctrl-Enter
    case 0x0D: return {0x0D, 0x1C};
    case 0x1B: return {0x1B, 0x01};
    case 0x1C: return {0x1C, 0x2B};   // Ctrl-backslash
    case 0x1D: return {0x1D, 0x1B};   // Ctrl-]
    case 0x1E: return {0x1E, 0x07};   // Ctrl-6
    case 0x1F: return {0x1F, 0x0C};   // Ctrl-minus
    default: break;
    }
    if (b < 0x20) return {b, ScanOfPrintable(static_cast<char>('a' + b - 1))};  // Ctrl-letters
    return {b, ScanOfPrintable(static_cast<char>(b))};
}

std::vector<KeySequence> BuildTable() {
    static char singles[128][2];
    static char alts[128][3];
    std::vector<KeySequence> table(std::begin(EscapeSequences), std::end(EscapeSequences));
    for (int b = 0; b < 128; ++b) {
        singles[b][0] = static_cast<char>(b);
        singles[b][1] = 0;
        if (b != 0 && b != Esc) table.push_back({singles[b], KeyOfByte(static_cast<uint8_t>(b))});
        uint8_t alt = AltScanOf(static_cast<char>(b));
        if (alt != 0) {
            // Terminals send Alt-x as Esc x.
            alts[b][0] = static_cast<char>(Esc);
            alts[b][1] = static_cast<char>(b);
            alts[b][2] = 0;
            table.push_back({alts[b], {0, alt}});
        }
    }
    std::sort(table.begin(), table.end(),
              [](const KeySequence& a, const KeySequence& b) { return std::strcmp(a.bytes, b.bytes) < 0; });
    return table;
}

// Length of the control sequence (or terminal answer) at the start of `s`,
// which begins with Esc: > 0 complete, 0 not yet complete, -1 not a sequence
// (Esc followed by an ordinary key).
int SequenceLength(const std::string& s) {
    if (s.size() < 2) return 0;
    unsigned char intro = static_cast<unsigned char>(s[1]);
    size_t i = 2;
    switch (intro) {
    case '[': {
        if (s.size() > 2 && s[2] == '[') return s.size() > 3 ? 4 : 0;  // Linux console F1-F5
        while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;      // parameters
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;      // intermediates
        if (i >= s.size()) return 0;
        auto final = static_cast<unsigned char>(s[i]);
        if (final < 0x40 || final > 0x7E) return static_cast<int>(i);  // broken: drop what came before
        if (final == 'M' && i == 2) return s.size() >= 6 ? 6 : 0;      // X10 mouse report: three bytes follow
        return static_cast<int>(i + 1);
    }
    case 'O':
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
        if (i >= s.size()) return 0;
        if (s[i] < 0x40 || s[i] > 0x7E) {
            // No final byte: a bare Esc O was Alt-O; a broken sequence is dropped up to here.
            return i == 2 ? -1 : static_cast<int>(i);
        }
        return static_cast<int>(i + 1);
    case ']':  // operating system command: ends with BEL or ST
    case 'P':  // device control string
    case 'X':
    case '^':
    case '_':
        for (; i < s.size(); ++i) {
            if (intro == ']' && s[i] == 0x07) return static_cast<int>(i + 1);
            if (s[i] == Esc) {
                if (i + 1 >= s.size()) return 0;
                if (s[i + 1] == '\\') return static_cast<int>(i + 2);
                return static_cast<int>(i);  // a new sequence: drop the broken string before it
            }
        }
        return 0;
    default:
        return -1;
    }
}

// The longest table entry that begins `s`, and whether `s` could still grow into a longer one.
const KeySequence* LongestMatch(const std::string& s, bool& longerPossible) {
    const auto& table = KeyTable();
    auto less = [](const KeySequence& a, const std::string& b) { return std::strcmp(a.bytes, b.c_str()) < 0; };
    auto it = std::lower_bound(table.begin(), table.end(), s, less);
    longerPossible = false;
    for (auto j = it; j != table.end() && std::strncmp(j->bytes, s.c_str(), s.size()) == 0; ++j)
        if (std::strlen(j->bytes) > s.size()) {
            longerPossible = true;
            break;
        }
    for (size_t len = std::min<size_t>(s.size(), 8); len > 0; --len) {
        std::string prefix = s.substr(0, len);
        auto at = std::lower_bound(table.begin(), table.end(), prefix, less);
        if (at != table.end() && prefix == at->bytes) return &*at;
    }
    return nullptr;
}

// A byte with the eighth bit set as a terminal's 8-bit Meta sends it (xterm's
// default: Alt-h is E8h): the Alt key of the byte below 80h, or 0 when that has none.
uint8_t MetaAltScan(unsigned char b) { return b >= 0xA0 ? AltScanOf(static_cast<char>(b & 0x7F)) : 0; }

// Bytes of a UTF-8 character by its first byte; 0 for a byte that cannot start one.
size_t Utf8Length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace

const std::vector<KeySequence>& KeyTable() {
    static const std::vector<KeySequence> table = BuildTable();
    return table;
}

void KeyDecoder::Feed(const char* data, size_t size, int64_t nowMs, std::vector<PcKey>& keys) {
    if (size == 0) return;
    pending_.append(data, size);
    lastByteMs_ = nowMs;
    Decode(false, keys);
    // An answer that never ends must not hold the keys behind it for ever.
    if (pending_.size() > 4096) pending_.clear();
}

// An unfinished answer gets longer while answers are awaited; anything else EscapeWaitMs.
int KeyDecoder::WaitMs() const {
    bool answerBegun = pending_.size() > 2 && pending_[0] == Esc &&
                       (pending_[1] == 'P' || (pending_[1] == '[' && pending_[2] == '?'));
    return answersAwaited_ && answerBegun ? AnswerWaitMs : EscapeWaitMs;
}

void KeyDecoder::Expire(int64_t nowMs, std::vector<PcKey>& keys) {
    if (!pending_.empty() && nowMs - lastByteMs_ >= WaitMs()) Decode(true, keys);
}

int KeyDecoder::PendingWaitMs(int64_t nowMs) const {
    if (pending_.empty()) return -1;
    int64_t left = lastByteMs_ + WaitMs() - nowMs;
    return left < 0 ? 0 : static_cast<int>(left);
}

// A byte from 80h at the front: a whole UTF-8 character (typed text), or 8-bit
// Meta where it has an Alt key (xterm's default input), else dropped. False when
// the rest of a character is still on its way.
bool KeyDecoder::DecodeHighByte(bool settle, std::vector<PcKey>& keys) {
    auto first = static_cast<unsigned char>(pending_[0]);
    size_t len = Utf8Length(first);
    if (len == 0) {
        if (uint8_t alt = MetaAltScan(first)) keys.push_back({0, alt});
        pending_.erase(0, 1);
        return true;
    }
    size_t have = 1;
    while (have < len && have < pending_.size() && (static_cast<unsigned char>(pending_[have]) & 0xC0) == 0x80)
        ++have;
    if (have < len && have == pending_.size() && !settle) return false;
    if (have < len) {
        if (uint8_t alt = have == 1 ? MetaAltScan(first) : 0) keys.push_back({0, alt});
        pending_.erase(0, have);
        return true;
    }
    uint32_t cp = first & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(pending_[k]) & 0x3F);
    pending_.erase(0, len);
    // Outside a UTF-8 locale the character is dropped; else its code page 437 character, if it has one.
    int ch = utf8_ ? CharOfCodePoint(cp) : 0;
    if (ch >= 0x80) keys.push_back({static_cast<uint8_t>(ch), 0});
    return true;
}

// Esc at the front: a key of the table, a whole sequence that is no key (an
// unknown key, a mouse report, a terminal's answer), Alt with a key, or a lone
// Esc. False when more bytes may still change what it is.
bool KeyDecoder::DecodeEscape(bool settle, std::vector<PcKey>& keys) {
    bool longerPossible = false;
    const KeySequence* match = LongestMatch(pending_, longerPossible);
    int length = SequenceLength(pending_);
    if (longerPossible && !settle) return false;
    size_t matchLength = match ? std::strlen(match->bytes) : 0;
    if (length > 0) {
        if (match && matchLength == static_cast<size_t>(length))
            keys.push_back(match->key);
        else
            KeepAnswer(static_cast<size_t>(length));
        pending_.erase(0, static_cast<size_t>(length));
        return true;
    }
    if (length == 0 && !settle) return false;
    if (length == 0 && pending_.size() > 2) {
        pending_.clear();  // an unfinished sequence
        return true;
    }
    // Esc and one byte (or an ordinary byte after it): Alt with it, or Esc and then that key.
    if (match && matchLength == 2) {
        keys.push_back(match->key);
        pending_.erase(0, 2);
    } else {
        keys.push_back(KeyOfByte(Esc));
        pending_.erase(0, 1);
    }
    return true;
}

// A terminal's answer to a query (a device control string, or a private CSI
// sequence such as a mode report or the device attributes) is kept for the
// front end; other sequences are dropped.
void KeyDecoder::KeepAnswer(size_t length) {
    bool answer = pending_[1] == 'P' || (pending_[1] == '[' && length > 2 && pending_[2] == '?');
    if (answer && length <= MaxAnswerLength && answers_.size() < MaxAnswers) answers_.push_back(pending_.substr(0, length));
}

void KeyDecoder::Decode(bool settle, std::vector<PcKey>& keys) {
    while (!pending_.empty()) {
        auto first = static_cast<unsigned char>(pending_[0]);
        if (first >= 0x80) {
            if (!DecodeHighByte(settle, keys)) return;
        } else if (first == Esc) {
            if (!DecodeEscape(settle, keys)) return;
        } else {
            keys.push_back(first == 0x0A && lineFeedIsEnter_ ? PcKey{0x0D, 0x1C} : KeyOfByte(first));
            pending_.erase(0, 1);
        }
    }
}

std::vector<std::string> KeyDecoder::TakeAnswers() {
    std::vector<std::string> taken;
    taken.swap(answers_);
    return taken;
}

}  // namespace terminal
