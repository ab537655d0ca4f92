// SPDX-License-Identifier: MIT
// The off-screen screen buffer and every copy between it and the display memory.
#include "library/screen/screen.h"

#include <cstring>

// Keeps an off-screen copy of the display and moves bytes between the two, using the same offset
// on both sides. Whole screens, regions and spans all end in one of two copy helpers, which clip
// to the buffer. VideoSegment, ScreenBytes and WaitRetrace must be set before any copy.
uint8_t ScreenBuffer[4100];
uint8_t ShowWrites;
uint16_t VideoSegment;
uint16_t ScreenBytes;
uint8_t WaitRetrace;

namespace {

constexpr int BufferSize = static_cast<int>(sizeof ScreenBuffer);
constexpr uint8_t RetraceBit = 0x08;
constexpr uint16_t StatusPort = 0x3DA;

// Bytes of [offset, offset + bytes) that lie inside ScreenBuffer; 0 for an offset outside it.
int BytesInBuffer(int offset, int bytes) {
    if (offset < 0 || offset >= BufferSize || bytes <= 0) return 0;
    // Clips the tail: offset 4000 with 200 bytes gives 4100 - 4000 = 100.
    return bytes < BufferSize - offset ? bytes : BufferSize - offset;
}

uint8_t* Display(int offset) { return PcMemory(VideoSegment, static_cast<uint16_t>(offset)); }

void CopyToDisplay(int offset, int bytes) {
    const int n = BytesInBuffer(offset, bytes);
    if (n > 0) std::memcpy(Display(offset), ScreenBuffer + offset, static_cast<size_t>(n));
}

void CopyFromDisplay(int offset, int bytes) {
    const int n = BytesInBuffer(offset, bytes);
    if (n > 0) std::memcpy(ScreenBuffer + offset, Display(offset), static_cast<size_t>(n));
}

// A whole-screen copy: five retrace-synchronised pieces on a colour adapter
// (two for the halves variant), one plain copy otherwise.
void CopyScreen(bool toDisplay, int pieces) {
    if (WaitRetrace != 1) pieces = 1;
    // With ScreenBytes at 4000, five pieces are 800 bytes (five rows) each. The division must come
    // out even, or the last bytes are not copied.
    const int piece = ScreenBytes / pieces;
    for (int k = 0; k < pieces; ++k) {
        WaitForRetrace();
        if (toDisplay) {
            CopyToDisplay(k * piece, piece);
        } else {
            CopyFromDisplay(k * piece, piece);
        }
    }
}

}  // namespace

void WaitForRetrace() {
    if (WaitRetrace != 1) return;
    // Returns at once when a retrace is already under way; it does not wait for a new one to
    // start.
    while ((PortIn(StatusPort) & RetraceBit) == 0) {
    }
}

void ShowOn() {
    ShowWrites = 1;
    // Brings up whatever was written to the buffer while showing was off.
    RefreshScreen();
}

void ShowOff() { ShowWrites = 0; }

void RefreshScreen() { CopyScreen(true, 5); }

void RefreshScreenHalves() { CopyScreen(true, 2); }

void CaptureScreen() { CopyScreen(false, 5); }

void FlushSpan(uint16_t offset, uint16_t bytes) {
    WaitForRetrace();
    CopyToDisplay(offset, bytes);
}

void CaptureRegion(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    if (bottom < top || right < left) return;
    const int width = (right - left + 1) * 2;
    for (int row = top - 1; row <= bottom - 1; ++row) {
        // Rows and columns count from 1: top 2, left 3 starts at (80 + 2) * 2 = 164.
        const int offset = (row * 80 + left - 1) * 2;
        WaitForRetrace();
        CopyFromDisplay(offset, width);
    }
}

void ShowRowSpan(uint8_t row, uint8_t fromCol, uint8_t toCol) {
    if (fromCol > toCol || fromCol > 80 || toCol > 80 || row > 25) {
        Beep(1);
        return;
    }
    if (row == 0 || fromCol == 0) return;  // no such cell
    const int offset = ((row - 1) * 80 + fromCol - 1) * 2;
    int bytes = (toCol - fromCol + 1) * 2;
    // Cuts at the end of the screen, which may come before the end of the buffer.
    if (offset + bytes > ScreenBytes) bytes = offset < ScreenBytes ? ScreenBytes - offset : 0;
    FlushSpan(static_cast<uint16_t>(offset), static_cast<uint16_t>(bytes));
}

void ShowBlock(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    // The int counter lets the loop end even when bottom is 255, where a uint8_t would wrap to 0.
    for (int row = top; row <= bottom; ++row) ShowRowSpan(static_cast<uint8_t>(row), left, right);
}
