// SPDX-License-Identifier: MIT
// The window layer: the window stack and its rectangle primitives, screen
// clearing, prompts and fatal stops, the input line, saved screens, screen files,
// screen transitions and the pick menu.
#pragma once

#include <cstdint>

#include "library/screen/screen.h"

// ---- Window stack (window_stack.cpp, rectangles.cpp) ----
constexpr uint16_t WindowSlots = 26;
extern uint16_t WindowCount;
extern uint16_t MaxWindows;
extern uint8_t WinTop[WindowSlots];
extern uint8_t WinLeft[WindowSlots];
extern uint8_t WinBottom[WindowSlots];
extern uint8_t WinRight[WindowSlots];
extern uint8_t WinAttr[WindowSlots];
extern uint8_t WinShadow[WindowSlots];
extern uint16_t WinBufferSeg[WindowSlots];
extern uint8_t ScratchScreen[4001];

void OpenWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
void CloseWindow();
void CloseAllWindows();
void SaveWindowBackground(uint16_t window);
void RestoreWindowBackground(uint16_t window);
void DrawShadow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
void DrawFrame(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
void ClearBox(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
#ifndef TCREST_TREE_BUILD
void ColorBox(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attr);
#endif
void ScrollBox(uint8_t direction, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
               uint8_t lines, uint8_t attr);
void ScrollWindow(int16_t lines);

// ---- Screen clearing, prompts and fatal stops (clear_and_prompts.cpp, fatal_stops.cpp) ----
void ClearScreen();
void PressAnyKey(uint8_t row, uint8_t col);
[[noreturn]] void FatalScreenStop(const char* message);
[[noreturn]] void OutOfMemoryStop(const char* message);
void DosWriteAtHome(const char* text);
// A DOS error on a file that was opened: `text` and CR LF through DOS character
// output, then exit code 1.
[[noreturn]] void FileErrorStop(const char* text);

// ---- Input line (input_line.cpp, line_editor.cpp, recall_ring.cpp) ----
extern uint8_t EditLineFlags;
uint8_t InputLine(char* buffer, uint8_t maxlen, uint8_t row, uint8_t col, uint8_t attr);
// Empties the recall ring shared by every input line (at library start-up).
void ClearRecallRing();

// ---- Saved screens, screen files and transitions (saved_screens.cpp, screen_files.cpp, transitions.cpp) ----
extern uint16_t SaveBufferSeg[WindowSlots];
extern uint16_t MaxSaveSlots;
extern uint8_t RowBuffer[160];

void SaveScreen(uint8_t slot);
void RestoreScreen(uint8_t slot);
void RestoreScreenReveal(uint8_t slot);
void SaveScreenFile(const char* name);
void LoadScreenFile(const char* name);
void RevealEdgesIn();
void RevealMiddleOut();
void SlideInScratch();
void SplitAway();

// ---- Pick menu (pick_menu.cpp) ----
extern uint8_t MenuItemCount;
extern uint8_t MenuHotKeys[31];
extern uint8_t MenuSelection;
extern uint8_t MenuAttr;
extern uint8_t MenuHighlightAttr;
extern uint8_t MenuTitleAttr;

uint8_t MenuSelect(uint8_t top, uint8_t left, uint8_t width, const char* const* items, uint8_t draw);
void ClearMenuKeys();
