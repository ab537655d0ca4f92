// SPDX-License-Identifier: MIT
// The start of drive C:: the root opened, then the start directory entered
// from it.
#include "platform/drive/drive.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/end_message.h"
#include "platform/machine/machine.h"

namespace {

[[noreturn]] void Unreachable(const std::string& hostStartDir, int error) {
    const std::string where = hostStartDir.empty() ? "the current directory" : hostStartDir;
    FailProgram(1, "cannot start in " + where + ": " + std::strerror(error));
}

// A host path below the root with its names joined by single slashes.
std::string JoinedNames(const std::string& rest) {
    std::string path;
    path.reserve(rest.size());
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        if (slash > start) {
            if (!path.empty()) path += '/';
            path.append(rest, start, slash - start);
        }
        start = slash + 1;
    }
    return path;
}

}  // namespace

void InitDrive(const std::string& hostRoot, const std::string& hostStartDir) {
    using namespace drive;
    OpenRoot(hostRoot);
    SetGivenNames(TheMachine.config.args);
    std::string real, rest;
    if (!RealStartPath(hostStartDir, real)) Unreachable(hostStartDir, errno);
    if (!AbsoluteBelowRoot(real, rest)) return;
    const std::string names = JoinedNames(rest);
    if (names.empty()) return;
    bool readable = true;
    int fd = OpenFromRoot(names, O_RDONLY | O_NONBLOCK | O_DIRECTORY, false);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = OpenFromRoot(names, O_PATH | O_DIRECTORY, false);
    }
    if (fd < 0 && errno == ENOTDIR) return;   // a file: no directory to start in
    if (fd < 0) Unreachable(hostStartDir, errno);
    Chain dir;
    dir.Become(names, fd, readable);
    SetCurrentDir(dir);
}
