// SPDX-License-Identifier: MIT
// The frame and shadow switches read by the window stack when a window opens.
#include "library/screen/screen.h"

uint8_t ShadowFlag;
uint8_t FrameFlag;

void ShadowOn() { ShadowFlag = 1; }
void ShadowOff() { ShadowFlag = 0; }
void FrameOn() { FrameFlag = 1; }
void FrameOff() { FrameFlag = 0; }
