// SPDX-License-Identifier: MIT
// Numbered saved screens: a copy of the screen image in a DOS block per slot.
#include <cstring>

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/window.h"

namespace {

const char SlotZeroText[] = " SAVE SCREEN 0 INVALID";
const char SlotBusyText[] = " SCREEN SAVE BUFFER ALREADY IN USE";
const char TooManyText[] = " TO MANY SCREENS OPEN - MAXIMUM EXCEEDED ";
const char NoMemoryText[] = "NOT ENOUGH MEMORY FOR THIS PROGRAM TO CONTINUE...";

// Steps shared by both restores: the image back into ScreenBuffer, the slot
// freed. A slot that holds no image is refused with one Beep (false).
bool TakeBackSlot(uint8_t slot) {
    const uint16_t seg = SaveBufferSeg[slot];
    if (seg == 0) {
        Beep(1);
        return false;
    }
    std::memcpy(ScreenBuffer, PcMemory(seg, 0), ScreenBytes);
    FreeBuffer(seg);
    MemBufferBytes -= BufferBytes;
    MemFreeBytes += BufferBytes;
    MemProgramBytes -= BufferBytes;
    SaveBufferSeg[slot] = 0;
    return true;
}

}  // namespace

void SaveScreen(uint8_t slot) {
    if (slot < 1) FatalScreenStop(SlotZeroText);
    if (slot >= WindowSlots) FatalScreenStop(TooManyText);   // beyond the slot table
    if (SaveBufferSeg[slot] != 0) FatalScreenStop(SlotBusyText);
    if (AllocSaveBuffer(slot) == 0) OutOfMemoryStop(NoMemoryText);
    MemBufferBytes += BufferBytes;
    MemFreeBytes -= BufferBytes;
    MemProgramBytes += BufferBytes;
    std::memcpy(PcMemory(SaveBufferSeg[slot], 0), ScreenBuffer, ScreenBytes);
}

void RestoreScreen(uint8_t slot) {
    if (slot < 1) FatalScreenStop(SlotZeroText);
    if (slot >= WindowSlots) FatalScreenStop(TooManyText);
    if (!TakeBackSlot(slot)) return;
    RefreshScreen();   // whatever ShowWrites says
}

void RestoreScreenReveal(uint8_t slot) {
    if (slot > MaxSaveSlots) FatalScreenStop(TooManyText);
    if (slot < 1) FatalScreenStop(SlotZeroText);
    if (slot >= WindowSlots) FatalScreenStop(TooManyText);   // MaxSaveSlots raised past the table
    if (!TakeBackSlot(slot)) return;
    RevealMiddleOut();
}
