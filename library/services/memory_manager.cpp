// SPDX-License-Identifier: MIT
// The memory figures, the start-up shrink of the program's block, and the
// 250-paragraph screen buffers taken from DOS and given back.
#include "library/services/services.h"
#include "library/window/window.h"

// Keeps the program's memory account with DOS and the BIOS through the shared ServiceRegs: each
// call loads registers, runs the interrupt, copies the results out and then calls RestoreRegSegs.
// Sizes rest on PspSegment and ProgramDataEnd, so StartLibrary fills those first, then measures,
// then shrinks. Buffers are held as paragraph numbers in WinBufferSeg and SaveBufferSeg, and
// ExitLibrary hands the nonzero ones to FreeBuffer. A failed allocation is reported to the caller,
// while a failed shrink or a block DOS rejects on freeing ends the program.
uint32_t MemProgramBytes;
uint32_t MemFreeBytes;
uint32_t MemTotalBytes;
uint32_t MemConventionalBytes;
uint32_t MemSystemBytes;
uint32_t MemBufferBytes;

namespace {

constexpr uint16_t BufferParagraphs = BufferBytes / 16;
constexpr uint16_t ErrChainDestroyed = 7;
constexpr uint16_t ErrInvalidBlock = 9;

bool CarrySet() { return (ServiceRegs.Flags & CarryFlag) != 0; }

// Both ends count, hence the + 1: a PSP at 0x1000 and an end at 0x2FFF give 0x2000 paragraphs,
// 131072 bytes.
uint16_t ProgramParagraphs() { return static_cast<uint16_t>(ProgramDataEnd - PspSegment + 1); }

// Digits of `value` in `base` (10 or more), upper case, no leading zeros, into `out`
// (at least 6 bytes).
void FormatNumber(uint16_t value, uint16_t base, char* out) {
    // Base 10 is the longest case: 65535 takes five digits, and the sixth byte of `out` is for the
    // zero.
    char digits[6];
    int n = 0;
    do {
        const int d = value % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        value = static_cast<uint16_t>(value / base);
    } while (value != 0);
    // Division yields the lowest digit first, so they are copied backwards: 418 in base 16 is
    // collected as 2, A, 1 and comes out as "1A2".
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

// One buffer from DOS into a table entry; 1 when done, 0 when DOS has no block for it.
uint16_t AllocBuffer(uint16_t& entry) {
    SetHighByte(ServiceRegs.AX, 0x48);
    ServiceRegs.BX = BufferParagraphs;
    ClearRegFlags();
    CallService(0x21);
    const bool failed = CarrySet();
    const uint16_t paragraph = ServiceRegs.AX;
    RestoreRegSegs();
    // On failure AX holds an error code, so the entry keeps its old value; after ClearSlots that
    // is 0, which ExitLibrary skips.
    if (failed) return 0;
    entry = paragraph;
    return 1;
}

[[noreturn]] void FreeErrorStop(uint16_t error, uint16_t paragraph) {
    ClearScreen();
    CursorOn();
    ShowOn();
    Beep(1);
    if (error == ErrChainDestroyed) {
        WriteText("FREE ALLOCATED MEMORY ERROR --  Memory control blocks destroyed", 1, 1, 0x0F);
        PressAnyKey(2, 1);
        SetCursorPos(3, 1);
    } else {
        char digits[6];
        FormatNumber(paragraph, 10, digits);
        WriteText("FREE ALLOCATED MEMORY ERROR --  Invalid memory block address", 1, 1, 0x0F);
        WriteText("Memory block address specified =", 2, 1, 0x0F);
        // The label fills columns 1 to 32, so the decimal paragraph number starts after one blank.
        WriteText(digits, 2, 34, 0x0E);
        PressAnyKey(3, 1);
        SetCursorPos(4, 1);
    }
    EndProgram(1);
}

}  // namespace

void MeasureMemory() {
    const uint32_t program = ProgramParagraphs();
    MemProgramBytes = program * 16;
    // A request no DOS can grant, answered with the size of the largest free block.
    SetHighByte(ServiceRegs.AX, 0x48);
    ServiceRegs.BX = 0xFFDC;
    ClearRegFlags();
    CallService(0x21);
    const bool failed = CarrySet();
    const uint32_t largest = ServiceRegs.BX;
    RestoreRegSegs();
    // Carry is the expected outcome here, as only a refusal leaves the largest block's size in BX.
    if (failed) {
        MemFreeBytes = largest * 16;
        MemTotalBytes = (program + largest) * 16;
        MeasureSystemMemory();
    } else {
        MemFreeBytes = 0;
        MemTotalBytes = 0;
        MemConventionalBytes = 0;
        MemSystemBytes = 0;
    }
}

void MeasureSystemMemory() {
    ServiceRegs.AX = 0;
    CallService(0x12);
    MemConventionalBytes = static_cast<uint32_t>(ServiceRegs.AX) * 1024;
    RestoreRegSegs();
    // Needs MemTotalBytes already set: with 640 KB reported and a total of 600000, 655360 - 600000
    // leaves 55360.
    MemSystemBytes = MemConventionalBytes - MemTotalBytes;
}

void ShrinkProgramMemory() {
    ServiceRegs.AX = 0x4A00;
    ServiceRegs.ES = PspSegment;
    ServiceRegs.BX = ProgramParagraphs();
    ClearRegFlags();
    CallService(0x21);
    const bool failed = CarrySet();
    const uint16_t largest = ServiceRegs.BX;
    RestoreRegSegs();
    if (!failed) return;
    ClearScreen();
    CursorOn();
    Beep(1);
    char digits[6];
    FormatNumber(largest, 16, digits);
    // Goes out through DOS because StartLibrary shrinks before SetUpVideo. Function 02h prints the
    // $ like any other character, here in front of a hexadecimal number.
    DosWriteString("\r\n MEMORY SETBLOCK ERROR, max memory avail = $");
    DosWriteString(digits);
    DosWriteString(" paragraphs");
    EndProgram(1);
}

uint16_t AllocWindowBuffer(uint16_t slot) {
    // A slot outside the table gives the same 0 as a refusal by DOS.
    if (slot >= WindowSlots) return 0;
    return AllocBuffer(WinBufferSeg[slot]);
}

uint16_t AllocSaveBuffer(uint8_t slot) {
    if (slot >= WindowSlots) return 0;
    return AllocBuffer(SaveBufferSeg[slot]);
}

// Gets only the paragraph number, so the table entry that held it stays as it was. Errors other
// than 7 and 9 return silently.
void FreeBuffer(uint16_t paragraph) {
    SetHighByte(ServiceRegs.AX, 0x49);
    ServiceRegs.ES = paragraph;
    ClearRegFlags();
    CallService(0x21);
    const bool failed = CarrySet();
    const uint16_t error = ServiceRegs.AX;
    RestoreRegSegs();
    if (failed && (error == ErrChainDestroyed || error == ErrInvalidBlock)) FreeErrorStop(error, paragraph);
}
