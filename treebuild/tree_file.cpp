// SPDX-License-Identifier: MIT
// The tree file TCREST.TRE: a root record "\" and one record per directory,
// each a CR LF line. It is written to a new temporary file in the root, made
// durable, and only then renamed over the old tree file, so that a failure
// never leaves a damaged or half-written TCREST.TRE behind.
#include <cstring>

#include "library/services/services.h"
#include "library/window/window.h"
#include "treebuild/treebuild.h"

uint16_t TreeFile;
char TempTreePath[80];

static const char TreeFileName[] = "TCREST.TRE";

// One direct DOS call with the file handle in BX; 1 when DOS returned without carry.
static uint8_t FileCall(uint16_t ax, CpuRegs& regs, const CallBuffers& buffers = {}) {
    regs.AX = ax;
    CallInterrupt(0x21, regs, buffers);
    return (regs.Flags & CarryFlag) == 0 ? 1 : 0;
}

// DOS function 40h; a write cut short (disk full, size limit) counts as failed.
static uint8_t WriteRecordPart(const char* text) {
    std::size_t length = std::strlen(text);
    CpuRegs regs{};
    regs.BX = TreeFile;
    regs.CX = static_cast<uint16_t>(length);
    CallBuffers buffers;
    buffers.ds = const_cast<char*>(text);
    buffers.dsSize = length;
    if (!FileCall(0x4000, regs, buffers)) return 0;
    return regs.AX == length ? 1 : 0;
}

// A record: the path without its drive letter and colon, then CR LF.
static uint8_t WriteRecord(const char* fullPath) {
    return WriteRecordPart(fullPath + 2) && WriteRecordPart("\r\n");
}

static uint8_t WriteRecords() {
    ReadCurrentDir();
    if (!WriteRecord(CurDir)) return 0;
    for (uint16_t p = 1; p <= EntryCount; ++p) {
        uint16_t entry = SortOrder[p];
        std::strcpy(WorkPath, PathPool + PathStart(entry));
        if (!WriteRecord(WorkPath)) return 0;
    }
    return 1;
}

static uint8_t CommitAndClose() {
    CpuRegs regs{};
    regs.BX = TreeFile;
    uint8_t committed = FileCall(0x6800, regs);
    regs = CpuRegs{};
    regs.BX = TreeFile;
    uint8_t closed = FileCall(0x3E00, regs);
    return committed && closed;
}

static uint8_t RenameOverTreeFile() {
    CpuRegs regs{};
    CallBuffers buffers;
    buffers.ds = TempTreePath;
    buffers.dsSize = sizeof TempTreePath;
    buffers.es = const_cast<char*>(TreeFileName);
    buffers.esSize = sizeof TreeFileName;
    return FileCall(0x5600, regs, buffers);
}

static void RemoveTempFile() {
    CpuRegs regs{};
    CallBuffers buffers;
    buffers.ds = TempTreePath;
    buffers.dsSize = sizeof TempTreePath;
    FileCall(0x4100, regs, buffers);
}

static void ShowStoringWindow() {
    ShowOff();
    OpenWindow(8, 5, 12, 75, TreeAttr);
    WriteText("Storing the directory tree for this drive in the", 1, 2, TreeAttr);
    WriteText("root directory. The file is called TCREST.TRE.", 2, 2, TreeAttr);
    WriteText("Please wait a moment...", 3, 2, TreeAttr);
    ShowOn();
}

void WriteTreeFile() {
    if (!ChangeDir("\\")) {
        TreeWriteFailed = 1;
        return;
    }

    // A new file of a unique name in the root, created exclusively by DOS.
    std::memset(TempTreePath, 0, sizeof TempTreePath);
    std::strcpy(TempTreePath, "\\");
    CpuRegs regs{};
    regs.CX = 0;
    CallBuffers buffers;
    buffers.ds = TempTreePath;
    buffers.dsSize = sizeof TempTreePath;
    if (!FileCall(0x5A00, regs, buffers)) {
        TreeWriteFailed = 1;
        return;
    }
    TreeFile = regs.AX;

    ShowStoringWindow();
    uint8_t written = WriteRecords();
    uint8_t closed = CommitAndClose();
    if (!written || !closed || !RenameOverTreeFile()) {
        RemoveTempFile();
        CloseWindow();
        TreeWriteFailed = 1;
        return;
    }
    WaitSeconds(1);
    CloseWindow();
}
