// SPDX-License-Identifier: MIT
// The breadth-first walk: the directory table doubles as the queue of
// directories still to visit, and the progress window shows each one entered.
#include <cstring>

#include "library/services/services.h"
#include "library/window/window.h"
#include "treebuild/treebuild.h"

uint16_t EntryCount;
uint16_t CurrentEntry;
uint8_t Visited[MaxEntries + 1];
uint16_t PathOffset[MaxEntries + 1];
char PathPool[PoolLimit + 1];
uint16_t PoolUsed;
char WorkPath[66];
char SearchPattern[3];
uint8_t SearchArea[SearchAreaSize];

// Every entry below this one has been visited: the walk goes on from here.
static uint16_t FirstUnvisited = 1;

void WalkDrive() {
    ShowOff();
    OpenWindow(8, 5, 12, 75, TreeAttr);
    WriteText("Processing the following directories on the current drive:", 1, 2, TreeAttr);
    WriteText("Please wait a moment...", 3, 2, TreeAttr);
    ShowOn();
    FirstUnvisited = 1;
    ScanDirectory();
    if (EntryCount == 0) {
        CloseWindow();
        return;
    }
    while (CurrentEntry < EntryCount) {
        if (!NextUnvisited()) break;
        ShowCurrentDir();
        ScanDirectory();
    }
    CloseWindow();
}

void ScanDirectory() {
    Visited[CurrentEntry] = 1;
    uint8_t found = FindFirstDir();
    while (found) {
        AddDirectory();
        found = FindNextDir();
    }
}

void AddDirectory() {
    if ((SearchArea[SearchAttrOffset] & 0x10) == 0) return;
    const char* name = reinterpret_cast<const char*>(SearchArea + SearchNameOffset);
    std::size_t nameLength = strnlen(name, SearchAreaSize - SearchNameOffset);
    if (nameLength == SearchAreaSize - SearchNameOffset) return;  // no terminating zero
    if (nameLength <= 2 && std::memchr(name, '.', nameLength) != nullptr) return;
    if (EntryCount >= MaxEntries) return;

    ReadCurrentDir();
    std::size_t dirLength = std::strlen(CurDir);
    std::size_t separator = dirLength > 3 ? 1 : 0;
    // A path too long for the path buffers, or one the pool cannot hold, is not recorded.
    std::size_t pathLength = dirLength + separator + nameLength;
    if (pathLength > MaxPathLength) return;
    if (PoolUsed + pathLength + 1 > PoolLimit) return;

    std::memcpy(WorkPath, CurDir, dirLength);
    if (separator) WorkPath[dirLength] = '\\';
    std::memcpy(WorkPath + dirLength + separator, name, nameLength);
    WorkPath[pathLength] = 0;

    EntryCount += 1;
    Visited[EntryCount] = 0;
    StorePath(WorkPath, EntryCount);
}

void StorePath(const char* path, uint16_t entry) {
    std::size_t n = std::strlen(path) + 1;
    if (PoolUsed + n > PoolLimit) return;
    PathOffset[entry] = PoolUsed;
    std::memcpy(PathPool + PoolUsed, path, n);
    PoolUsed = static_cast<uint16_t>(PoolUsed + n);
}

uint16_t PathStart(uint16_t entry) {
    if (entry > EntryCount) {
        Beep(2);
        return 0;
    }
    return PathOffset[entry];
}

uint8_t NextUnvisited() {
    while (FirstUnvisited <= EntryCount && Visited[FirstUnvisited]) ++FirstUnvisited;
    for (uint16_t entry = FirstUnvisited; entry <= EntryCount; ++entry) {
        if (Visited[entry]) continue;
        EnterEntry(entry);
        if (CurrentEntry == entry) return 1;
        // Cannot be made current (gone, or on another file system): skip it for good.
        Visited[entry] = 1;
    }
    return 0;
}

void EnterEntry(uint16_t entry) {
    std::strcpy(WorkPath, PathPool + PathStart(entry));
    if (ChangeDir(WorkPath)) CurrentEntry = entry;
}

void ShowCurrentDir() {
    ReadCurrentDir();
    ClearRowSpan(10, 6, 74, TreeAttr);
    WriteText(CurDir, 2, 2, TreeAttr);
}

void SetSearchArea() {
    RestoreRegSegs();
    ServiceRegs.AX = 0x1A00;
    ServiceRegs.DX = 0;
    CallBuffers buffers;
    buffers.ds = SearchArea;
    buffers.dsSize = sizeof SearchArea;
    CallService(0x21, buffers);
}

uint8_t FindFirstDir() {
    SetSearchArea();
    RestoreRegSegs();
    ServiceRegs.AX = 0x4E00;
    ServiceRegs.CX = 0x10;
    ServiceRegs.DX = 0;
    CallBuffers buffers;
    buffers.ds = SearchPattern;
    buffers.dsSize = sizeof SearchPattern;
    CallService(0x21, buffers);
    // Any refusal, not only "no more files", means there is nothing to record.
    if ((ServiceRegs.Flags & CarryFlag) != 0) return 0;
    return ServiceRegs.AX == 2 || ServiceRegs.AX == 0x12 ? 0 : 1;
}

uint8_t FindNextDir() {
    RestoreRegSegs();
    ServiceRegs.AX = 0x4F00;
    CallService(0x21);
    return (ServiceRegs.Flags & CarryFlag) == 0 ? 1 : 0;
}
