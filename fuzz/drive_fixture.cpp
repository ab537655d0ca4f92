// SPDX-License-Identifier: MIT
// The drive paths fixture: made once per process; the root is made again only
// when an input changed it.
#include "fuzz/drive_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz/fuzz_input.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

void MakeFile(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                fchmod(fd, 0644) == 0,
            "cannot make " + path);
    close(fd);
}
void MakeDir(const std::string& path) {
    Require(mkdir(path.c_str(), 0755) == 0, "cannot make " + path + ": " + std::strerror(errno));
}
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

// The drive's entries as made: folders, files ("inside") and links with their targets.
struct Entry {
    const char* path;
    char kind;   // 'd' folder, 'f' file, 'l' link
    const char* target;
};
const Entry DriveEntries[] = {
    {"FILE.TXT", 'f', ""},           {"SUB", 'd', ""},
    {"SUB/INNER.TXT", 'f', ""},      {"SUB/DEEP", 'd', ""},
    {"SUB/UP", 'l', ".."},           {"SUB/ESC", 'l', "../../OUTSIDE~"},
    {"IN_FILE", 'l', "FILE.TXT"},    {"IN_DIR", 'l', "SUB"},
    {"OUT_DIR", 'l', "../OUTSIDE~"}, {"OUT_ABS", 'l', "="},
    {"OUT_FILE", 'l', "../OUTSIDE~/OUT~1.TXT"}, {"OUT_PARENT", 'l', ".."},
    {"CHAIN1", 'l', "CHAIN2"},       {"CHAIN2", 'l', "OUT_DIR"},
    {"CHAIN_IN1", 'l', "CHAIN_IN2"}, {"CHAIN_IN2", 'l', "SUB"},
    {"LOOP_A", 'l', "LOOP_B"},       {"LOOP_B", 'l', "LOOP_A"},
    {"SELF", 'l', "SELF"},           {"DANGLING", 'l', "NOWHERE"},
    {"DANGLING_OUT", 'l', "../OUTSIDE~/NEW.TXT"},
    {"PROC_ROOT", 'l', "/proc/self/root="},
    {"PROC_CWD", 'l', "/proc/self/cwd"},
};

// A link target with "=" standing for the outside folder's absolute path.
std::string Target(const Entry& entry, const std::string& outside) {
    std::string target = entry.target;
    size_t at = target.find('=');
    return at == std::string::npos ? target : target.replace(at, 1, outside);
}

bool AsMade(const std::string& path, const Entry& entry, const std::string& outside) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (entry.kind == 'd') return S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0755;
    if (entry.kind == 'f') return S_ISREG(st.st_mode) && st.st_size == 6 && (st.st_mode & 0777) == 0644;
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return S_ISLNK(st.st_mode) && n >= 0 && std::string(target, static_cast<size_t>(n)) == Target(entry, outside);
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

// Puts back what an input changed: the folders first, as real folders (never
// through a link an input put in their place), then entries that are not the
// drive's go, and those missing or changed are made again.
void DriveFixture::RebuildRoot() {
    std::error_code ec;
    auto realFolder = [&](const std::string& path) { return fs::is_directory(fs::symlink_status(path, ec)); };
    for (const char* folder : {"", "SUB", "SUB/DEEP"}) {
        std::string dir = root_ + (*folder ? "/" : "") + folder;
        if (!realFolder(dir)) {
            fs::remove(dir, ec);
            MakeDir(dir);
        }
        chmod(dir.c_str(), 0755);
        std::vector<fs::path> extras;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string relative = it->path().string().substr(root_.size() + 1);
            bool known = std::any_of(std::begin(DriveEntries), std::end(DriveEntries),
                                     [&](const Entry& e) { return relative == e.path; });
            if (!known) extras.push_back(it->path());
        }
        for (const fs::path& extra : extras) fs::remove_all(extra, ec);
    }
    for (const Entry& entry : DriveEntries) {
        std::string path = root_ + "/" + entry.path;
        if (entry.kind == 'd' || AsMade(path, entry, outside_)) continue;
        fs::remove_all(path, ec);
        if (entry.kind == 'f') {
            MakeFile(path, "inside");
        } else {
            MakeLink(Target(entry, outside_), path);
        }
    }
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
