// The emulated PC's state and the devices that its services reach.
// Platform-internal: the front ends (terminal, headless) and the service files
// include it; the library and the programs never do.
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
    ErrInvalidData = 13,
    ErrInvalidDrive = 15,
    ErrNoMoreFiles = 18,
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
    // A host call that may wait (a file read) comes next: the front end brings
    // itself up to date with display memory if a refresh is due. (A call that does
    // wait is interrupted within StallCheckMs, and its first key check shows it all.)
    void (*showDisplay)();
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

// Boot: a fresh machine from `config` (memory, BIOS, DOS, drive, command tail).
void BootMachine(const MachineConfig& config);

// Keyboard queue (front ends push, DOS console input pops).
void PushKey(uint8_t ch, uint8_t scan);
bool KeyAvailable();

// Display memory of the current mode, and the BIOS teletype used by DOS character output.
uint8_t* DisplayMemory();
uint8_t ScreenColumnsOfMode(uint8_t mode);
void BiosTeletype(uint8_t ch);

// The service groups, one file each. Each takes the call's registers and buffers,
// sets the results, and on failure the carry flag with the DOS error in AX.
void BiosVideo(CpuRegs& regs);                                   // bios_video.cpp: INT 10h
void BiosMemorySize(CpuRegs& regs);                              // bios_video.cpp: INT 12h
void DosConsole(CpuRegs& regs);                                  // dos_console.cpp: 02h 06h 08h 30h 4Ch
void DosClock(CpuRegs& regs);                                    // dos_clock.cpp: 2Ah-2Dh
void DosMemory(CpuRegs& regs);                                   // dos_memory.cpp: 48h 49h 4Ah
void DosFiles(CpuRegs& regs, const CallBuffers& buffers);        // dos_files.cpp: 3Ch-42h 41h 56h 5Ah 5Bh 68h
void DosDirectories(CpuRegs& regs, const CallBuffers& buffers);  // dos_directories.cpp: 19h 1Ah 36h 3Bh 47h 4Eh 4Fh

inline void DosSucceed(CpuRegs& regs) { regs.Flags &= static_cast<uint16_t>(~CarryFlag); }
inline void DosFail(CpuRegs& regs, uint16_t error) { regs.AX = error; regs.Flags |= CarryFlag; }

// Set-up of each group at boot.
void InitMemoryChain(uint16_t conventionalKb);                   // dos_memory.cpp
void InitDrive(const std::string& hostRoot, const std::string& hostStartDir);  // drive.cpp
void ResetFiles();                                               // dos_files.cpp: closes every host file
void BeforeDosCall(const CpuRegs& regs);                         // write_gather.cpp: hands gathered writes over
void ResetDirectorySearches();                                   // dos_directories.cpp
void WriteCommandTail(const std::vector<std::string>& args);     // program_start.cpp

// Program memory layout chosen for the emulated DOS program.
constexpr uint16_t FirstMcbSegment = 0x0700;
constexpr uint16_t ProgramPspSegment = FirstMcbSegment + 1;
constexpr uint16_t ProgramDataSegment = ProgramPspSegment + 0x0410;  // PSP (10h) + 16 KiB of code
constexpr uint16_t ProgramStackTop = 0xFFFE;
