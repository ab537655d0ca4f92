// SPDX-License-Identifier: MIT
#include "platform/dos/dos.h"

#include "platform/dos/command_tail.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_console.h"
#include "platform/dos/dos_directories.h"
#include "platform/dos/dos_file_search.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/refused_calls.h"
#include "platform/dos/stall_guard.h"
#include "platform/dos/stand_in_file.h"
#include "platform/dos/write_gather.h"
#include "platform/drive/drive.h"
#include "platform/machine/boot.h"

namespace {

// The file and directory services: their host calls may wait (stall_guard).
bool FileService(uint8_t service) {
    switch (service) {
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42:
    case 0x56: case 0x5A: case 0x5B: case 0x68:
        return true;
    default:
        return false;
    }
}

// A function listed neither here nor in FileService runs unwatched, through the second switch in
// DosCall.
bool DirectoryService(uint8_t service) {
    switch (service) {
    case 0x19: case 0x1A: case 0x36: case 0x3B: case 0x47: case 0x4E: case 0x4F:
        return true;
    default:
        return false;
    }
}

// INT 21h: the function in AH picks the service.
void DosCall(CpuRegs& regs, const CallBuffers& buffers) {
    // The services overwrite regs with their results, so the request is kept for AfterCall to set
    // beside them.
    const CpuRegs before = regs;
    refused::BeforeCall();
    const uint8_t service = HighByte(regs.AX);
    // Also drops the path named by the previous call, whose string may be gone, before a service
    // can fail and build a message from it.
    critical::BeginCall(service);
    if (FileService(service) || DirectoryService(service)) {
        // Watched from the hand-over of gathered writes on; a read ends at a stop key.
        stall::Watched watched(service == 0x3F);
        files::BeforeDosCall(regs);
        if (FileService(service))
            DosFiles(regs, buffers);
        else
            DosDirectories(regs, buffers);
    } else {
        // The same step as in the branch above, here without the watch.
        files::BeforeDosCall(regs);
        switch (service) {
        case 0x02: case 0x06: case 0x08: case 0x30: case 0x4C:
            DosConsole(regs);
            break;
        case 0x2A: case 0x2B: case 0x2C: case 0x2D:
            DosClock(regs);
            break;
        case 0x48: case 0x49: case 0x4A:
            DosMemory(regs);
            break;
        default:
            // AH = 09h, for one, ends here, as no list holds it.
            DosFail(regs, ErrInvalidFunction);
            break;
        }
    }
    // Reached from both branches once the service returns; a host fault that goes to
    // critical::Abort does not come back here.
    refused::AfterCall(before, regs, buffers);
}

}  // namespace

// The boot comes first because later steps build on the machine: WriteCommandTail, for one, writes
// the PSP into PC memory and takes the memory size from TheMachine.config.
void StartPc(const MachineConfig& config) {
    BootMachine(config);
    SetInterruptVector(0x21, DosCall);
    InitMemoryChain(config.conventionalKb);
    WriteCommandTail(config.args);
    ResetFiles();
    refused::Forget();
    standin::Set("", -1);
    ResetDirectorySearches();
    // Set before InitDrive so that a fault reported while the drive is set up already has its
    // handler. With no DOS call begun yet, the message names the operation as "DOS call".
    drive::SetFaultHandler(critical::Abort);
    InitDrive(config.driveRoot, config.startDir);
}
