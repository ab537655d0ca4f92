// SPDX-License-Identifier: MIT
// The screen layer: the off-screen screen buffer and its copies to the display,
// text output, the cursor, the border, the shared register block for BIOS and
// DOS calls, speaker tones, the key wait and the window switches.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// ---- Screen buffer and refresh (screen_buffer.cpp) ----
extern uint8_t ScreenBuffer[4100];
extern uint8_t ShowWrites;
extern uint16_t VideoSegment;   // set by StartLibrary
extern uint16_t ScreenBytes;    // set by StartLibrary
extern uint8_t WaitRetrace;     // set by StartLibrary

void ShowOn();
void ShowOff();
void RefreshScreen();
void RefreshScreenHalves();
void CaptureScreen();
void FlushSpan(uint16_t offset, uint16_t bytes);
void CaptureRegion(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
void ShowRowSpan(uint8_t row, uint8_t fromCol, uint8_t toCol);
void ShowBlock(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
// Waits until the status port shows the vertical retrace (only when WaitRetrace is 1).
void WaitForRetrace();

// ---- Text output (text_output.cpp) ----
extern uint8_t CurrentAttr;

void SetColor(uint8_t fore, uint8_t back, uint8_t blink);
void WriteText(const char* text, uint8_t row, uint8_t col, uint8_t attr);
void WriteTextWin(const char* text, uint8_t row, uint8_t col, uint8_t attr);
void WriteTextAbs(const char* text, uint8_t row, uint8_t col, uint8_t attr);
void FillChar(uint8_t ch, uint8_t row, uint8_t col, uint8_t count, uint8_t attr);
void ClearRowSpan(uint8_t row, uint8_t fromCol, uint8_t toCol, uint8_t attr);
uint8_t ReadScreenChar(uint8_t row, uint8_t col);
uint8_t ReadScreenAttr(uint8_t row, uint8_t col);
// The length of a zero-terminated text, counted to 255 at the most.
inline uint8_t ShortLength(const char* text) {
    uint8_t n = 0;
    while (text[n] != 0 && n < 255) ++n;
    return n;
}
// a-z as A-Z; every other byte as it is.
inline uint8_t UpperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

// ---- Cursor, border and service calls (service_calls.cpp, cursor.cpp) ----
extern CpuRegs ServiceRegs;
extern uint16_t SavedRegDS;
extern uint16_t SavedRegES;
extern uint16_t SavedRegFlags;
extern uint8_t CursorVisible;

void SaveRegSegs();
void RestoreRegSegs();
void ClearRegFlags();
// The interrupt call on ServiceRegs.
void CallService(uint8_t number, const CallBuffers& buffers = {});
// The DOS call variant: the values go to AX, DX, BX, CX and DS in that order;
// DS becomes the program's data segment when no fifth value is given.
void DosCall(uint16_t ax);
void DosCall(uint16_t ax, uint16_t dx);
void DosCall(uint16_t ax, uint16_t dx, uint16_t bx);
void DosCall(uint16_t ax, uint16_t dx, uint16_t bx, uint16_t cx);
void DosCall(uint16_t ax, uint16_t dx, uint16_t bx, uint16_t cx, uint16_t ds);

void CursorOff();
void CursorOn();
void SetCursorPos(uint8_t row, uint8_t col);
void SetBorder(uint8_t colour);

// ---- Tones, key wait and window switches (tones.cpp, key_wait.cpp, switches.cpp) ----
constexpr uint32_t TimerClock = 1193182;
extern uint8_t ShadowFlag;
extern uint8_t FrameFlag;

void SetToneDivisor(uint16_t divisor);
void SpeakerOn();
void SpeakerOff();
void Delay(uint16_t units);
void SetToneFreq(uint16_t hz);
void Tone(uint16_t hz, uint16_t units);
void Beep(uint8_t times);

// The system's key codes: ordinary keys give their character, extended keys 80h + scan code.
constexpr uint8_t KeyCtrlB = 0x02;
constexpr uint8_t KeyBackspace = 0x08;
constexpr uint8_t KeyEnter = 0x0D;
constexpr uint8_t KeyCtrlX = 0x18;
constexpr uint8_t KeyCtrlZ = 0x1A;
constexpr uint8_t KeyEsc = 0x1B;
constexpr uint8_t KeyAltT = 0x94;
constexpr uint8_t KeyAltA = 0x9E;
constexpr uint8_t KeyAltG = 0xA2;
constexpr uint8_t KeyAltH = 0xA3;
constexpr uint8_t KeyF1 = 0xBB;
constexpr uint8_t KeyF10 = 0xC4;
constexpr uint8_t KeyHome = 0xC7;
constexpr uint8_t KeyUp = 0xC8;
constexpr uint8_t KeyPgUp = 0xC9;
constexpr uint8_t KeyLeft = 0xCB;
constexpr uint8_t KeyRight = 0xCD;
constexpr uint8_t KeyEnd = 0xCF;
constexpr uint8_t KeyDown = 0xD0;
constexpr uint8_t KeyPgDn = 0xD1;
constexpr uint8_t KeyIns = 0xD2;
constexpr uint8_t KeyDel = 0xD3;
constexpr uint8_t KeyCtrlLeft = 0xF3;
constexpr uint8_t KeyCtrlRight = 0xF4;
constexpr uint8_t KeyCtrlEnd = 0xF5;

// Key code of an extended key with BIOS scan code `scan` (80h + scan; scan codes
// from 78h on give 80h + scan - 78h; scan code 3 gives 0).
uint8_t ExtendedKeyCode(uint8_t scan);
uint8_t WaitKey();
// The DOS key read: function 08h (wait, no echo, DOS's Ctrl-C check), an
// extended key read as its two bytes and given as one key code.
uint8_t ReadKeyDos();

void ShadowOn();
void ShadowOff();
void FrameOn();
void FrameOff();
