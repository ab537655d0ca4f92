// The files that 5Ah made and the program has not yet renamed or deleted: its
// temporary files. An ending signal removes them, so that a program ended between
// making such a file and renaming it leaves nothing behind. All the signal path
// reads is in fixed tables: a kept descriptor of each file's directory and its name.
#include "platform/dos/unique_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/dos/file_handles.h"
#include "platform/machine/ending_signals.h"

namespace files {
namespace {

struct UniqueFile {
    int dirFd = -1;   // set last and cleared first: the signal path looks only at slots with one
    dev_t dev = 0;
    ino_t ino = 0;
    char name[16] = {};
};
UniqueFile gUnique[8];

void Release(UniqueFile& file) {
    int fd = file.dirFd;
    file.dirFd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (fd >= 0) close(fd);
}

}  // namespace

void RememberUniqueFile(int dirFd, const std::string& name, uint16_t handle) {
    OpenFile* file = FileOf(handle);
    struct stat st;
    if (file == nullptr || dirFd < 0 || name.size() >= sizeof UniqueFile::name || fstat(file->fd, &st) != 0) return;
    for (UniqueFile& slot : gUnique) {
        if (slot.dirFd >= 0) continue;
        int kept = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (kept < 0) return;
        slot.dev = st.st_dev;
        slot.ino = st.st_ino;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.dirFd = kept;
        ending::Catch();
        return;
    }
}

void ForgetUniqueFile(const struct stat& st) {
    for (UniqueFile& slot : gUnique) {
        if (slot.dirFd >= 0 && slot.dev == st.st_dev && slot.ino == st.st_ino) Release(slot);
    }
}

void ForgetUniqueFiles() {
    for (UniqueFile& slot : gUnique) Release(slot);
}

void RemoveUniqueFiles() {
    for (UniqueFile& slot : gUnique) {
        const int dirFd = slot.dirFd;
        if (dirFd < 0) continue;
        // Only the file that was made: a name since given to another file stays.
        struct stat st;
        if (fstatat(dirFd, slot.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == slot.dev &&
            st.st_ino == slot.ino) {
            unlinkat(dirFd, slot.name, 0);
        }
    }
}

}  // namespace files
