// SPDX-License-Identifier: MIT
// The memory figures, the screen buffers from DOS and the two pop-ups of a refused free.
#include <string>

#include "tests/library/started_library.h"

namespace {

using namespace testlib;

// Follows memory blocks from the library's tables down to the DOS control blocks, and a refused
// free up to its pop-up. The tests spoil a segment or a block header by hand, queue the key that
// the pop-up waits for, and run the free to the program's end, which gives exit code 1. The text
// is then read from the display.
const std::string Blank36(36, ' ');

TEST(MemoryManager, FiguresAfterStartUp) {
    headless::Boot({});
    // No block of FFFFh paragraphs exists, so DOS refuses and returns the largest free size in BX.
    const CpuRegs before = Dos(0x4800, 0xFFFF);  // the largest block while the program holds its start-up block
    ASSERT_EQ(headless::Run([] { StartLibrary(1, 1); }).how, headless::Outcome::Returned);
    // The segment at the data end belongs to the program too, hence the + 1; a paragraph has 16
    // bytes.
    const uint32_t programBytes = (uint32_t{ProgramDataEnd} - PspSegment + 1) * 16;
    EXPECT_EQ(MemProgramBytes, programBytes);
    EXPECT_EQ(MemFreeBytes, uint32_t{before.BX} * 16);
    EXPECT_EQ(MemTotalBytes, programBytes + MemFreeBytes);
    EXPECT_EQ(MemConventionalBytes, 640u * 1024);
    EXPECT_EQ(MemSystemBytes + MemTotalBytes, MemConventionalBytes);
    EXPECT_EQ(MemBufferBytes, 0u);
    // The shrink gave the rest of the program's block back.
    EXPECT_GT(uint32_t{Dos(0x4800, 0xFFFF).BX} * 16, MemFreeBytes);
}

TEST(MemoryManager, BuffersAreTwoHundredFiftyParagraphBlocksInTheirTables) {
    Start();
    const uint32_t program = MemProgramBytes;
    ASSERT_EQ(AllocWindowBuffer(4), 1);
    ASSERT_EQ(AllocSaveBuffer(6), 1);
    EXPECT_NE(WinBufferSeg[4], 0);
    EXPECT_NE(SaveBufferSeg[6], 0);
    // The control block is the paragraph just before the memory it describes, with the size in
    // bytes 3 and 4, low byte first. 250 paragraphs are 4000 bytes, one screen of 80 by 25 cells.
    const uint8_t* mcb = PcMemory(static_cast<uint16_t>(WinBufferSeg[4] - 1), 0);
    EXPECT_EQ(mcb[3] | mcb[4] << 8, 250);
    EXPECT_EQ(MemProgramBytes, program);  // the callers keep the figures, not the allocator
    FreeBuffer(WinBufferSeg[4]);  // silent
    FreeBuffer(SaveBufferSeg[6]);
    EXPECT_EQ(MemProgramBytes, program);
    EXPECT_EQ(Beeps(), 0u);
    // Slots end at 25.
    EXPECT_EQ(AllocWindowBuffer(26), 0);  // no such slot
}

TEST(MemoryManager, FreeOfAParagraphThatIsNoBlockShowsErrorNine) {
    Start();
    headless::PushKeys({headless::keys::Enter});
    EXPECT_EQ(headless::RunToEnd([] { FreeBuffer(12345); }), 1);
    EXPECT_EQ(headless::RowText(1), "FREE ALLOCATED MEMORY ERROR --  Invalid memory block address" + std::string(20, ' '));
    EXPECT_EQ(headless::RowText(2), "Memory block address specified = 12345" + std::string(42, ' '));
    EXPECT_EQ(headless::CellAttr(1, 1), 0x0F);
    EXPECT_EQ(headless::CellAttr(2, 1), 0x0F);
    // The label is 33 characters long, so the number starts in column 34, in its own colour.
    EXPECT_EQ(headless::CellAttr(2, 34), 0x0E);
    EXPECT_EQ(headless::RowText(3, 1, 36), Blank36);  // the prompt, after its key
    EXPECT_EQ(headless::CursorRow(), 4);
    EXPECT_EQ(headless::CursorCol(), 1);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(headless::KeysLeft(), 0u);
}

TEST(MemoryManager, FreeInADamagedChainShowsErrorSeven) {
    Start();
    ASSERT_EQ(AllocWindowBuffer(1), 1);
    ASSERT_EQ(AllocWindowBuffer(2), 1);
    // DOS walks the chain from the front, so a bad signature here makes the free of the second,
    // intact block fail as well.
    PcMemory(static_cast<uint16_t>(WinBufferSeg[1] - 1), 0)[0] = 'X';  // the first buffer's header
    headless::PushKeys({headless::Char('k')});
    const uint16_t second = WinBufferSeg[2];
    EXPECT_EQ(headless::RunToEnd([second] { FreeBuffer(second); }), 1);
    EXPECT_EQ(headless::RowText(1, 1, 63), "FREE ALLOCATED MEMORY ERROR --  Memory control blocks destroyed");
    // Error seven has no address line, which moves the prompt up from row 3 to row 2.
    EXPECT_EQ(headless::RowText(2, 1, 36), Blank36);
    EXPECT_EQ(headless::RowText(3), std::string(80, ' '));
    EXPECT_EQ(headless::CursorRow(), 3);
    EXPECT_EQ(headless::CursorCol(), 1);

    // Waiting at the prompt: it is on row 2.
    Start();
    ASSERT_EQ(AllocWindowBuffer(1), 1);
    PcMemory(static_cast<uint16_t>(WinBufferSeg[1] - 1), 0)[0] = 'X';
    // With no key queued the run stops at the prompt, before it is wiped.
    EXPECT_EQ(headless::Run([] { FreeBuffer(WinBufferSeg[1]); }).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(2, 1, 36), " Please press any key to continue...");
}

TEST(MemoryManager, PopUpDuringAWindowCloseCountsFromTheTopWindow) {
    Start();
    OpenWindow(5, 5, 20, 70, 0x1F);
    OpenWindow(6, 6, 21, 71, 0x1F);
    WinBufferSeg[2] = 777;  // the top window's block is lost
    headless::PushKeys({headless::Char('k')});
    EXPECT_EQ(headless::RunToEnd([] { CloseWindow(); }), 1);
    // The top window's frame starts at (6,6), so its row 1, column 1 is (7,7). Columns 7 to 70 are
    // 64 cells: 60 of message and 4 blanks.
    EXPECT_EQ(headless::RowText(7, 7, 70), "FREE ALLOCATED MEMORY ERROR --  Invalid memory block address" +
                                               std::string(4, ' '));
    EXPECT_EQ(headless::RowText(8, 7, 42), "Memory block address specified = 777");
}

}  // namespace
