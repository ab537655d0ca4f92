// SPDX-License-Identifier: MIT
// The refused file calls, kept in a small ring; see refused_calls.h.
#include "platform/dos/refused_calls.h"

#include <cerrno>

#include "platform/machine/call_buffers.h"
#include "platform/machine/machine.h"

namespace refused {
namespace {

constexpr std::size_t Kept = 8;

Refusal gRing[Kept];
std::size_t gCount = 0;   // refusals since the start; the ring holds the last Kept of them
int gNoted = 0;

bool NamesAPath(uint8_t function) {
    switch (function) {
    case 0x3B: case 0x3C: case 0x3D: case 0x41: case 0x56: case 0x5A: case 0x5B: return true;
    default: return false;
    }
}

bool OnAHandle(uint8_t function) {
    return function == 0x3E || function == 0x40 || function == 0x68;
}

}  // namespace

int HostErrorOf(uint16_t dosError) {
    switch (dosError) {
    case ErrFileNotFound:
    case ErrPathNotFound: return ENOENT;
    case ErrNoHandles: return EMFILE;
    case ErrAccessDenied: return EACCES;
    case ErrInvalidHandle: return EBADF;
    case ErrInvalidAccessCode: return EINVAL;
    case ErrInvalidDrive: return ENODEV;
    case ErrNotSameDevice: return EXDEV;
    case ErrFileExists: return EEXIST;
    default: return EIO;
    }
}

void BeforeCall() { gNoted = 0; }

void NoteHostError(int error) { gNoted = error; }

void AfterCall(const CpuRegs& before, const CpuRegs& after, const CallBuffers& buffers) {
    const uint8_t function = HighByte(before.AX);
    const bool refusedCall = (after.Flags & CarryFlag) != 0;
    // A write cut short (a full disk, a size limit) is no refusal to DOS, but the data did not go.
    const bool cutShort = function == 0x40 && !refusedCall && after.AX < before.CX;
    if (!(refusedCall || cutShort) || !(NamesAPath(function) || OnAHandle(function))) return;
    Refusal& kept = gRing[gCount % Kept];
    kept = Refusal{};
    kept.function = function;
    if (NamesAPath(function)) {
        GetString(buffers.ds, buffers.dsSize, before.DS, before.DX, kept.path);
    } else {
        kept.handle = before.BX;
    }
    kept.hostError = gNoted != 0 ? gNoted : cutShort ? ENOSPC : HostErrorOf(after.AX);
    ++gCount;
}

std::vector<Refusal> Recent() {
    std::vector<Refusal> recent;
    const std::size_t first = gCount > Kept ? gCount - Kept : 0;
    for (std::size_t n = first; n < gCount; ++n) recent.push_back(gRing[n % Kept]);
    return recent;
}

void Forget() {
    gCount = 0;
    gNoted = 0;
}

}  // namespace refused
