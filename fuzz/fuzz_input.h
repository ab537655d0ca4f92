// SPDX-License-Identifier: MIT
// The pieces every harness shares: a reader that takes what it needs from the
// fuzzer's bytes, and the check that stops the run on a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    size_t Left() const { return size_ - at_; }
    // The next byte, 0 once the input is used up.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number in [0, limit).
    unsigned Below(unsigned limit) { return limit == 0 ? 0 : Byte() % limit; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    // Up to `most` bytes, ended early by `stop` (which is taken, not kept).
    std::string Text(size_t most, int stop = -1) {
        std::string text;
        while (!Empty() && text.size() < most) {
            uint8_t b = Byte();
            if (b == stop) break;
            text += static_cast<char>(b);
        }
        return text;
    }
    std::string Rest() { return Text(Left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A broken property: says what, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what.c_str());
    std::abort();
}
inline void Require(bool holds, const std::string& what) {
    if (!holds) Fail(what);
}

// Bytes as C escapes, for failure messages.
inline std::string Shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace fuzz
