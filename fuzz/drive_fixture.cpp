// The drive paths fixture: made once per process; the root is made again only
// when an input changed it.
#include "fuzz/drive_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_input.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

void MakeFile(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()),
            "cannot make " + path);
    close(fd);
}
void MakeDir(const std::string& path) { Require(mkdir(path.c_str(), 0755) == 0, "cannot make " + path); }
void MakeLink(const std::string& target, const std::string& path) {
    Require(symlink(target.c_str(), path.c_str()) == 0, "cannot link " + path);
}

std::vector<int> OpenDescriptors() {
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        int fd = std::atoi(e->d_name);
        if (fd != own) fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

}  // namespace

const std::vector<std::string>& DriveFixture::Names() {
    static const std::vector<std::string> names = {
        "FILE.TXT", "SUB",       "INNER.TXT", "DEEP",     "UP",      "IN_FILE",      "IN_DIR",
        "OUT_DIR",  "OUT_ABS",   "OUT_FILE",  "OUT_PARENT", "ESC",   "CHAIN1",       "CHAIN2",
        "CHAIN_IN1", "CHAIN_IN2", "LOOP_A",   "LOOP_B",   "SELF",    "DANGLING",     "DANGLING_OUT",
        "PROC_ROOT", "PROC_CWD", "OUTSIDE~", "OUT~DIR",  "OUT~1.TXT", "OUT~2.TXT",   "SECRET~1.TXT",
        "DRIVE~C"};
    return names;
}

DriveFixture::DriveFixture() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tcrest-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Require(mkdtemp(name.data()) != nullptr, "cannot make " + pattern);
    base_ = fs::canonical(name.data()).string();
    root_ = base_ + "/DRIVE~C";
    outside_ = base_ + "/OUTSIDE~";
    MakeFile(base_ + "/SECRET~1.TXT", "OUTSIDE-SECRET");
    MakeDir(outside_);
    MakeFile(outside_ + "/OUT~1.TXT", "OUTSIDE-SECRET");
    MakeDir(outside_ + "/OUT~DIR");
    MakeFile(outside_ + "/OUT~DIR/OUT~2.TXT", "OUTSIDE-SECRET");
    // The process's own current directory is outside too, for /proc/self/cwd.
    Require(chdir(outside_.c_str()) == 0, "cannot enter " + outside_);
    RebuildRoot();
    watched_ = {base_, outside_, outside_ + "/OUT~DIR", base_ + "/SECRET~1.TXT", outside_ + "/OUT~1.TXT",
                outside_ + "/OUT~DIR/OUT~2.TXT"};
    for (const std::string& path : watched_) states_.push_back(State(path));
    fdsAtStart_ = OpenDescriptors();
}

DriveFixture::~DriveFixture() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
}

void DriveFixture::RebuildRoot() {
    // The root's entries go, the root itself stays, so that the folder holding it is not changed.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(root_, ec))) MakeDir(root_);
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& entry : entries) fs::remove_all(entry, ec);
    const std::string r = root_ + "/";
    MakeFile(r + "FILE.TXT", "inside");
    MakeDir(r + "SUB");
    MakeFile(r + "SUB/INNER.TXT", "inside");
    MakeDir(r + "SUB/DEEP");
    MakeLink("..", r + "SUB/UP");
    MakeLink("../../OUTSIDE~", r + "SUB/ESC");
    MakeLink("FILE.TXT", r + "IN_FILE");
    MakeLink("SUB", r + "IN_DIR");
    MakeLink("../OUTSIDE~", r + "OUT_DIR");
    MakeLink(outside_, r + "OUT_ABS");
    MakeLink("../OUTSIDE~/OUT~1.TXT", r + "OUT_FILE");
    MakeLink("..", r + "OUT_PARENT");
    MakeLink("CHAIN2", r + "CHAIN1");
    MakeLink("OUT_DIR", r + "CHAIN2");
    MakeLink("CHAIN_IN2", r + "CHAIN_IN1");
    MakeLink("SUB", r + "CHAIN_IN2");
    MakeLink("LOOP_B", r + "LOOP_A");
    MakeLink("LOOP_A", r + "LOOP_B");
    MakeLink("SELF", r + "SELF");
    MakeLink("NOWHERE", r + "DANGLING");
    MakeLink("../OUTSIDE~/NEW.TXT", r + "DANGLING_OUT");
    MakeLink("/proc/self/root" + outside_, r + "PROC_ROOT");
    MakeLink("/proc/self/cwd", r + "PROC_CWD");
}

std::string DriveFixture::State(const std::string& path) const {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return "gone";
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_nlink) +
           " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

bool DriveFixture::OutsideUnchanged(std::string& what) const {
    for (size_t k = 0; k < watched_.size(); ++k) {
        if (State(watched_[k]) != states_[k]) {
            what = watched_[k] + " changed";
            return false;
        }
    }
    return true;
}

bool DriveFixture::OpenOnlyInside(std::string& what) const {
    for (int fd : OpenDescriptors()) {
        if (std::find(fdsAtStart_.begin(), fdsAtStart_.end(), fd) != fdsAtStart_.end()) continue;
        char target[4096];
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n < 0) continue;
        std::string path(target, static_cast<size_t>(n));
        if (path == root_ || path.compare(0, root_.size() + 1, root_ + "/") == 0) continue;
        if (path.compare(0, 1, "/") != 0) continue;   // pipes, sockets, anonymous files
        what = "descriptor " + std::to_string(fd) + " is open on " + path;
        return false;
    }
    return true;
}

}  // namespace fuzz
