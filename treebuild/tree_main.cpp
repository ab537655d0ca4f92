// SPDX-License-Identifier: MIT
// Start-up, the driver with its move to the root and back, and the reading of
// the current directory.
#include <cstring>

#include "library/services/services.h"
#include "library/window/window.h"
#include "treebuild/treebuild.h"

uint8_t TreeAttr;
uint8_t SavedCursorVisible;
char OrigDir[66];
char CurDir[66];
uint8_t TreeWriteFailed;
uint8_t RootNotReached;

void TreeMain() {
    StartLibrary(1, 1);
    SavedCursorVisible = CursorVisible;
    CursorOff();
    TreeAttr = IsMonochrome == 1 ? 0x70 : 0x4F;
    TreeWriteFailed = 0;
    RootNotReached = 0;
    BuildTree();
    if (SavedCursorVisible == 1) CursorOn();
    if (TreeWriteFailed == 1) {
        // Tidy the screen as the normal end does, then report the failure.
        CloseAllWindows();
        FileErrorStop("CANNOT WRITE TREE FILE TCREST.TRE IN ROOT DIRECTORY");
    }
    // No tree without the root: the shell hears of it through the exit code.
    ExitLibrary(RootNotReached == 1 ? 1 : 0);
}

void BuildTree() {
    ReadCurrentDir();
    std::strcpy(OrigDir, CurDir);
    if (ChangeDir("\\")) {
        WalkAndStore();
    } else {
        RootNotReached = 1;
        DosWriteString("\r\nROOT DIRECTORY NOT FOUND ON CURRENT DRIVE");
        DosWriteString("\r\nPRESS ANY KEY TO ABORT TREE ACCESS...");
        ReadKeyDos();
    }
    ChangeDir(OrigDir);
}

void WalkAndStore() {
    std::strcpy(SearchPattern, "*.");
    SetSearchArea();
    PoolUsed = 0;
    CurrentEntry = 0;
    EntryCount = 0;
    ResetOrder();
    WalkDrive();
    if (EntryCount > 0) SortTree();
    WriteTreeFile();
}

uint8_t ChangeDir(const char* path) {
    CpuRegs regs{};
    regs.AX = 0x3B00;
    CallBuffers buffers;
    buffers.ds = const_cast<char*>(path);
    buffers.dsSize = std::strlen(path) + 1;
    CallInterrupt(0x21, regs, buffers);
    return (regs.Flags & CarryFlag) == 0 ? 1 : 0;
}

void ReadCurrentDir() {
    CpuRegs regs{};
    regs.AX = 0x1900;
    CallInterrupt(0x21, regs);
    uint8_t drive = LowByte(regs.AX);
    CurDir[0] = static_cast<char>('A' + drive);
    CurDir[1] = ':';
    CurDir[2] = '\\';
    CurDir[3] = 0;

    // DOS's 64-byte answer; a directory too deep for the 66-byte form counts as refused.
    char dir[64];
    dir[0] = 0;
    regs = CpuRegs{};
    regs.AX = 0x4700;
    regs.DX = static_cast<uint16_t>(drive + 1);
    CallBuffers buffers;
    buffers.ds = dir;
    buffers.dsSize = sizeof dir;
    CallInterrupt(0x21, regs, buffers);
    if ((regs.Flags & CarryFlag) != 0) return;
    std::size_t length = strnlen(dir, sizeof dir);
    if (length + 3 >= sizeof CurDir) return;
    std::memcpy(CurDir + 3, dir, length);
    CurDir[3 + length] = 0;
}
