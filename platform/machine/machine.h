// SPDX-License-Identifier: MIT
// The bare PC: its state, the devices a front end supplies, boot, the keyboard
// queue and the interrupt vector table. This room knows nothing above it: DOS
// (platform/dos) installs itself in the vector table, and the front ends
// (terminal, headless) start a PC with DOS on it. Platform-internal: the library
// and the programs include platform/pc.h only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/pc.h"

constexpr uint32_t MemorySize = 0x100000;
constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColorSegment = 0xB800;
constexpr uint16_t StatusPort = 0x3DA;
constexpr uint16_t ColorSelectPort = 0x3D9;
constexpr uint16_t TimerDataPort = 0x42;
constexpr uint16_t TimerControlPort = 0x43;
constexpr uint16_t SpeakerPort = 0x61;

// DOS error codes that the services answer with.
enum DosError : uint16_t {
    ErrInvalidFunction = 1,
    ErrFileNotFound = 2,
    ErrPathNotFound = 3,
    ErrNoHandles = 4,
    ErrAccessDenied = 5,
    ErrInvalidHandle = 6,
    ErrChainDestroyed = 7,
    ErrNoMemory = 8,
    ErrInvalidBlock = 9,
    ErrInvalidAccessCode = 12,
    ErrInvalidData = 13,
    ErrInvalidDrive = 15,
    ErrNotSameDevice = 17,
    ErrNoMoreFiles = 18,
    ErrSeek = 25,
    ErrFileExists = 80,
};

// What a front end (the terminal, or the headless test machine) supplies.
// Every member may be called at any time after boot; none may be null.
struct Devices {
    // Bring the front end up to date with display memory, then wait up to
    // timeoutMs for input (-1: until some arrives), pushing any keys into the
    // keyboard queue. 0 only polls.
    void (*waitInput)(int timeoutMs);
    // Called on every interrupt call and port access: a chance for a periodic
    // refresh while the program does not wait.
    void (*tick)();
    // The speaker was switched on with this timer divisor.
    void (*tone)(uint16_t divisor);
    // A port was read or written (value is what was read or written).
    void (*portTouched)(uint16_t port, uint8_t value, bool write);
    // DOS character output, after the display echo (when the screen is up).
    void (*consoleOut)(uint8_t ch);
    // Local wall-clock time in centiseconds since 1970-01-01 00:00, counted as if local time were UTC.
    int64_t (*localTimeCs)();
    // Ends the program with this exit code; never returns.
    void (*endProgram)(int code);
    // Let about ms milliseconds pass, keeping the front end up to date; keys that
    // come meanwhile join the keyboard queue. A test machine's clock never really waits.
    void (*idle)(int ms);
    // Display memory's rows top-bottom, columns left-right (0-based, within the
    // screen) moved up or down by `lines`, fewer than the rectangle's height; the
    // rows left behind were blanked in attribute `attr`.
    void (*scrolled)(bool up, int lines, uint8_t attr, int top, int left, int bottom, int right);
};

// How a machine is set up at boot.
struct MachineConfig {
    uint8_t videoMode = 3;
    uint8_t dosMajor = 5;
    uint8_t dosMinor = 0;
    uint16_t conventionalKb = 640;
    std::string driveRoot = "/";       // host directory that stands for C:\ .
    std::string startDir;              // host directory current at start; "" = the process's own
    std::vector<std::string> args;     // the program's arguments; they become the DOS command tail
    bool screenUp = false;             // console output is also shown on the display
    Devices devices{};
};

struct Machine {
    uint8_t memory[MemorySize];
    MachineConfig config;
    Devices devices;

    // BIOS video state
    uint8_t videoMode;
    uint8_t cursorRow, cursorCol;       // 0-based, page 0
    uint8_t cursorStart, cursorEnd;     // scan lines; bit 5 of start hides the cursor

    // Ports
    uint8_t port61;
    uint8_t borderColour;
    uint16_t timerDivisor;
    bool timerHighNext;                 // next write to 42h is the high byte
    uint8_t timerLow;

    // Keyboard: BIOS-style words, scan code high, character low.
    std::deque<uint16_t> keys;
    int pendingScan;                    // second byte of an extended key for the next 06h/08h, or -1

    // DOS
    uint8_t dosMajor, dosMinor;
    bool screenUp;
    int64_t clockOffsetCs;              // added to the host's clock by 2Ah/2Ch; set by 2Bh/2Dh
    uint32_t calls;                     // interrupt calls and port accesses so far
    uint32_t lastTimeReadCall;          // the value of `calls` at the last time read (2Ch)

    uint8_t statusPort;                 // last value read from 3DAh (bit 0 toggles at every read)
    bool scrambleSegments;              // test machines: every interrupt call returns DS = ES = DEADh
};

extern Machine TheMachine;

// Keyboard queue (front ends push, DOS console input pops).
void PushKey(uint8_t ch, uint8_t scan);
bool KeyAvailable();

// The interrupt vector table: what CallInterrupt runs for each interrupt number.
// An interrupt without a handler fails with "invalid function".
using InterruptHandler = void (*)(CpuRegs& regs, const CallBuffers& buffers);
void SetInterruptVector(uint8_t number, InterruptHandler handler);
void ClearInterruptVectors();

// A call's result flags: success, or the carry flag with an error code in AX.
inline void DosSucceed(CpuRegs& regs) { regs.Flags &= static_cast<uint16_t>(~CarryFlag); }
inline void DosFail(CpuRegs& regs, uint16_t error) { regs.AX = error; regs.Flags |= CarryFlag; }

// Program memory layout chosen for the emulated DOS program.
constexpr uint16_t FirstMcbSegment = 0x0700;
constexpr uint16_t ProgramPspSegment = FirstMcbSegment + 1;
constexpr uint16_t ProgramDataSegment = ProgramPspSegment + 0x0410;  // PSP (10h) + 16 KiB of code
constexpr uint16_t ProgramStackTop = 0xFFFE;
