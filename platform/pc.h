// SPDX-License-Identifier: MIT
// The PC that the programs run on, as the library and the programs see it:
// the register block, the interrupt call, the 1 MiB address space, the I/O ports
// and what the program's start-up code knows about itself.
// This is the only platform header that the library and the programs include.
#pragma once

#include <cstddef>
#include <cstdint>

// The CPU's registers as an interrupt call loads and returns them.
struct CpuRegs {
    uint16_t AX, BX, CX, DX, SI, DI, BP, DS, ES, Flags;
};

constexpr uint16_t CarryFlag = 0x0001;

inline uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
inline uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) { return static_cast<uint16_t>((high << 8) | low); }
inline void SetHighByte(uint16_t& word, uint8_t value) { word = MakeWord(value, LowByte(word)); }
inline void SetLowByte(uint16_t& word, uint8_t value) { word = MakeWord(HighByte(word), value); }

// Host memory that stands for the buffer a call names: DS:DX (or DS:SI) and,
// for the calls that take a second one, ES:DI. A size of 0 means "as large as
// the call's own rule says" (a count in CX, a zero-terminated string of at most
// 128 bytes, the 43-byte search area). A null address means the registers
// address the PC's own memory.
struct CallBuffers {
    void* ds = nullptr;
    std::size_t dsSize = 0;
    void* es = nullptr;
    std::size_t esSize = 0;
};

// Issues software interrupt `number` (10h, 12h, 21h) with every register loaded
// from `regs`, and writes every register and the flags back into `regs`.
// INT 21h function 4Ch does not return.
void CallInterrupt(uint8_t number, CpuRegs& regs, const CallBuffers& buffers = {});

// Address of segment:offset in the PC's 1 MiB address space. Conventional memory
// is 0000h-9FFFh, the text display memory B000h:0000 (mode 7) and B800h:0000.
uint8_t* PcMemory(uint16_t segment, uint16_t offset);

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// What the program's start-up code knows about its own memory and registers.
struct ProgramStart {
    uint16_t pspSegment;   // first paragraph of the program's DOS block; command tail at offset 80h
    uint16_t dataSegment;  // DS and ES at start
    uint16_t stackTop;     // offset of the top of the stack in the data segment
    uint16_t flags;        // processor flags at start
};
ProgramStart PcProgramStart();

// Reached only if the program-end call came back, which it never does.
[[noreturn]] void PcEndReturned();
