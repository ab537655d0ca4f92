// SPDX-License-Identifier: MIT
// The viewer's fixed screens: the view screen around the page, the two help
// pages and the about box.
#include <cstring>

#include "library/screen/screen.h"
#include "library/window/window.h"
#include "viewer/viewer.h"

namespace {

// Draws the fixed screens with the screen and window calls of the library. DrawViewScreen lays out
// the title, status and key rows and opens the page window, which it leaves open for the page to
// be drawn in. Help and about open their windows on top of that, wait for a key and close them
// again, so the window stack is as they found it. Drawing is bracketed by ShowOff and ShowOn, so
// that a screen is put together before it is shown.
constexpr int HelpRows = 16;
constexpr int HelpWidth = 65;

constexpr char HelpPage1[HelpRows][HelpWidth + 1] = {
    "TALLOWCREST allows you to view the first 30,000 characters of    ",
    "any file. Normally, text only files are viewed in text mode      ",
    "while non-text only files are viewed in hexidecimal mode. If a   ",
    "file contains characters other than those found in standard      ",
    "ASCII text files, the file contents may not be easily viewed.    ",
    "                                                                 ",
    "Text mode will display the file contents in a line-by-line format",
    "with each line being displayed vertically on the screen. If the  ",
    "display is not easily readible, you should switch to hex mode    ",
    "by pressing the ALT_H keys. To switch back to the text mode      ",
    "press the ALT_T keys.                                            ",
    "                                                                 ",
    "Hex mode will display the file contents in 16 byte blocks of     ",
    "data. Each line will contain 16 bytes of the file and the        ",
    "display will show the 16 bytes in hexidecimal (on the left)      ",
    "and ASCII (character) on the right side of the screen.           ",
};

constexpr char HelpPage2[HelpRows][HelpWidth + 1] = {
    "The hex mode display is normally used for looking at files       ",
    "of data or to view compiled program files. The hex mode will     ",
    "display the 16 byte lines in actual hex format on the left,      ",
    "while the ASCII (character) part of the display will show        ",
    "16 characters to the right. The character part of the display    ",
    "is modified by TALLOWCREST to show only characters with values   ",
    "of a blank or higher. Therefore, any low value (less than 32)    ",
    "will be replaced with a period (.) to make the character         ",
    "display more readable. However, the hex part of the display      ",
    "is shown unchanged.                                              ",
    "                                                                 ",
    "When you switch from hex to text mode or vice versa, the screen  ",
    "display will change and the file will be shown back at the       ",
    "beginning. The line numbering will change and the hex mode       ",
    "number of lines will always be greater than the text mode        ",
    "since one hex line is only 16 bytes and text can be 80 bytes.    ",
};

// A row shorter than 65 characters is padded with zeros by the compiler, so a zero in the last
// cell gives it away; a longer row does not compile at all. A row left out of the table is all
// zeros and is caught as well.
constexpr bool RowsFull(const char (&rows)[HelpRows][HelpWidth + 1]) {
    for (const auto& row : rows) {
        if (row[HelpWidth - 1] == 0) return false;
    }
    return true;
}
static_assert(RowsFull(HelpPage1) && RowsFull(HelpPage2), "every help row is 65 characters");

// The gaps are filled in later: ShowTopLine writes at column 24 and ShowCounts at column 35, on
// either side of the OF. Moving the label means moving those columns too.
const char StatusLabel[] = "Top line number is..         OF       ";
// 19h and 18h are the down- and up-arrow glyphs of code page 437.
const char KeyHelpRow23[] = "  ESC to exit    PgUp/PgDn to page thru file    \x19\x18 to scroll one line +/-       ";
const char KeyHelpRow24[] = "  ALT_G = Goto line number    HOME = Start of file      END = End of file       ";
const char KeyHelpRow25[] = "  ALT_H = Hexidecimal Mode   ALT_T = Text Display        F1 = Help              ";
// The numbering follows DrawHexLine's layout of three columns for a byte in hex, then sixteen
// characters side by side; change the two together.
const char HexHeaderTop[] = "offset  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456   ";
const char HexHeaderBottom[] = "        1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16       1234567890123456   ";
// 80 columns and the terminator: these rows are written from column 1 and must cover the full
// width of the screen.
static_assert(sizeof KeyHelpRow23 == 81 && sizeof KeyHelpRow24 == 81 && sizeof KeyHelpRow25 == 81);
static_assert(sizeof HexHeaderTop == 81 && sizeof HexHeaderBottom == 81);

const char PressAnyKeyCaption[] = " <<< press any key to continue >>> ";
const char Page1Caption[] = " VIEW FILES - Page 1 of 2 ";
const char Page2Caption[] = " VIEW FILES - Page 2 of 2 ";


void WriteHelpRows(const char (&rows)[HelpRows][HelpWidth + 1]) {
    for (int r = 0; r < HelpRows; ++r) WriteText(rows[r], static_cast<uint8_t>(r + 1), 2, 0);
}

void ShowHelpPage1() {
    ShowOff();
    // Rows 4 to 21 leave 16 rows inside the frame, one for each help row, and columns 6 to 74
    // leave 67, a blank on either side of the 65 characters. Page 2 has the same size at another
    // place.
    OpenWindow(4, 6, 21, 74, AttrHelp);
    DrawWindowCaptions(Page1Caption, 4, 6, 21, 74);
    WriteHelpRows(HelpPage1);
    ShowOn();
}

void ShowHelpPage2() {
    ShowOff();
    OpenWindow(6, 9, 23, 77, AttrHelp);
    DrawWindowCaptions(Page2Caption, 6, 9, 23, 77);
    WriteHelpRows(HelpPage2);
    ShowOn();
}

// One caption centred on a frame row, between the marks that join it to the frame line.
void WriteCaption(const char* caption, uint8_t row, uint8_t left, uint8_t right) {
    // The caption must be shorter than the frame is wide. For 26 characters between columns 6 and
    // 74 the text starts at 6 + (68 - 26) / 2 = 27, with the marks at 26 and 53; an odd remainder
    // puts the spare column on the right.
    const uint8_t len = static_cast<uint8_t>(std::strlen(caption));
    const uint8_t c = static_cast<uint8_t>(left + ((right - left) - len) / 2);
    WriteTextAbs("\xB5", row, static_cast<uint8_t>(c - 1), AttrHelp);
    WriteTextAbs("\xC6", row, static_cast<uint8_t>(c + len), AttrHelp);
    WriteTextAbs(caption, row, c, AttrHeading);
}

}  // namespace

void DrawViewScreen() {
    // The mode change calls this with writes already off, and they must stay off until it has
    // drawn the counts as well; hence the saved state and the test at the end.
    const uint8_t wasShowing = ShowWrites;
    ShowOff();
    ClearScreen();
    WriteTextAbs(TitleText, 1, 2, AttrMessage);
    WriteTextAbs(DateText, 1, 55, AttrMessage);
    WriteTextAbs(VersionText, 1, 67, AttrMessage);
    // Comes after the three texts, which cover just parts of the row, to give the whole row one
    // colour.
    ColorBox(1, 1, 1, 80, AttrMessage);
    // Row 22 first: a long name running past column 80 is covered by row 23.
    WriteTextAbs("Viewing File..", 22, 2, AttrLabel);
    WriteTextAbs(FileName, 22, 17, AttrValue);
    WriteTextAbs(StatusLabel, 3, 2, AttrLabel);
    WriteTextAbs(KeyHelpRow23, 23, 1, AttrMessage);
    WriteTextAbs(KeyHelpRow24, 24, 1, AttrMessage);
    WriteTextAbs(KeyHelpRow25, 25, 1, AttrMessage);
    FrameOff();
    // Opened without a frame, so rows 4 and 20 are free for the hex column headings. Every call
    // opens another page window: a caller that redraws must close the old one first, as the Alt-H
    // and Alt-T keys do.
    OpenWindow(4, 1, 20, 80, AttrPage);
    FrameOn();
    if (HexMode == 1) {
        WriteTextAbs(HexHeaderTop, 4, 1, AttrHeading);
        WriteTextAbs(HexHeaderBottom, 20, 1, AttrHeading);
    }
    if (wasShowing == 1) ShowOn();
}

void DrawWindowCaptions(const char* caption, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    WriteCaption(caption, top, left, right);
    WriteCaption(PressAnyKeyCaption, bottom, left, right);
}

// Esc on page 1 and any other key on page 2 leave; the other keys turn the page.
void ShowHelp() {
    for (;;) {
        ShowHelpPage1();
        if (WaitKey() == KeyEsc) {
            CloseWindow();
            return;
        }
        // Page 1 stays open underneath, so two windows have to be closed once page 2 is done with.
        ShowHelpPage2();
        const uint8_t key = WaitKey();
        // Hides the steps of closing both windows. After Esc, writes stay off until ShowHelpPage1
        // turns them on with page 1 complete; on the way out ShowOn has to be called here.
        ShowOff();
        CloseWindow();
        CloseWindow();
        if (key != KeyEsc) {
            ShowOn();
            return;
        }
    }
}

void ShowAbout() {
    ShowOff();
    OpenWindow(9, 15, 17, 60, AttrMessage);
    WriteText(TitleText, 1, 2, 0);
    WriteText(VersionText, 2, 2, 0);
    WriteText(DateText, 2, 22, 0);
    WriteText("Castellux   ", 5, 2, AttrMessage);
    WriteText(PressAnyKeyText, 7, 2, 0);
    ShowOn();
    // The key is dropped, so it does not reach the key loop as a command.
    WaitKey();
    CloseWindow();
}
