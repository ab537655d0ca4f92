// SPDX-License-Identifier: MIT
// The screen writer on random display changes, BIOS scrolls (handed to the writer
// as the terminal front end hands them, or not where the terminal has no scroll
// regions), cursor moves and terminal sizes between flushes, with any set of the
// encodings a terminfo entry can promise. Property: each flush's output, replayed
// in a virtual terminal (which wraps only where autowrap is promised), shows
// display memory cell for cell, with the cursor where the BIOS has it; no output
// rings the bell, erases in a colour without bce, or repeats up to the last column.
#include "fuzz/fuzz_input.h"
#include "fuzz/terminal_match.h"
#include "platform/headless/headless.h"
#include "platform/machine/bios_video.h"
#include "platform/machine/machine.h"

using namespace terminal;

namespace {

constexpr ColourDepth Depths[] = {ColourDepth::Monochrome, ColourDepth::Colours8, ColourDepth::Colours16,
                                  ColourDepth::Colours256, ColourDepth::TrueColour};

uint8_t* Cells() { return PcMemory(0xB800, 0); }

ScreenWriter* gWriter = nullptr;   // the writer of the input being run

void Scrolled(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
    if (gWriter != nullptr) gWriter->Scroll(up, lines, top, left, bottom, right, attr);
}

// The encodings of one bit each of `bits`.
Encodings EncodingsOf(uint16_t bits) {
    Encodings e;
    bool* flags[] = {&e.eraseInColour, &e.eraseLine,     &e.eraseChars, &e.repeat,        &e.autowrap,
                     &e.columnAddress, &e.rowAddress,    &e.controls,   &e.relativeMoves, &e.eraseBelow};
    for (size_t i = 0; i < sizeof flags / sizeof flags[0]; ++i) *flags[i] = (bits >> i & 1) != 0;
    return e;
}

void BlankDisplay() {
    uint8_t* cells = Cells();
    for (int i = 0; i < ScreenCells; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
}

// INT 10h function 06h or 07h over a rectangle the input chooses (bounds may lie off screen).
void BiosScroll(fuzz::Input& in) {
    CpuRegs regs{};
    regs.AX = MakeWord(static_cast<uint8_t>(in.Byte() & 1 ? 0x06 : 0x07), static_cast<uint8_t>(in.Below(28)));
    regs.BX = MakeWord(in.Byte(), 0);
    regs.CX = MakeWord(static_cast<uint8_t>(in.Below(27)), static_cast<uint8_t>(in.Below(82)));
    regs.DX = MakeWord(static_cast<uint8_t>(in.Below(27)), static_cast<uint8_t>(in.Below(82)));
    CallInterrupt(0x10, regs);
}

// One run: the writer, the virtual terminal it draws on, and what the checks must know.
struct Run {
    ColourDepth depth;
    bool utf8;
    Encodings encodings;
    fuzz::VirtualTerminal& vt;
    ScreenWriter writer;
    CursorState cursor;
    bool tooSmall = false;
    bool defaultBackground = false;  // the terminal's SGR state as the checks follow it

    Run(ColourDepth d, bool u, const Encodings& e, fuzz::VirtualTerminal& terminal)
        : depth(d), utf8(u), encodings(e), vt(terminal) {}

    // An update, replayed and checked.
    void Flush() {
        std::string out;
        writer.Update(Cells(), cursor, out);
        std::string fault = vterm_replay::CheckedFeed(vt, out, encodings.eraseInColour, defaultBackground);
        fuzz::Require(fault.empty(), fault);
        fuzz::Require(vt.bells == 0, "the output rang the bell");
        if (tooSmall) return;
        std::string wrong = fuzz::Mismatch(vt, Cells(), depth, utf8);
        fuzz::Require(wrong.empty(), "the terminal differs from display memory at " + wrong);
        if (!cursor.visible) {
            fuzz::Require(!vt.cursorVisible, "a hidden cursor shows");
            return;
        }
        fuzz::Require(vt.cursorVisible, "the cursor is hidden");
        fuzz::Require(vt.Cursor().row == cursor.row && vt.Cursor().col == cursor.col, "the cursor is elsewhere");
    }

    // One change of those the input picks (flushes aside).
    void Change(unsigned what, fuzz::Input& in) {
        switch (what) {
        case 0: {   // a few cells anywhere
            int count = 1 + static_cast<int>(in.Below(16));
            for (int k = 0; k < count; ++k) {
                int cell = in.Word() % ScreenCells;
                Cells()[2 * cell] = in.Byte();
                Cells()[2 * cell + 1] = in.Byte();
            }
            break;
        }
        case 1: {   // a run along a row, as text output makes it
            int start = in.Word() % ScreenCells;
            int length = static_cast<int>(in.Below(160));
            uint8_t ch = in.Byte(), attr = in.Byte(), step = in.Byte();
            for (int k = 0; k < length && start + k < ScreenCells; ++k) {
                Cells()[2 * (start + k)] = static_cast<uint8_t>(ch + k * step);
                Cells()[2 * (start + k) + 1] = attr;
            }
            break;
        }
        case 2:
            BiosScroll(in);
            break;
        case 3:
            cursor.row = static_cast<int>(in.Below(ScreenRows));
            cursor.col = static_cast<int>(in.Below(ScreenCols));
            cursor.visible = (in.Byte() & 1) != 0;
            cursor.block = (in.Byte() & 1) != 0;
            break;
        case 4: {   // the terminal changes size: smaller than the PC's screen, its size, or larger
            static const int Sizes[][2] = {{80, 25}, {80, 24}, {40, 10}, {81, 25}, {100, 30}};
            const int* s = Sizes[in.Below(5)];
            writer.SetSize(s[0], s[1]);
            vt.Resize(s[0], s[1]);
            tooSmall = s[0] < ScreenCols || s[1] < ScreenRows;
            break;
        }
        default:  // a stop and continue: the screen left (its attributes reset, the cursor
                  // shown), a shell's lines on the terminal, then the screen back and unknown
            vt.Feed("\x1b[0m\x1b[?25h\r\n$ fg\r\n");
            defaultBackground = true;
            writer.Invalidate();
            break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = (headless::Boot(), TheMachine.devices.scrolled = Scrolled, true);
    static fuzz::VirtualTerminal vt(ScreenCols, ScreenRows);
    (void)booted;
    fuzz::Input in(data, size);
    const uint8_t setup = in.Byte();
    BlankDisplay();
    vt.Reset();
    vt.Resize(ScreenCols, ScreenRows);
    Run run(Depths[setup % 5], (setup & 0x08) == 0, EncodingsOf(in.Word()), vt);
    run.writer.Configure(run.depth, run.utf8, (setup & 0x10) != 0);
    run.writer.SetEncodings(run.encodings);
    if (!run.encodings.autowrap) vt.Feed("\x1b[?7l");
    // A terminal without scroll regions gets no scrolls: the moved cells are drawn anew.
    gWriter = (setup & 0x20) == 0 ? &run.writer : nullptr;
    for (int flushes = 0; !in.Empty() && flushes < 8;) {
        unsigned what = in.Below(7);
        if (what == 6) {
            run.Flush();
            ++flushes;
        } else {
            run.Change(what, in);
        }
    }
    run.Flush();
    gWriter = nullptr;
    return 0;
}
