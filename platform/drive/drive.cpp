// The start of drive C:: the root opened, then the start directory entered
// from it by the walk.
#include "platform/drive/drive.h"

void InitDrive(const std::string& hostRoot, const std::string& hostStartDir) {
    using namespace drive;
    OpenRoot(hostRoot);
    std::string rest;
    if (!StartBelowRoot(hostStartDir, rest)) return;
    // The start directory's real place, entered name by name from the root.
    Chain dir;
    if (EnterHostPath(dir, rest)) SetCurrentDir(dir);
}
