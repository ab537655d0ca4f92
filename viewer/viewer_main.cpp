// SPDX-License-Identifier: MIT
// The viewer's start-up, its command-line rule, the driver, the open-error
// window and the one way out.
#include <cstring>

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

// Takes the viewer from start-up to its exit. ViewerMain starts the library, reads the file name
// and sets colours and modes; RunViewer then draws the screen, opens and measures the file and
// enters the key loop, which does not return. DOS calls share ViewerRegs: a caller loads the
// registers, ViewerDos makes the call, and the result or error code is read from the same block. A
// file that cannot be opened ends in ShowOpenError, a later DOS error in StopOnFileError.
CpuRegs ViewerRegs;

char FileName[FileNameChars + 1];
uint8_t FileNameTooLong;
uint16_t FileHandle;
uint32_t FileSize;
uint8_t CursorWasVisible;
// TextMode and HexMode are set as a pair, one 1 and the other 0; drawing code tests whichever
// suits it, so never change one alone.
uint8_t TextMode;
uint8_t HexMode;
uint8_t FixedForDisplay;
uint16_t TopLine;

char TitleText[33];
char DateText[10];
char VersionText[12];
char PressAnyKeyText[29];
char EndOfTextMarker[79];
char EndOfNonTextMarker[79];

uint8_t AttrPage;
uint8_t AttrHeading;
uint8_t AttrLabel;
uint8_t AttrValue;
uint8_t AttrMessage;
uint8_t AttrHelp;

// The arrays are exactly as long as these texts with their terminators, so a longer text needs a
// larger array here and in the header. Calling this again just writes the same text.
void SetTitleStrings() {
    std::strcpy(TitleText, "TALLOWCREST - VIEW FILE Function");
    std::strcpy(DateText, "July 1989");
    std::strcpy(VersionText, "Version 1.0");
    std::strcpy(PressAnyKeyText, "Press any key to continue...");
    std::strcpy(EndOfTextMarker,
                "-------------------------- >>> END OF TEXT FILE <<< --------------------------");
    std::strcpy(EndOfNonTextMarker,
                "------------------------ >>> END OF NON-TEXT FILE <<< ------------------------");
}

// Must run before the first screen is drawn, since the attributes are zero until then. The low
// four bits are the foreground and the bits above them the background: 0x1F is bright white on
// blue.
void PickColourSet() {
    if (IsMonochrome == 1) {
        AttrPage = 0x0F;
        AttrHeading = 0x70;
        AttrLabel = 0x07;
        AttrValue = 0x0F;
        AttrMessage = 0x70;
        AttrHelp = 0x70;
    } else {
        AttrPage = 0x4F;
        AttrHeading = 0x70;
        AttrLabel = 0x0F;
        AttrValue = 0x0E;
        AttrMessage = 0x2F;
        AttrHelp = 0x1F;
    }
}

namespace {

uint16_t NameLength;

// Adds one character to FileName; a 66th marks the word as too long.
void PutNameChar(uint8_t ch) {
    // Characters past the 65th are dropped, but those already stored stay terminated and can be
    // shown in the error window.
    if (NameLength < FileNameChars) {
        FileName[NameLength] = static_cast<char>(ch);
        NameLength = static_cast<uint16_t>(NameLength + 1);
        FileName[NameLength] = 0;
    } else {
        FileNameTooLong = 1;
    }
}

}  // namespace

// Words are split at blanks only. A word opened by ' or " runs to the same quote
// (a doubled quote inside stands for one) and keeps its case; any other word ends
// at the next blank and has a-z turned into capitals.
void TakeFileName() {
    FileName[0] = 0;
    FileNameTooLong = 0;
    NameLength = 0;
    const uint8_t* tail = PcMemory(PcProgramStart().pspSegment, 0x80);
    // The tail is a count byte at 80h followed by the text, and the 256-byte PSP has room for 127
    // characters after the count.
    uint16_t length = tail[0] > 127 ? 127 : tail[0];
    const uint8_t* text = tail + 1;
    for (uint16_t k = 0; k < length; ++k) {
        if (text[k] == 0x0D) {
            length = k;
            break;
        }
    }
    uint16_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    if (i >= length) return;
    const uint8_t quote = text[i];
    if (quote == '"' || quote == '\'') {
        ++i;
        while (i < length) {
            if (text[i] == quote) {
                // 'it''s' gives it's. Without a closing quote the name runs to the end of the
                // tail.
                if (i + 1 < length && text[i + 1] == quote) {
                    PutNameChar(quote);
                    i = static_cast<uint16_t>(i + 2);
                    continue;
                }
                break;
            }
            PutNameChar(text[i]);
            ++i;
        }
    } else {
        while (i < length && text[i] != ' ') {
            PutNameChar(UpperAscii(text[i]));
            ++i;
        }
    }
}

uint8_t ViewerDos(const CallBuffers& buffers) {
    ViewerRegs.DS = PcProgramStart().dataSegment;
    // Cleared so that a carry seen after the call was set by the call.
    ViewerRegs.Flags = 0;
    CallInterrupt(0x21, ViewerRegs, buffers);
    return (ViewerRegs.Flags & CarryFlag) ? 0 : 1;
}

void StopOnFileError(const char* what) {
    static char line[128];
    // AX still holds the error code of the failed call, so no other call on ViewerRegs may come in
    // between. With a five-digit code and a 65-character name, the buffer leaves 29 characters for
    // what.
    FormatNumber(ViewerRegs.AX, 0, ' ');
    std::strcpy(line, "TCRESTVW: DOS error ");
    std::strcat(line, NumberText);
    std::strcat(line, " while ");
    std::strcat(line, what);
    std::strcat(line, " ");
    std::strcat(line, FileName);
    FileErrorStop(line);
}

uint8_t OpenViewedFile() {
    if (FileNameTooLong == 1) return 0;
    ViewerRegs.AX = 0x3D00;   // open, read only
    ViewerRegs.DX = 0;
    CallBuffers buffers;
    buffers.ds = FileName;
    if (ViewerDos(buffers) == 0) return 0;
    FileHandle = ViewerRegs.AX;
    return 1;
}

void MeasureFileSize() {
    ViewerRegs.AX = 0x4202;   // move to the end
    ViewerRegs.BX = FileHandle;
    ViewerRegs.CX = 0;
    ViewerRegs.DX = 0;
    if (ViewerDos() == 0) StopOnFileError("measuring");
    // DOS returns the new position in DX:AX, which at the end of the file is its size: DX = 1 and
    // AX = 0x86A0 make 100000.
    FileSize = (static_cast<uint32_t>(ViewerRegs.DX) << 16) | ViewerRegs.AX;
    // Without this step the first read would start at the end of the file and find nothing.
    ViewerRegs.AX = 0x4200;   // back to the start
    ViewerRegs.BX = FileHandle;
    ViewerRegs.CX = 0;
    ViewerRegs.DX = 0;
    if (ViewerDos() == 0) StopOnFileError("positioning in");
}

void ResetViewState() { FixedForDisplay = 0; }

void ShowOpenError() {
    ShowOff();
    OpenWindow(8, 5, 13, 75, AttrMessage);
    WriteText("Could not access file or invalid file name.", 1, 2, AttrMessage);
    WriteText("Looking for...", 2, 2, AttrMessage);
    WriteText(FileName, 2, 17, AttrMessage);
    WriteText("Syntax is: TCRESTVW \\path\\filename", 3, 2, AttrMessage);
    WriteText("Press any key to EXIT.", 4, 2, AttrMessage);
    ShowOn();
    Beep(1);
    ReadKeyDos();
    // The open failed: the shell hears of it through the exit code.
    ExitViewer(1);
}

void ExitViewer(uint8_t code) {
    CloseAllWindows();
    // Restores the cursor only if it was on at the start; the viewer itself runs with it off.
    if (CursorWasVisible == 1) CursorOn();
    ShowOff();
    ClearScreen();
    ShowOn();
    ExitLibrary(code);
}

void RunViewer() {
    DrawViewScreen();
    if (OpenViewedFile() == 0) ShowOpenError();
    ShowReadingMessage();
    ResetViewState();
    MeasureFileSize();
    KeyLoop();
}

void ViewerMain() {
    StartLibrary(1, 1);
    // Has to be saved before CursorOff, or ExitViewer could not tell what to restore.
    CursorWasVisible = CursorVisible;
    CursorOff();
    SetTitleStrings();
    TakeFileName();
    PickColourSet();
    // Set before RunViewer, because DrawViewScreen looks at the mode to decide on the hex
    // headings.
    TextMode = 1;
    HexMode = 0;
    RunViewer();
    ExitViewer();
}
