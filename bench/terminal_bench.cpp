// SPDX-License-Identifier: MIT
// The terminal front end: bytes sent for a full repaint and for a one-row
// change (with none of the encodings, and with those xterm's and tmux's terminfo
// entries promise), and the time to decode a burst of keys.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"

using namespace terminal;

namespace {

// A screen like the viewer's: a title row, a framed page of text, a status row.
struct Screen {
    uint8_t cells[ScreenCells * 2];
    void Put(int row, int col, uint8_t ch, uint8_t attr) {
        cells[(row * ScreenCols + col) * 2] = ch;
        cells[(row * ScreenCols + col) * 2 + 1] = attr;
    }
    void Text(int row, int col, const char* text, uint8_t attr) {
        for (; *text && col < ScreenCols; ++text) Put(row, col++, static_cast<uint8_t>(*text), attr);
    }
    Screen() {
        for (int row = 0; row < ScreenRows; ++row)
            for (int col = 0; col < ScreenCols; ++col) Put(row, col, ' ', 0x1F);
        for (int col = 0; col < ScreenCols; ++col) {
            Put(0, col, ' ', 0x70);
            Put(1, col, 0xCD, 0x1B);
            Put(23, col, 0xCD, 0x1B);
            Put(24, col, ' ', 0x70);
        }
        Text(0, 2, "TALLOWCREST  NOTES.TXT", 0x70);
        Text(24, 2, "F1 Help  Alt-G Go to  Alt-H Hex  Esc Exit", 0x70);
        for (int row = 2; row < 23; ++row) {
            Put(row, 0, 0xBA, 0x1B);
            Put(row, 79, 0xBA, 0x1B);
            Text(row, 2, "The quick brown fox jumps over the lazy dog; line of a text file.", 0x1F);
        }
    }
};

// The encodings of xterm-256color's and tmux-256color's terminfo entries.
Encodings XtermEncodings() {
    Encodings e;
    e.eraseInColour = e.eraseLine = e.eraseChars = e.repeat = e.autowrap = true;
    e.columnAddress = e.rowAddress = e.controls = e.relativeMoves = e.eraseBelow = true;
    return e;
}
Encodings TmuxEncodings() {
    Encodings e = XtermEncodings();
    e.eraseInColour = e.eraseChars = e.repeat = false;
    return e;
}

std::string Update(ScreenWriter& writer, const Screen& screen) {
    std::string out;
    CursorState cursor;
    cursor.visible = false;
    writer.Update(screen.cells, cursor, out);
    return out;
}

void FullRepaint(benchmark::State& state, ColourDepth depth, Encodings encodings) {
    Screen screen;
    ScreenWriter writer;
    writer.Configure(depth, true);
    writer.SetEncodings(encodings);
    size_t bytes = 0;
    for (auto _ : state) {
        writer.Invalidate();
        std::string out = Update(writer, screen);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void OneRowChange(benchmark::State& state, ColourDepth depth, Encodings encodings) {
    Screen screen;
    ScreenWriter writer;
    writer.Configure(depth, true);
    writer.SetEncodings(encodings);
    Update(writer, screen);
    size_t bytes = 0;
    bool flip = false;
    for (auto _ : state) {
        // A scrolled line: the row's text changes, its frame and colours stay.
        screen.Text(12, 2, flip ? "The quick brown fox jumps over the lazy dog; line of a text file."
                                : "Another line of the file, with other words at other places; ok.  ",
                    0x1F);
        flip = !flip;
        std::string out = Update(writer, screen);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void DecodeKeyBurst(benchmark::State& state) {
    // A thousand keys as a terminal sends them: text, arrows, function keys, Alt keys.
    std::string burst;
    const char* pieces[] = {"a", "Z", "\x1b[A", "\x1b[B", "\x1bOP", "\x1b[21~", "\x1b[1;5D", "\x1bh", "\r", "\x7f"};
    for (int i = 0; i < 1000; ++i) burst += pieces[i % 10];
    std::vector<PcKey> keys;
    keys.reserve(1000);
    for (auto _ : state) {
        KeyDecoder decoder;
        keys.clear();
        decoder.Feed(burst.data(), burst.size(), 0, keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["keys"] = static_cast<double>(keys.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

}  // namespace

BENCHMARK_CAPTURE(FullRepaint, colours16, ColourDepth::Colours16, Encodings{});
BENCHMARK_CAPTURE(FullRepaint, colours256, ColourDepth::Colours256, Encodings{});
BENCHMARK_CAPTURE(FullRepaint, truecolour, ColourDepth::TrueColour, Encodings{});
BENCHMARK_CAPTURE(FullRepaint, monochrome, ColourDepth::Monochrome, Encodings{});
BENCHMARK_CAPTURE(FullRepaint, colours256_xterm, ColourDepth::Colours256, XtermEncodings());
BENCHMARK_CAPTURE(FullRepaint, colours256_tmux, ColourDepth::Colours256, TmuxEncodings());
BENCHMARK_CAPTURE(OneRowChange, colours16, ColourDepth::Colours16, Encodings{});
BENCHMARK_CAPTURE(OneRowChange, truecolour, ColourDepth::TrueColour, Encodings{});
BENCHMARK_CAPTURE(OneRowChange, colours256_xterm, ColourDepth::Colours256, XtermEncodings());
BENCHMARK_CAPTURE(OneRowChange, colours256_tmux, ColourDepth::Colours256, TmuxEncodings());
BENCHMARK(DecodeKeyBurst);

BENCHMARK_MAIN();
