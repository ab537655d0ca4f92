// SPDX-License-Identifier: MIT
// Library start-up and shut-down, the DOS version check and the program end.
#include <cstring>

#include "library/services/services.h"
#include "library/window/window.h"

uint16_t DosMajorVersion;
uint16_t PspSegment;
uint16_t ProgramDataEnd;
uint8_t VideoMode;
uint8_t ScreenColumns;
uint8_t IsMonochrome;

// Globals of the save slots, the input line and the pick menu, whose start
// values the start-up sets.
uint16_t SaveBufferSeg[WindowSlots];
uint16_t MaxSaveSlots;
uint8_t RowBuffer[160];
uint8_t EditLineFlags;
uint8_t MenuItemCount;
uint8_t MenuHotKeys[31];
uint8_t MenuSelection;
uint8_t MenuAttr;
uint8_t MenuHighlightAttr;
uint8_t MenuTitleAttr;

namespace {

// The highest table slot a count may reach.
uint16_t LastSlot(uint16_t count) { return count < WindowSlots - 1 ? count : WindowSlots - 1; }

// The program's extent and the registers as its start-up code left them.
// Until the video set-up, nothing of the library reaches the display.
void TakeProgramStart() {
    ShowWrites = 0;
    WaitRetrace = 0;
    VideoSegment = 0;
    ScreenBytes = 0;  // a repaint before the video set-up (the shrink failure's) copies nothing

    const ProgramStart start = PcProgramStart();
    PspSegment = start.pspSegment;
    ProgramDataEnd = static_cast<uint16_t>(start.dataSegment + (start.stackTop + 1) / 16);
    ServiceRegs.DS = start.dataSegment;
    ServiceRegs.ES = start.dataSegment;
    ServiceRegs.Flags = start.flags;
    SaveRegSegs();
}

// The video mode picks the display's segment, whether copies wait for the
// retrace (every mode below 13 but the monochrome 7) and the text colour.
void SetUpVideo() {
    ServiceRegs.AX = 0x0F00;
    CallService(0x10);
    VideoMode = LowByte(ServiceRegs.AX);
    ScreenColumns = HighByte(ServiceRegs.AX);
    RestoreRegSegs();

    IsMonochrome = 0;
    WaitRetrace = 0;
    if (VideoMode == 7) {
        IsMonochrome = 1;
        VideoSegment = 0xB000;
    } else if (VideoMode < 13) {
        WaitRetrace = 1;
        VideoSegment = 0xB800;
    } else {
        VideoSegment = 0xB800;
    }
    ScreenBytes = static_cast<uint16_t>(ScreenColumns * 25 * 2);
    if (IsMonochrome == 1) {
        SetColor(15, 0, 0);
    } else {
        SetColor(14, 0, 0);
    }
}

// No window open, the pick menu's colours and first selection, room for 25
// windows and 25 saved screens.
void SetMenuAndLimits() {
    WindowCount = 0;
    MenuSelection = 1;
    MenuHighlightAttr = 0x4F;
    MenuAttr = 0x1F;
    MenuTitleAttr = 0x1E;
    MenuItemCount = 0;
    std::memset(MenuHotKeys, 0, sizeof MenuHotKeys);
    MaxWindows = 25;
    MaxSaveSlots = 25;
}

// Every window slot the whole screen with no buffer; no saved screens; the input
// line's flags and an empty recall ring.
void ClearSlots() {
    for (uint16_t n = 0; n < WindowSlots; ++n) {
        WinTop[n] = 1;
        WinLeft[n] = 1;
        WinBottom[n] = 25;
        WinRight[n] = 80;
        WinAttr[n] = 0x0E;
        WinShadow[n] = 0;
        WinBufferSeg[n] = 0;
    }
    for (uint16_t slot = 0; slot < WindowSlots; ++slot) SaveBufferSeg[slot] = 0;
    EditLineFlags = 0x0E;
    ClearRecallRing();
}

}  // namespace

void StartLibrary(uint16_t first, uint16_t second) {
    (void)first;  // both words are accepted and have no effect
    (void)second;

    TakeProgramStart();
    GetDosVersion();
    if (DosMajorVersion < 2) RefuseDosVersion();

    MeasureMemory();
    MemBufferBytes = 0;
    ShrinkProgramMemory();

    SetUpVideo();
    SetMenuAndLimits();
    CaptureScreen();
    ClearSlots();

    ShowOn();
    CursorOn();
    ShadowOn();
    FrameOn();
}

void ExitLibrary(uint8_t code) {
    CloseAllWindows();
    for (uint16_t n = 1; n <= LastSlot(MaxWindows); ++n) {
        if (WinBufferSeg[n] != 0) FreeBuffer(WinBufferSeg[n]);
    }
    for (uint16_t slot = 1; slot <= LastSlot(MaxSaveSlots); ++slot) {
        if (SaveBufferSeg[slot] != 0) FreeBuffer(SaveBufferSeg[slot]);
    }
    EndProgram(code);
}

void GetDosVersion() {
    ServiceRegs.AX = 0x3000;
    CallService(0x21);
    DosMajorVersion = LowByte(ServiceRegs.AX);
    RestoreRegSegs();
}

void RefuseDosVersion() {
    Beep(1);
    SetCursorPos(1, 1);
    DosWriteString("WRONG DOS VERSION\r\n");
    DosWriteString("THIS PROGRAM REQUIRES 2.00 OR HIGHER\r\n");
    EndProgram(1);
}

void EndProgram(uint8_t code) {
    ServiceRegs.AX = static_cast<uint16_t>(0x4C00 | code);
    CallService(0x21);
    PcEndReturned();
}

void DosWriteString(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        SetHighByte(ServiceRegs.AX, 0x02);
        SetLowByte(ServiceRegs.DX, static_cast<uint8_t>(*p));
        CallService(0x21);
        RestoreRegSegs();
    }
}
