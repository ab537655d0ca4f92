// SPDX-License-Identifier: MIT
// DOS memory blocks: allocate, free and resize on the chain of memory control blocks.
#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

// The program's own extent in paragraphs, from its start figures.
const uint16_t Extent = static_cast<uint16_t>(ProgramDataSegment + (ProgramStackTop + 1) / 16 - ProgramPspSegment + 1);
// The segment just past the last usable paragraph: 0xA000 * 16 = 655360 bytes. Subtracting a
// block's segment from it gives the paragraphs from there to the end.
constexpr uint16_t EndOfMemory = 0xA000;  // 640 KiB

// A block's control header fills the one paragraph before it. Its type byte is 'M' when another
// header follows and 'Z' for the last block.
uint8_t McbType(uint16_t block) { return *PcMemory(static_cast<uint16_t>(block - 1), 0); }
// Offset 1 holds the owner, 0 meaning free, and offset 3 the size in paragraphs without the
// header. The word is put together low byte first, so 0xFA 0x00 reads as 250.
uint16_t McbWord(uint16_t block, uint16_t offset) {
    const uint8_t* mcb = PcMemory(static_cast<uint16_t>(block - 1), offset);
    return static_cast<uint16_t>(mcb[0] | mcb[1] << 8);
}

// On success AX is the new block's segment; on failure carry is set, AX is the error code and BX
// the largest size to be had.
CpuRegs Allocate(uint16_t paragraphs) { return Dos({.AX = 0x4800, .BX = paragraphs}); }
CpuRegs Free(uint16_t block) { return Dos({.AX = 0x4900, .ES = block}); }
CpuRegs Resize(uint16_t block, uint16_t paragraphs) { return Dos({.AX = 0x4A00, .BX = paragraphs, .ES = block}); }

// Largest free block, as a failing request for everything reports it.
uint16_t Largest() {
    // 0xFFFF paragraphs are more than the 0xA000 below the end of memory, so this request fails
    // whatever the chain looks like and takes nothing.
    CpuRegs r = Allocate(0xFFFF);
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.AX, ErrNoMemory);
    return r.BX;
}

class CoreMemory : public ::testing::Test {
protected:
    void SetUp() override { Boot(); }
};

TEST_F(CoreMemory, ProgramStartsOwningMoreThanItsExtent) {
    ProgramStart start = PcProgramStart();
    EXPECT_EQ(start.pspSegment, ProgramPspSegment);
    EXPECT_EQ(start.dataSegment, ProgramDataSegment);
    EXPECT_EQ(start.stackTop, ProgramStackTop);
    EXPECT_EQ(start.flags, 0x0202);

    EXPECT_EQ(McbType(ProgramPspSegment), 'M');
    EXPECT_EQ(McbWord(ProgramPspSegment, 1), ProgramPspSegment);
    uint16_t held = McbWord(ProgramPspSegment, 3);
    // At start the program holds 0x1000 paragraphs, or 64 KiB, beyond its extent. Most tests here
    // shrink it first, so that free memory begins at a known place.
    EXPECT_EQ(held, Extent + 0x1000);
    // The final 1 is the header of the free block behind the program.
    EXPECT_EQ(Largest(), EndOfMemory - ProgramPspSegment - held - 1);
}

TEST_F(CoreMemory, ShrinkingProgramBlockFreesTheRest) {
    CpuRegs r = Resize(ProgramPspSegment, Extent);
    EXPECT_FALSE(Carry(r));
    EXPECT_EQ(McbWord(ProgramPspSegment, 3), Extent);
    EXPECT_EQ(Largest(), EndOfMemory - ProgramPspSegment - Extent - 1);
}

TEST_F(CoreMemory, AllocateFreeAndReuseFirstFit) {
    Resize(ProgramPspSegment, Extent);
    uint16_t first = static_cast<uint16_t>(ProgramPspSegment + Extent + 1);
    CpuRegs a = Allocate(250);
    ASSERT_FALSE(Carry(a));
    EXPECT_EQ(a.AX, first);
    EXPECT_EQ(McbWord(a.AX, 3), 250);
    EXPECT_EQ(McbWord(a.AX, 1), ProgramPspSegment);
    CpuRegs b = Allocate(250);
    // Blocks lie 251 apart: 250 paragraphs and the next block's header.
    EXPECT_EQ(b.AX, first + 251);
    uint16_t freeAfter = Largest();
    EXPECT_EQ(freeAfter, EndOfMemory - (first + 251 + 250) - 1);

    EXPECT_FALSE(Carry(Free(a.AX)));
    EXPECT_EQ(McbWord(a.AX, 1), 0);
    CpuRegs c = Allocate(100);  // the first block that fits is the freed one
    EXPECT_EQ(c.AX, first);
    // Taking 100 of the freed 250 leaves 250 - 100 - 1 = 149, as the split costs a header.
    CpuRegs d = Allocate(149);  // exactly what is left of it behind the split
    EXPECT_EQ(d.AX, first + 101);
    // The hole is now full, so even one paragraph must come from behind b: 251 + 250 + 1 = 502.
    EXPECT_EQ(Allocate(1).AX, first + 502);
}

TEST_F(CoreMemory, AdjacentFreeBlocksMergeForLargerRequest) {
    Resize(ProgramPspSegment, Extent);
    uint16_t a = Allocate(250).AX;
    uint16_t b = Allocate(250).AX;
    // The third block separates b from the free rest. Without it the freed blocks could merge with
    // the rest, and 501 would no longer be an exact fit.
    uint16_t c = Allocate(250).AX;
    Free(a);
    Free(b);
    CpuRegs r = Allocate(501);  // both blocks and the header between them
    ASSERT_FALSE(Carry(r));
    EXPECT_EQ(r.AX, a);
    EXPECT_EQ(McbType(c), 'M');
}

TEST_F(CoreMemory, ResizeGrowsIntoFollowingFreeBlockOrReportsLargest) {
    Resize(ProgramPspSegment, Extent);
    uint16_t a = Allocate(100).AX;
    uint16_t b = Allocate(100).AX;
    uint16_t c = Allocate(100).AX;
    Free(b);
    CpuRegs r = Resize(a, 202);  // a, b's header and b
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.AX, ErrNoMemory);
    // 100 + 1 + 100: growing over b gains its header too, so 202 is one too many.
    EXPECT_EQ(r.BX, 201);
    EXPECT_EQ(McbWord(a, 3), 100);  // nothing changed
    EXPECT_EQ(McbWord(b, 1), 0);

    r = Resize(a, 150);
    EXPECT_FALSE(Carry(r));
    EXPECT_EQ(McbWord(a, 3), 150);
    uint16_t rest = static_cast<uint16_t>(a + 151);
    EXPECT_EQ(McbWord(rest, 1), 0);
    // Of the 201 paragraphs a takes 150 and the new header 1, which leaves 50.
    EXPECT_EQ(McbWord(rest, 3), 50);
    EXPECT_EQ(rest + 50 + 1, c);

    r = Resize(c, 10);  // shrink splits off a free block
    EXPECT_FALSE(Carry(r));
    EXPECT_EQ(McbWord(c, 3), 10);
    EXPECT_EQ(McbWord(static_cast<uint16_t>(c + 11), 1), 0);
    // 'M' and not 'Z' shows that the piece split off, 100 - 10 - 1 = 89 paragraphs, is still a
    // block of its own in front of the free rest.
    EXPECT_EQ(McbType(static_cast<uint16_t>(c + 11)), 'M');
}

TEST_F(CoreMemory, LastBlockGrowsToEndOfMemoryOnly) {
    Resize(ProgramPspSegment, Extent);
    uint16_t a = Allocate(10).AX;
    // No paragraph is set aside for a header, since nothing follows a block that reaches the end.
    uint16_t room = static_cast<uint16_t>(EndOfMemory - a);
    CpuRegs r = Resize(a, static_cast<uint16_t>(room + 1));
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.BX, room);
    EXPECT_FALSE(Carry(Resize(a, room)));
    EXPECT_EQ(McbType(a), 'Z');
    EXPECT_EQ(Largest(), 0);
}

TEST_F(CoreMemory, NonBlockAddressIsError9) {
    // An address with no header before it, one inside the program's own block, zero, and one above
    // conventional memory.
    const uint16_t notBlocks[] = {0x1234, ProgramPspSegment + 1, 0, 0xB800};
    for (uint16_t segment : notBlocks) {
        CpuRegs r = Free(segment);
        EXPECT_TRUE(Carry(r)) << std::hex << segment;
        EXPECT_EQ(r.AX, ErrInvalidBlock) << std::hex << segment;
        r = Resize(segment, 1);
        EXPECT_TRUE(Carry(r));
        EXPECT_EQ(r.AX, ErrInvalidBlock);
    }
}

TEST_F(CoreMemory, DamagedChainIsError7) {
    Resize(ProgramPspSegment, Extent);
    uint16_t a = Allocate(100).AX;
    uint16_t b = Allocate(100).AX;
    *PcMemory(static_cast<uint16_t>(a - 1), 0) = 'X';  // type byte overwritten
    // The three calls run in this order before the loop body starts. Even b is refused, though its
    // own header is whole, because the chain leading to it is broken.
    for (CpuRegs r : {Allocate(10), Free(b), Resize(b, 5)}) {
        EXPECT_TRUE(Carry(r));
        EXPECT_EQ(r.AX, ErrChainDestroyed);
    }

    // Booting lays a new chain, so the second kind of damage is tested alone: a good type byte
    // with a size word of 0xFFFF.
    Boot();
    *PcMemory(FirstMcbSegment, 3) = 0xFF;  // the program's block runs past the end of memory
    *PcMemory(FirstMcbSegment, 4) = 0xFF;
    CpuRegs r = Allocate(10);
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.AX, ErrChainDestroyed);
}

TEST_F(CoreMemory, AllocatingUntilNothingIsLeft) {
    Resize(ProgramPspSegment, Extent);
    uint16_t start = Largest();
    int blocks = 0;
    for (;;) {
        CpuRegs r = Allocate(250);
        if (Carry(r)) {
            EXPECT_EQ(r.AX, ErrNoMemory);
            EXPECT_LT(r.BX, 250);
            break;
        }
        ++blocks;
    }
    // Each block costs 251 paragraphs, but the first one's header is not part of the free size,
    // hence the + 1. With 501 free, two blocks fit: 250 + 1 + 250.
    EXPECT_EQ(blocks, (start + 1) / 251);
    uint16_t rest = Largest();
    EXPECT_FALSE(Carry(Allocate(rest)));
    EXPECT_EQ(Largest(), 0);
}

TEST_F(CoreMemory, MemorySizeAnswersConventionalKilobytes) {
    EXPECT_EQ(Call(0x12, {}).AX, 640);
    headless::Setup setup;
    setup.conventionalKb = 512;
    Boot(setup);
    EXPECT_EQ(Call(0x12, {}).AX, 512);
    // One KiB is 64 paragraphs, so memory now ends at 512 * 64 = 0x8000, while the program's block
    // keeps its size.
    EXPECT_EQ(Largest(), 512 * 64 - ProgramPspSegment - (Extent + 0x1000) - 1);
}

}  // namespace
