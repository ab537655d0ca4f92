// SPDX-License-Identifier: MIT
// The line the tree builder's end leaves on the host's standard error; see end_line.h.
#include "treebuild/end_line.h"

#include <cerrno>
#include <cstring>

#include "treebuild/treebuild.h"

namespace {

// The calls that make the tree file: the move to the root, the create, the writes,
// the commit, the close and the rename over the old file.
bool MakesTheTreeFile(const RefusedFileCall& call) {
    if (call.function == 0x3B) return call.dosPath == "\\";
    return call.function == 0x5A || call.function == 0x40 || call.function == 0x68 || call.function == 0x3E ||
           call.function == 0x56;
}

std::string InFolder(const std::string& folder, const char* name) {
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::string TreeEndLine(const RunEnd& end) {
    if (end.code != 1) return "";
    if (RootNotReached == 1) {
        int error = end.driveFolderError != 0 ? end.driveFolderError : ENOENT;
        for (const RefusedFileCall& call : end.refused) {
            if (end.driveFolderError == 0 && call.function == 0x3B && call.dosPath == "\\") error = call.hostError;
        }
        return end.driveFolder + ": " + std::strerror(error);
    }
    if (TreeWriteFailed == 1) {
        int error = EIO;
        for (const RefusedFileCall& call : end.refused) {
            if (MakesTheTreeFile(call)) error = call.hostError;
        }
        return InFolder(end.driveFolder, "TCREST.TRE") + ": " + std::strerror(error);
    }
    return "";
}
