// SPDX-License-Identifier: MIT
// The line the viewer's end leaves on the host's standard error; see end_line.h.
#include "viewer/end_line.h"

#include <cerrno>
#include <cstring>

#include "viewer/viewer.h"

namespace {

// The file was opened and read, has bytes, and not one CR LF among them.
bool ReadWithoutLineEnds() {
    if (FileImage.ByteCount == 0 || FixedForDisplay == 1) return false;
    for (uint16_t i = 0; i + 1 < FileImage.ByteCount; ++i) {
        if (FileImage.Bytes[i] == 0x0D && FileImage.Bytes[i + 1] == 0x0A) return false;
    }
    return true;
}

// The open was refused (or, for a name too long, never made): the host's words for why.
bool OpenFailed(const RunEnd& end, int& error) {
    error = ENAMETOOLONG;
    bool failed = FileNameTooLong == 1;
    for (const RefusedFileCall& call : end.refused) {
        if (call.function != 0x3D) continue;
        failed = true;
        error = call.hostError;
    }
    return failed;
}

}  // namespace

std::string ViewerEndLine(const RunEnd& end) {
    int error = 0;
    // Other ends with exit code 1 (a read error, no memory) say why on the screen.
    if (end.code == 1 && OpenFailed(end, error)) {
        if (end.named.empty()) return "no file named (Usage: tcrestvw [OPTION]... [FILE])";
        if (end.namedOutsideDrive && error == ENOENT) return end.named + ": outside the drive's folder " + end.driveFolder;
        return end.named + ": " + std::strerror(error);
    }
    if (end.code == 0 && ReadWithoutLineEnds()) {
        return end.named + ": has no CR LF line ends; Alt-H shows it in hex";
    }
    return "";
}
