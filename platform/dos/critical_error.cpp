// SPDX-License-Identifier: MIT
#include "platform/dos/critical_error.h"

#include <cstring>

#include "platform/dos/unique_files.h"
#include "platform/drive/dos_path.h"
#include "platform/drive/drive.h"
#include "platform/machine/end_message.h"

namespace critical {
namespace {

uint8_t gFunction = 0;
const std::string* gPath = nullptr;   // the call's own string: named, not copied

const char* Operation(uint8_t function) {
    switch (function) {
    case 0x36: return "disk space";
    case 0x3B: return "change directory";
    case 0x3C: return "create";
    case 0x3D: return "open";
    case 0x3E: return "close";
    case 0x3F: return "read";
    case 0x40: return "write";
    case 0x41: return "delete";
    case 0x42: return "seek";
    case 0x47: return "current directory";
    case 0x4E: return "find first";
    case 0x4F: return "find next";
    case 0x56: return "rename";
    case 0x5A: return "create unique";
    case 0x5B: return "create new";
    case 0x68: return "commit";
    default: return "DOS call";
    }
}

// The path in full: drive, the current directory where it is relative, the path.
std::string FullPath(const std::string& path) {
    std::size_t at = drive::HasDrivePrefix(path) ? 2 : 0;
    // Built by appending: GCC 12 at -O3 misreads a literal put before a string as overlapping.
    std::string full("C:");
    if (at < path.size() && drive::IsSeparator(path[at])) return full.append(path, at);
    full += '\\';
    const drive::Chain& current = drive::CurrentDir();
    for (std::size_t i = 0; i < current.depth(); ++i) (full += current.name(i)) += '\\';
    full += path.substr(at);
    if (full.size() > 3 && drive::IsSeparator(full.back())) full.pop_back();
    return full;
}

}  // namespace

void BeginCall(uint8_t function) {
    gFunction = function;
    gPath = nullptr;
}

void NamePath(const std::string& dosPath) { gPath = &dosPath; }

std::string Message(int error) {
    std::string what = Operation(gFunction);
    if (gPath != nullptr && !gPath->empty()) (what += ' ') += FullPath(*gPath);
    return what + ": " + std::strerror(error);
}

void Abort(int error) {
    files::RemoveUniqueFiles();
    files::ForgetUniqueFiles();
    FailProgram(1, Message(error));
}

void Check(int error) {
    if (drive::IsHostFault(error)) Abort(error);
}

}  // namespace critical
