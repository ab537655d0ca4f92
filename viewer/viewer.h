// SPDX-License-Identifier: MIT
// TCRESTVW, the file viewer: its global state and its operations.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// ---- Sizes ----
constexpr uint16_t ImageBytes = 30001;      // the block read from the start of the file
constexpr uint16_t LineTableSize = 5001;    // LineStart entries 0..5000
constexpr uint16_t MaxTextLines = 4999;     // leaves room for the end entry
constexpr uint8_t FileNameChars = 65;
constexpr uint8_t LineTextChars = 78;
constexpr uint8_t PageRows = 15;

// ---- Start-up and driver (viewer_main.cpp) ----
extern CpuRegs ViewerRegs;   // the viewer's own register block for its DOS calls
extern char FileName[FileNameChars + 1];
extern uint8_t FileNameTooLong;   // 1: the first word had more than 65 characters; it is never opened
extern uint16_t FileHandle;
extern uint32_t FileSize;
extern uint8_t CursorWasVisible;
extern uint8_t TextMode;
extern uint8_t HexMode;
extern uint8_t FixedForDisplay;
extern uint16_t TopLine;

extern char TitleText[33];
extern char DateText[10];
extern char VersionText[12];
extern char PressAnyKeyText[29];
extern char EndOfTextMarker[79];
extern char EndOfNonTextMarker[79];

extern uint8_t AttrPage;
extern uint8_t AttrHeading;
extern uint8_t AttrLabel;
extern uint8_t AttrValue;
extern uint8_t AttrMessage;
extern uint8_t AttrHelp;

[[noreturn]] void ViewerMain();
void RunViewer();
uint8_t OpenViewedFile();
void MeasureFileSize();
void ResetViewState();
[[noreturn]] void ShowOpenError();
// Ends the program with exit code `code`: 1 after a file that could not be opened.
[[noreturn]] void ExitViewer(uint8_t code = 0);
// Start-up steps of their own, so that the host's --version and the tests can use them.
void SetTitleStrings();
void PickColourSet();   // by the library's IsMonochrome
// FileName := the first word of the command tail in the program's PSP.
void TakeFileName();
// The DOS call (INT 21h) on ViewerRegs; 1 when DOS reports success.
uint8_t ViewerDos(const CallBuffers& buffers = {});
// A DOS error on the open file: the error line on the standard output, exit code 1.
[[noreturn]] void StopOnFileError(const char* what);

// ---- File image (file_image.cpp) ----
struct FileImageRecord {
    uint8_t Bytes[ImageBytes];
    uint16_t ByteCount;
    uint16_t LineCount;
    uint16_t LineStart[LineTableSize];
};
extern FileImageRecord FileImage;

void LoadFileImage();
void ClearFileImage();
void IndexTextLines();
void CountHexLines();
void AskFixForDisplay();
void ShowReadingMessage();
void ShowTooBig();

// ---- Page rendering (page.cpp) ----
extern char LineText[LineTextChars + 1];
extern uint8_t HexLineBytes[17];   // indices 1-16
extern char NumberText[12];

void DrawPage(uint16_t first);
void DrawTextLine(uint16_t start, uint16_t end, uint8_t row);
void DrawHexLine(uint16_t n, uint8_t row);
void ScrollForward(uint16_t t);
void ScrollBack(uint16_t t);
void ShowTopLine();
void ShowCounts();
// NumberText := value in decimal, right-justified in `width` columns padded with `fill`
// (width 0: as many digits as needed).
void FormatNumber(uint32_t value, uint8_t width, char fill);

// ---- Key loop and navigation (key_loop.cpp) ----
[[noreturn]] void KeyLoop();
void GoToLineDialog();
void ExitPrompt();
void SwitchToHex();
void SwitchToText();
void ShowChangingModes();
// The go-to field's text as a line number: 0 for no digits or more than 65,535,
// 65,535 for a negative number.
uint16_t ReadLineNumber(const char* text);

// ---- Viewer screens (screens.cpp) ----
void DrawViewScreen();
void ShowHelp();
void ShowAbout();
void DrawWindowCaptions(const char* caption, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
