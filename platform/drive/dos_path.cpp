// SPDX-License-Identifier: MIT
#include "platform/drive/dos_path.h"

namespace drive {

// Cuts after the last separator, else after the drive colon, else at 0; joining both parts gives
// dosPath back.
void SplitDosPath(const std::string& dosPath, std::string& dirPart, std::string& namePart) {
    std::size_t cut = HasDrivePrefix(dosPath) ? 2 : 0;
    for (std::size_t i = cut; i < dosPath.size(); ++i) {
        if (IsSeparator(dosPath[i])) cut = i + 1;
    }
    dirPart = dosPath.substr(0, cut);
    namePart = dosPath.substr(cut);
}

}  // namespace drive
