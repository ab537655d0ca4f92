// SPDX-License-Identifier: MIT
// DOS memory blocks: a chain of memory control blocks in conventional memory.
// Each block is one paragraph of header (type 'M', or 'Z' for the last; owner; size in
// paragraphs; name) followed by its paragraphs; owner 0 marks a free block.
#include "platform/dos/dos_memory.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace {

constexpr uint8_t MiddleBlock = 'M';
constexpr uint8_t LastBlock = 'Z';

struct Mcb {
    uint16_t segment;
    uint8_t* bytes;
    uint8_t type() const { return bytes[0]; }
    uint16_t owner() const { return static_cast<uint16_t>(bytes[1] | bytes[2] << 8); }
    uint16_t size() const { return static_cast<uint16_t>(bytes[3] | bytes[4] << 8); }
    uint16_t next() const { return static_cast<uint16_t>(segment + 1 + size()); }
    bool free() const { return owner() == 0; }
    void setType(uint8_t t) { bytes[0] = t; }
    void setOwner(uint16_t o) { bytes[1] = LowByte(o); bytes[2] = HighByte(o); }
    void setSize(uint16_t s) { bytes[3] = LowByte(s); bytes[4] = HighByte(s); }
};

// Paragraph where conventional memory ends (at most A000h, where display memory begins).
uint32_t EndOfConventional(uint16_t kb) { return (kb < 640 ? kb : 640) * 64u; }
uint32_t EndOfMemory() { return EndOfConventional(TheMachine.config.conventionalKb); }

Mcb McbAt(uint16_t segment) { return Mcb{segment, PcMemory(segment, 0)}; }

void WriteMcb(uint16_t segment, uint8_t type, uint16_t owner, uint16_t size) {
    Mcb mcb = McbAt(segment);
    std::memset(mcb.bytes, 0, 16);
    mcb.setType(type);
    mcb.setOwner(owner);
    mcb.setSize(size);
}

// A block header is sound when its type is known and the block ends inside conventional memory.
bool Sound(const Mcb& mcb) {
    if (mcb.type() != MiddleBlock && mcb.type() != LastBlock) return false;
    return uint32_t{mcb.segment} + 1 + mcb.size() <= EndOfMemory();
}

// Cuts the block down to `size` paragraphs; the rest becomes a free block after it.
void Split(Mcb& mcb, uint16_t size) {
    if (mcb.size() <= size) return;
    uint16_t rest = static_cast<uint16_t>(mcb.size() - size - 1);
    WriteMcb(static_cast<uint16_t>(mcb.segment + 1 + size), mcb.type(), 0, rest);
    mcb.setType(MiddleBlock);
    mcb.setSize(size);
}

// Paragraphs the block could grow to by taking in the free blocks that follow it;
// false when the chain is damaged on the way.
bool GrowableSize(const Mcb& mcb, uint32_t& size) {
    size = mcb.size();
    Mcb cur = mcb;
    while (cur.type() == MiddleBlock) {
        Mcb next = McbAt(cur.next());
        if (!Sound(next)) return false;
        if (!next.free()) break;
        size += 1u + next.size();
        cur = next;
    }
    return true;
}

// Takes the free blocks after mcb into it until it holds `size` paragraphs (from GrowableSize).
void Absorb(Mcb& mcb, uint32_t size) {
    while (mcb.size() < size) {
        Mcb next = McbAt(mcb.next());
        mcb.setType(next.type());
        mcb.setSize(static_cast<uint16_t>(mcb.size() + 1 + next.size()));
    }
}

enum class Found { Block, NoBlock, Damaged };

// The block whose first paragraph is `segment` (the paragraph after its header).
Found FindBlock(uint16_t segment, Mcb& found) {
    uint16_t at = FirstMcbSegment;
    for (;;) {
        Mcb mcb = McbAt(at);
        if (!Sound(mcb)) return Found::Damaged;
        if (uint32_t{mcb.segment} + 1 == segment) {
            found = mcb;
            return Found::Block;
        }
        if (mcb.type() == LastBlock) return Found::NoBlock;
        at = mcb.next();
    }
}

void Allocate(CpuRegs& regs) {
    uint16_t wanted = regs.BX;
    uint16_t largest = 0;
    uint16_t at = FirstMcbSegment;
    for (;;) {
        Mcb mcb = McbAt(at);
        if (!Sound(mcb)) return DosFail(regs, ErrChainDestroyed);
        if (mcb.free()) {
            uint32_t size = 0;
            if (!GrowableSize(mcb, size)) return DosFail(regs, ErrChainDestroyed);
            Absorb(mcb, size);  // free neighbours are merged on the way
            if (mcb.size() >= wanted) {
                Split(mcb, wanted);
                mcb.setOwner(ProgramPspSegment);
                regs.AX = static_cast<uint16_t>(mcb.segment + 1);
                return DosSucceed(regs);
            }
            if (mcb.size() > largest) largest = mcb.size();
        }
        if (mcb.type() == LastBlock) break;
        at = mcb.next();
    }
    regs.BX = largest;
    DosFail(regs, ErrNoMemory);
}

void Free(CpuRegs& regs) {
    Mcb mcb{};
    switch (FindBlock(regs.ES, mcb)) {
    case Found::Damaged: return DosFail(regs, ErrChainDestroyed);
    case Found::NoBlock: return DosFail(regs, ErrInvalidBlock);
    case Found::Block: break;
    }
    mcb.setOwner(0);
    DosSucceed(regs);
}

void Resize(CpuRegs& regs) {
    Mcb mcb{};
    switch (FindBlock(regs.ES, mcb)) {
    case Found::Damaged: return DosFail(regs, ErrChainDestroyed);
    case Found::NoBlock: return DosFail(regs, ErrInvalidBlock);
    case Found::Block: break;
    }
    uint16_t wanted = regs.BX;
    if (wanted > mcb.size()) {
        uint32_t possible = 0;
        if (!GrowableSize(mcb, possible)) return DosFail(regs, ErrChainDestroyed);
        if (possible < wanted) {
            regs.BX = static_cast<uint16_t>(possible);
            return DosFail(regs, ErrNoMemory);
        }
        Absorb(mcb, possible);
    }
    Split(mcb, wanted);
    DosSucceed(regs);
}

}  // namespace

void DosMemory(CpuRegs& regs) {
    switch (HighByte(regs.AX)) {
    case 0x48: Allocate(regs); break;
    case 0x49: Free(regs); break;
    case 0x4A: Resize(regs); break;
    default: DosFail(regs, ErrInvalidFunction); break;
    }
}

void InitMemoryChain(uint16_t conventionalKb) {
    uint32_t end = EndOfConventional(conventionalKb);
    if (end <= uint32_t{ProgramPspSegment}) return;  // no room for any block
    // The program holds its own extent and more, as a program that DOS starts does.
    uint32_t extent = uint32_t{ProgramDataSegment} + (uint32_t{ProgramStackTop} + 1) / 16 - ProgramPspSegment + 1;
    uint32_t held = extent + 0x1000;
    uint32_t room = end - ProgramPspSegment;
    if (held + 1 >= room) {
        WriteMcb(FirstMcbSegment, LastBlock, ProgramPspSegment, static_cast<uint16_t>(room));
        return;
    }
    WriteMcb(FirstMcbSegment, MiddleBlock, ProgramPspSegment, static_cast<uint16_t>(held));
    uint32_t freeMcb = ProgramPspSegment + held;
    WriteMcb(static_cast<uint16_t>(freeMcb), LastBlock, 0, static_cast<uint16_t>(end - freeMcb - 1));
}
