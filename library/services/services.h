// SPDX-License-Identifier: MIT
// Library services: start-up and shut-down, the memory manager, and the clock,
// calendar and disk services.
#pragma once

#include <cstdint>

#include "library/screen/screen.h"
#include "library/window/window.h"

// ---- Start-up and shut-down (startup.cpp) ----
extern uint16_t DosMajorVersion;
extern uint16_t PspSegment;
extern uint16_t ProgramDataEnd;
extern uint8_t VideoMode;
extern uint8_t ScreenColumns;
extern uint8_t IsMonochrome;

void StartLibrary(uint16_t first, uint16_t second);
[[noreturn]] void ExitLibrary(uint8_t code = 0);
void GetDosVersion();
[[noreturn]] void RefuseDosVersion();
// DOS function 4Ch with this exit code.
[[noreturn]] void EndProgram(uint8_t code);
// DOS character output (function 02h) of each character of a zero-terminated text.
void DosWriteString(const char* text);

// ---- Memory manager (memory_manager.cpp) ----
constexpr uint16_t BufferBytes = 4000;
extern uint32_t MemProgramBytes;
extern uint32_t MemFreeBytes;
extern uint32_t MemTotalBytes;
extern uint32_t MemConventionalBytes;
extern uint32_t MemSystemBytes;
extern uint32_t MemBufferBytes;

void MeasureMemory();
void MeasureSystemMemory();
void ShrinkProgramMemory();
uint16_t AllocWindowBuffer(uint16_t slot);
uint16_t AllocSaveBuffer(uint8_t slot);
void FreeBuffer(uint16_t paragraph);

// ---- Clock, calendar and disk (clock_calendar.cpp, disk_space.cpp) ----
extern uint16_t TimeHours;
extern uint16_t TimeMinutes;
extern uint16_t TimeSeconds;
extern uint16_t DateMonth;
extern uint16_t DateDay;
extern uint16_t DateYear;
extern uint16_t DiskSectorsPerCluster;
extern uint16_t DiskBytesPerSector;
extern uint16_t DiskFreeClusters;
extern uint16_t DiskTotalClusters;
extern uint32_t DiskBytesPerCluster;
extern uint32_t DiskFreeBytes;
extern uint32_t DiskTotalBytes;
extern double DiskFreePercent;

void GetTime();
void WaitSeconds(uint16_t seconds);
void GetDate();
void SetTime(uint16_t hours, uint16_t minutes, uint16_t seconds);
void SetDate(uint16_t month, uint16_t day, uint16_t year);
void GetDiskSpace();
