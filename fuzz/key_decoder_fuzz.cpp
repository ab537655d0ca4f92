// SPDX-License-Identifier: MIT
// The key decoder on any terminal input. Properties: where the reads break the
// bytes makes no difference to the keys (all bytes arriving within the escape
// wait); a decoder with bytes pending asks to be woken within the escape wait;
// after the wait nothing stays pending.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/terminal/key_decoder.h"

using terminal::KeyDecoder;
using terminal::PcKey;

namespace {

// Longer inputs would reach the decoder's cap on an unanswered sequence, where
// whole and broken reads rightly differ.
constexpr size_t MostBytes = 2048;

std::vector<PcKey> DecodeWhole(const std::string& bytes, bool utf8, bool lineFeedIsEnter) {
    KeyDecoder decoder;
    decoder.SetUtf8(utf8);
    decoder.SetLineFeedIsEnter(lineFeedIsEnter);
    std::vector<PcKey> keys;
    decoder.Feed(bytes.data(), bytes.size(), 1000, keys);
    decoder.Expire(1000 + terminal::EscapeWaitMs, keys);
    fuzz::Require(!decoder.Pending(), "bytes still pending after the escape wait");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t flags = in.Byte();
    const bool utf8 = (flags & 1) != 0;
    const bool lineFeedIsEnter = (flags & 2) != 0;
    // The cut points come first (one byte each, 0 ends them), the terminal's bytes after.
    std::vector<size_t> cuts;
    while (!in.Empty() && cuts.size() < 16) {
        uint8_t cut = in.Byte();
        if (cut == 0) break;
        cuts.push_back(cut);
    }
    const std::string bytes = in.Text(MostBytes);
    const std::vector<PcKey> whole = DecodeWhole(bytes, utf8, lineFeedIsEnter);

    KeyDecoder decoder;
    decoder.SetUtf8(utf8);
    decoder.SetLineFeedIsEnter(lineFeedIsEnter);
    std::vector<PcKey> keys;
    int64_t now = 1000;
    size_t at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        size_t length = k < cuts.size() ? cuts[k] : bytes.size() - at;
        if (length > bytes.size() - at) length = bytes.size() - at;
        decoder.Feed(bytes.data() + at, length, now, keys);
        at += length;
        int wait = decoder.PendingWaitMs(now);
        fuzz::Require(decoder.Pending() == (wait >= 0), "PendingWaitMs disagrees with Pending");
        fuzz::Require(wait <= terminal::EscapeWaitMs, "a wait longer than the escape wait");
        decoder.Expire(now + terminal::EscapeWaitMs - 1, keys);   // too early: settles nothing
        ++now;
    }
    decoder.Expire(now - 1 + terminal::EscapeWaitMs, keys);
    fuzz::Require(!decoder.Pending(), "bytes still pending after the escape wait");
    if (keys != whole) fuzz::Fail("broken reads decode to other keys than one read: " + fuzz::Shown(bytes));
    return 0;
}
