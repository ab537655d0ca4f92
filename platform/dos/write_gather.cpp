// SPDX-License-Identifier: MIT
// Writes gathered for the host. A run of 40h calls to one file goes to the host in
// pieces of up to 64 KiB instead of one write() each. The file's space for the piece
// is reserved beforehand (fallocate), and the piece stays below the file size limit,
// so the host takes every byte that a call answered for: each 40h still answers with
// the count the host takes. Where no space can be reserved, or the file is not being
// extended at its end, each call is written through as it comes. Any other DOS call
// hands the piece over first, so no call sees the file otherwise than written.
#include "platform/dos/write_gather.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/machine/call_buffers.h"
#include "platform/machine/ending_signals.h"
#include "platform/machine/host_write.h"

namespace files {
namespace {

uint8_t gPiece[64 * 1024];
// What the signal path reads, changed in an order it can always use: the file, where
// the piece goes in it, and how much of the piece is filled.
int gFd = -1;
off_t gAt = 0;
std::size_t gFilled = 0;
std::size_t gRoom = 0;      // reserved from gAt on, at most the piece's size
uint16_t gHandle = 0;
int gLastWriteHandle = -1;  // the handle of the DOS call before this one when it was a 40h
bool gInRun = false;        // this call is a 40h to the same handle as the call before
uint16_t gLostHandle = 0;   // a handle whose gathered bytes the host did not all take
int gLostError = 0;         // and the host's errno when it refused them

void Fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// Hands the piece to the host. False when the host took less.
bool HandOver() {
    int error;
    const std::size_t done = WriteUntilDone(gFd, gPiece, gFilled, error);
    const bool all = done == gFilled;
    if (!all) gLostError = error;
    gFilled = 0;
    Fence();
    gAt += static_cast<off_t>(done);
    return all;
}

// Space for a piece from the file's end, where the file is a regular one written at
// its end: as much as the piece holds and the file size limit leaves.
bool Reserve(int fd, std::size_t count) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at != st.st_size) return false;
    std::size_t room = sizeof gPiece;
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const rlim_t left = limit.rlim_cur > static_cast<rlim_t>(at) ? limit.rlim_cur - static_cast<rlim_t>(at) : 0;
        if (left < room) room = static_cast<std::size_t>(left);
    }
    if (count > room) return false;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(room)) != 0) return false;
    gAt = at;
    gFilled = 0;
    gRoom = room;
    Fence();
    gFd = fd;
    ending::Catch();
    return true;
}

}  // namespace

void SettleWrites() {
    if (gFd < 0) return;
    if (!HandOver()) gLostHandle = gHandle;
    const int fd = gFd;
    gFd = -1;
    Fence();
    // Truncating to its own size gives back the reserved space past the end.
    struct stat st;
    if (fstat(fd, &st) == 0 && ftruncate(fd, st.st_size) != 0) {
        // A file past the size limit keeps its reservation; nothing is lost.
    }
}

void BeforeDosCall(const CpuRegs& regs) {
    const bool write = HighByte(regs.AX) == 0x40;
    if (gFd >= 0 && !(write && regs.BX == gHandle)) SettleWrites();
    gInRun = write && gLastWriteHandle == regs.BX;
    gLastWriteHandle = write ? regs.BX : -1;
}

bool GatherWrite(uint16_t handle, int fd, const CallBuffers& buffers, const CpuRegs& regs, std::size_t count) {
    // The first 40h of a run writes through: a run is known only at its second call,
    // and a lone write (most of them) gains nothing from a reservation, while the
    // host's answer to it, a full disk included, comes back at the call itself.
    if (!gInRun || count == 0) return false;
    if (gFd >= 0 && gFilled + count > gRoom) SettleWrites();
    if (gLostHandle == handle) return false;
    if (gFd < 0) {
        if (!Reserve(fd, count)) return false;
        gHandle = handle;
    }
    GetBytes(buffers.ds, regs.DS, regs.DX, gPiece + gFilled, count);
    Fence();
    gFilled += count;
    return true;
}

bool TakeLostWrite(uint16_t handle, int* error) {
    if (gLostHandle != handle || handle == 0) return false;
    gLostHandle = 0;
    if (error != nullptr) *error = gLostError;
    return true;
}

void HandOverAtSignal() {
    const int fd = gFd;
    const off_t at = gAt;
    const std::size_t filled = gFilled;
    if (fd < 0) return;
    // At the piece's own place: bytes already handed over are written again as they were.
    WriteUntilDoneAt(fd, gPiece, filled, at);
}

}  // namespace files
