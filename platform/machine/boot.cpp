// SPDX-License-Identifier: MIT
// A boot: the machine's state set afresh from its configuration, and the BIOS
// in the vector table.
#include "platform/machine/boot.h"

#include <cstring>

#include "platform/machine/bios_video.h"
#include "platform/machine/end_message.h"
#include "platform/machine/machine.h"

namespace {

void NoWait(int) {}
void NoTick() {}
void NoTone(uint16_t) {}
void NoPortWatch(uint16_t, uint8_t, bool) {}
void NoConsole(uint8_t) {}
int64_t NoClock() { return 0; }
void NoEnd(int) {}
void NoIdle(int) {}
void NoScroll(bool, int, uint8_t, int, int, int, int) {}

// A front end that leaves a device out gets one that does nothing.
Devices Completed(Devices d) {
    if (!d.waitInput) d.waitInput = NoWait;
    if (!d.tick) d.tick = NoTick;
    if (!d.tone) d.tone = NoTone;
    if (!d.portTouched) d.portTouched = NoPortWatch;
    if (!d.consoleOut) d.consoleOut = NoConsole;
    if (!d.localTimeCs) d.localTimeCs = NoClock;
    if (!d.endProgram) d.endProgram = NoEnd;
    if (!d.idle) d.idle = NoIdle;
    if (!d.scrolled) d.scrolled = NoScroll;
    return d;
}

// Both text display areas (32 KiB each) hold blanks in light grey on black.
void BlankDisplays() {
    for (uint32_t segment : {uint32_t{MonoSegment}, uint32_t{ColorSegment}}) {
        uint8_t* cell = &TheMachine.memory[segment * 16];
        for (uint32_t i = 0; i < 0x8000; i += 2) {
            cell[i] = 0x20;
            cell[i + 1] = 0x07;
        }
    }
}

}  // namespace

void BootMachine(const MachineConfig& config) {
    Machine& m = TheMachine;
    // A new process's memory is already zero: only a machine booted before needs clearing.
    static bool bootedBefore = false;
    if (bootedBefore) std::memset(m.memory, 0, MemorySize);
    bootedBefore = true;
    BlankDisplays();
    m.config = config;
    m.devices = Completed(config.devices);
    m.config.devices = m.devices;

    m.videoMode = config.videoMode;
    m.cursorRow = 0;
    m.cursorCol = 0;
    m.cursorStart = 6;
    m.cursorEnd = 7;

    m.port61 = 0x30;
    m.borderColour = 0;
    m.timerDivisor = 0;
    m.timerHighNext = false;
    m.timerLow = 0;
    m.statusPort = 0;

    m.keys.clear();
    m.pendingScan = -1;

    m.dosMajor = config.dosMajor;
    m.dosMinor = config.dosMinor;
    m.screenUp = config.screenUp;
    m.clockOffsetCs = 0;
    m.calls = 0;
    m.lastTimeReadCall = 0;
    m.scrambleSegments = false;

    ClearEndMessage();
    ClearInterruptVectors();
    InstallBios();
}
