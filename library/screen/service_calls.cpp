// SPDX-License-Identifier: MIT
// The shared register block for every BIOS and DOS call, and its saved segments.
#include "library/screen/screen.h"

// Holds the one register block that callers fill, pass to an interrupt and read results from.
// SaveRegSegs must run before RestoreRegSegs or the shorter DosCall forms, which rely on the saved
// values. Restoring leaves AX to DX alone, so results can still be read afterwards.
CpuRegs ServiceRegs;
uint16_t SavedRegDS;
uint16_t SavedRegES;
uint16_t SavedRegFlags;

void SaveRegSegs() {
    SavedRegDS = ServiceRegs.DS;
    SavedRegES = ServiceRegs.ES;
    SavedRegFlags = ServiceRegs.Flags;
}

void RestoreRegSegs() {
    ServiceRegs.DS = SavedRegDS;
    ServiceRegs.ES = SavedRegES;
    ServiceRegs.Flags = SavedRegFlags;
}

void ClearRegFlags() { ServiceRegs.Flags = 0; }

void CallService(uint8_t number, const CallBuffers& buffers) { CallInterrupt(number, ServiceRegs, buffers); }

// Registers not given are sent with whatever the previous call left in them.
void DosCall(uint16_t ax) { DosCall(ax, ServiceRegs.DX, ServiceRegs.BX, ServiceRegs.CX, SavedRegDS); }

void DosCall(uint16_t ax, uint16_t dx) { DosCall(ax, dx, ServiceRegs.BX, ServiceRegs.CX, SavedRegDS); }

void DosCall(uint16_t ax, uint16_t dx, uint16_t bx) { DosCall(ax, dx, bx, ServiceRegs.CX, SavedRegDS); }

void DosCall(uint16_t ax, uint16_t dx, uint16_t bx, uint16_t cx) { DosCall(ax, dx, bx, cx, SavedRegDS); }

void DosCall(uint16_t ax, uint16_t dx, uint16_t bx, uint16_t cx, uint16_t ds) {
    ServiceRegs.AX = ax;
    ServiceRegs.DX = dx;
    ServiceRegs.BX = bx;
    ServiceRegs.CX = cx;
    ServiceRegs.DS = ds;
    // Nothing is restored here, so the caller can still read the returned flags.
    CallService(0x21);
}
