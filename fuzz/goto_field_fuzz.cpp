// SPDX-License-Identifier: MIT
// The go-to dialog on any keys (Alt-G among them, to open it again at another
// top line), over files of no, one, 60 and 5,100 numbered lines. Properties: the
// top line stays within the file; while the dialog is up, nothing outside its
// five-cell field changes and the cursor stays in the field; once it is closed,
// the page shows the lines from the top line.
#include <cstring>

#include "fuzz/viewer_run.h"
#include "library/window/window.h"

namespace {

using fuzz::keys::AltG;
using headless::Char;

const fuzz::Key FieldKeys[] = {
    Char('0'), Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7'), Char('8'),
    Char('9'), Char('+'), Char('-'), Char(' '), Char('x'), Char('~'), fuzz::keys::Enter, fuzz::keys::Esc,
    fuzz::keys::Backspace, fuzz::keys::Tab, fuzz::keys::Del, fuzz::keys::Ins, fuzz::keys::Left,
    fuzz::keys::Right, fuzz::keys::Home, fuzz::keys::End, fuzz::keys::Up, fuzz::keys::Down,
    fuzz::keys::CtrlLeft, fuzz::keys::CtrlRight, fuzz::keys::CtrlEnd, fuzz::keys::CtrlX, fuzz::keys::CtrlB,
    fuzz::keys::CtrlZ, fuzz::keys::F1, fuzz::keys::F10, AltG, fuzz::keys::PgDn, headless::Key{0x7F, 0x0E},
    headless::Key{0xE9, 0}, headless::Key{0, 0}};

constexpr int FileLines[] = {0, 1, 60, 5100};
constexpr int FieldRow = 12, FieldLeft = 30, FieldRight = 34;

// Lines "1" to "count" with CR LF: 5,100 of them fit the block, past the line table's 4,999.
std::string Numbered(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\r\n";
    return text;
}

const char* FileOf(unsigned which) {
    static const char* names[] = {"L0.TXT", "L1.TXT", "L60.TXT", "L5100.TXT"};
    static bool made = false;
    if (!made) {
        for (int k = 0; k < 4; ++k) fuzz::PutFile(names[k], Numbered(FileLines[k]));
        made = true;
    }
    return names[which];
}

// The page rows 5-19 for the lines from `top`: the lines, the end line, blanks.
void RequirePageFrom(uint16_t top, int lines) {
    for (int row = 0; row < 15; ++row) {
        int n = top + row;
        std::string text = headless::RowText(5 + row, 2, 7);
        std::string want = n <= lines ? std::to_string(n) : n == lines + 1 ? "------" : "";
        want.resize(6, ' ');
        if (text != want) {
            fuzz::Fail("page row " + std::to_string(5 + row) + " shows " + fuzz::Shown(text) + " for top line " +
                       std::to_string(top));
        }
    }
}

// The dialog's window (rows 8-14, columns 15-65) is up with its own texts.
bool DialogUp() {
    return WindowCount == 2 && headless::RowText(9, 17, 48) == "Select the line number to Go To." &&
           headless::RowText(13, 17, 27) == "Press ENTER";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const unsigned which = in.Below(4);
    const char* file = FileOf(which);
    const int lines = FileLines[which] > MaxTextLines ? MaxTextLines : FileLines[which];
    std::vector<fuzz::Key> script = {AltG};

    // The dialog as it opens, to compare with it after the keys (one run per file).
    static uint8_t opened[4][4000];
    static bool seen[4];
    if (!seen[which]) {
        fuzz::RunViewerOn({file}, script);
        std::memcpy(opened[which], headless::Display(), 4000);
        seen[which] = true;
    }

    for (const fuzz::Key& key : fuzz::KeysFrom(in, FieldKeys, 40)) script.push_back(key);
    headless::Outcome outcome = fuzz::RunViewerOn({file}, script);
    if (outcome.how == headless::Outcome::Ended) return 0;   // Esc, then Y at the exit prompt

    const uint16_t most = lines == 0 ? 1 : static_cast<uint16_t>(lines);
    if (TopLine < 1 || TopLine > most) fuzz::Fail("the top line lies outside the file: " + std::to_string(TopLine));
    if (!DialogUp()) {
        if (WindowCount == 1) RequirePageFrom(TopLine, lines);
        return 0;
    }
    const uint8_t* now = headless::Display();
    for (int row = 8; row <= 14; ++row) {
        for (int col = 15; col <= 65; ++col) {
            if (row == FieldRow && col >= FieldLeft && col <= FieldRight) continue;
            int at = ((row - 1) * 80 + (col - 1)) * 2;
            if (now[at] != opened[which][at] || now[at + 1] != opened[which][at + 1]) {
                fuzz::Fail("the dialog changed outside its field at row " + std::to_string(row) + " col " +
                           std::to_string(col));
            }
        }
    }
    fuzz::Require(!headless::CursorHidden(), "the cursor is hidden in the field");
    fuzz::Require(headless::CursorRow() == FieldRow && headless::CursorCol() >= FieldLeft &&
                      headless::CursorCol() <= FieldRight + 1,
                  "the cursor left the field");
    return 0;
}
