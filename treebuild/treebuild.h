// SPDX-License-Identifier: MIT
// TCRESTTR, the tree builder: records every directory of the current drive
// breadth-first from the root and stores the sorted paths in TCREST.TRE in the
// root directory.
#pragma once

#include <cstdint>

// ---- Start-up and driver (tree_main.cpp) ----
extern uint8_t TreeAttr;             // 70h on a monochrome adapter, else 4Fh
extern uint8_t SavedCursorVisible;   // CursorVisible right after StartLibrary
extern char OrigDir[66];             // full current directory at start, e.g. C:\DOS\UTIL
extern char CurDir[66];              // full current directory as last read by ReadCurrentDir
extern uint8_t TreeWriteFailed;      // 1 when the tree file could not be written safely
extern uint8_t RootNotReached;       // 1 when the drive's root could not be made current

[[noreturn]] void TreeMain();
void BuildTree();
void WalkAndStore();
void ReadCurrentDir();
// DOS function 3Bh with a zero-terminated path; 1 when DOS accepted it.
uint8_t ChangeDir(const char* path);

// ---- Directory walk (directory_walk.cpp) ----
constexpr uint16_t MaxEntries = 1400;
constexpr uint16_t PoolLimit = 38000;       // a path is stored only while PoolUsed stays at most this
constexpr uint16_t MaxPathLength = 65;      // longest full path, drive included
constexpr uint16_t SearchNameOffset = 0x1E;
constexpr uint16_t SearchAttrOffset = 0x15;
// The platform's search area carries long names, so it is larger than DOS's 43 bytes.
constexpr uint16_t SearchAreaSize = SearchNameOffset + 256;

extern uint16_t EntryCount;
extern uint16_t CurrentEntry;
extern uint8_t Visited[MaxEntries + 1];
extern uint16_t PathOffset[MaxEntries + 1];
extern char PathPool[PoolLimit + 1];
extern uint16_t PoolUsed;
extern char WorkPath[66];
extern char SearchPattern[3];
extern uint8_t SearchArea[SearchAreaSize];

void WalkDrive();
void ScanDirectory();
void AddDirectory();
void StorePath(const char* path, uint16_t entry);
uint16_t PathStart(uint16_t entry);
uint8_t NextUnvisited();
void EnterEntry(uint16_t entry);
void ShowCurrentDir();
void SetSearchArea();
uint8_t FindFirstDir();
uint8_t FindNextDir();

// ---- Sort (tree_sort.cpp) ----
extern uint16_t SortOrder[MaxEntries + 1];

void ResetOrder();
void SwapOrder(uint16_t a, uint16_t b);
// 1 when path x sorts after path y (letters a-z count as A-Z).
uint8_t PathGreater(const char* x, const char* y);
void SortPaths(uint16_t n);
// The sort's places of positions 1..n (0 the first in order), and one pass of the
// bubble sort over positions 1..last of them; it returns the swaps it made.
extern int16_t SortPlace[MaxEntries + 1];
uint16_t BubblePass(uint16_t last);
void SortTree();

// ---- Tree file (tree_file.cpp) ----
extern uint16_t TreeFile;
extern char TempTreePath[80];        // the temporary file in the root, name filled in by DOS

void WriteTreeFile();
