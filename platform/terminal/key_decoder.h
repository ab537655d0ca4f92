// SPDX-License-Identifier: MIT
// Terminal input bytes -> the PC's keys (character and BIOS scan code, as the
// keyboard queue holds them; extended keys have character 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace terminal {

struct PcKey {
    uint8_t ch;
    uint8_t scan;
    bool operator==(const PcKey&) const = default;
};

// One row of the decoder's table: the bytes a terminal sends and the key they stand for.
struct KeySequence {
    const char* bytes;
    PcKey key;
};

// Every byte sequence the decoder knows, single bytes and Alt forms included,
// sorted by bytes.
const std::vector<KeySequence>& KeyTable();

// How long a lone Esc (or an unfinished sequence) waits for the bytes that may follow it.
constexpr int EscapeWaitMs = 50;
// How long an unfinished answer waits while answers are awaited (a slow link may split one).
constexpr int AnswerWaitMs = 500;

class KeyDecoder {
public:
    // Typed text arrives as UTF-8 (else UTF-8 characters are dropped). Either way a
    // byte from 80h outside a UTF-8 sequence is 8-bit Meta: Alt with the byte below 80h.
    void SetUtf8(bool utf8) { utf8_ = utf8; }
    // Line feed is Enter (input from a file or pipe), not Ctrl-Enter.
    void SetLineFeedIsEnter(bool on) { lineFeedIsEnter_ = on; }
    // While the terminal's answers to queries are awaited, an unfinished one
    // waits AnswerWaitMs instead of EscapeWaitMs, so that none turns into keys.
    void SetAnswersAwaited(bool on) { answersAwaited_ = on; }

    // Takes bytes read at `nowMs` and appends the keys they complete.
    void Feed(const char* data, size_t size, int64_t nowMs, std::vector<PcKey>& keys);
    // Settles what waited its time (EscapeWaitMs, or AnswerWaitMs for an awaited
    // answer): a lone Esc, Alt with a letter that could start a sequence, or an
    // unfinished sequence (dropped).
    void Expire(int64_t nowMs, std::vector<PcKey>& keys);
    // Milliseconds until Expire has something to settle; -1 when nothing waits.
    int PendingWaitMs(int64_t nowMs) const;
    bool Pending() const { return !pending_.empty(); }
    // The terminal's answers decoded since the last call (device control strings
    // and private CSI sequences, each whole): never keys.
    std::vector<std::string> TakeAnswers();

private:
    static constexpr size_t MaxAnswers = 16;
    static constexpr size_t MaxAnswerLength = 128;

    void Decode(bool settle, std::vector<PcKey>& keys);
    bool DecodeHighByte(bool settle, std::vector<PcKey>& keys);
    bool DecodeEscape(bool settle, std::vector<PcKey>& keys);
    void KeepAnswer(size_t length);
    int WaitMs() const;

    std::string pending_;
    std::vector<std::string> answers_;
    int64_t lastByteMs_ = 0;
    bool utf8_ = true;
    bool lineFeedIsEnter_ = false;
    bool answersAwaited_ = false;
};

}  // namespace terminal
