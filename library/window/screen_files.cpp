// SPDX-License-Identifier: MIT
// Screen files: the raw screen image, ScreenBytes bytes, written from what the
// display shows and read back into ScreenBuffer.
#include "library/screen/screen.h"
#include "library/window/window.h"

namespace {

// One DOS file call; true when DOS reports an error (carry set).
bool FileCall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, const CallBuffers& buffers = {}) {
    ServiceRegs.AX = ax;
    ServiceRegs.BX = bx;
    ServiceRegs.CX = cx;
    ServiceRegs.DX = dx;
    ClearRegFlags();
    CallService(0x21, buffers);
    const bool failed = (ServiceRegs.Flags & CarryFlag) != 0;
    RestoreRegSegs();
    return failed;
}

CallBuffers NameBuffer(const char* name) {
    CallBuffers b;
    b.ds = const_cast<char*>(name);
    return b;
}

CallBuffers ScreenBufferArea() {
    CallBuffers b;
    b.ds = ScreenBuffer;
    b.dsSize = ScreenBytes;
    return b;
}

}  // namespace

void SaveScreenFile(const char* name) {
    if (FileCall(0x3C00, 0, 0, 0, NameBuffer(name))) {
        Beep(1);
        return;
    }
    const uint16_t handle = ServiceRegs.AX;
    if (FileCall(0x4200, handle, 0, 0)) FileErrorStop("SCREEN FILE POSITION ERROR");
    CaptureScreen();
    if (FileCall(0x4000, handle, ScreenBytes, 0, ScreenBufferArea())) FileErrorStop("SCREEN FILE WRITE ERROR");
    if (FileCall(0x3E00, handle, 0, 0)) FileErrorStop("SCREEN FILE CLOSE ERROR");
}

void LoadScreenFile(const char* name) {
    if (FileCall(0x3D00, 0, 0, 0, NameBuffer(name))) {
        Beep(1);
        return;
    }
    const uint16_t handle = ServiceRegs.AX;
    if (FileCall(0x4200, handle, 0, 0)) FileErrorStop("SCREEN FILE POSITION ERROR");
    if (FileCall(0x3F00, handle, ScreenBytes, 0, ScreenBufferArea())) FileErrorStop("SCREEN FILE READ ERROR");
    if (FileCall(0x3E00, handle, 0, 0)) FileErrorStop("SCREEN FILE CLOSE ERROR");
}
