// The drive root (see drive_root.h): its descriptor and host path, the
// current directory and the chains of directory descriptors.
#include "platform/drive/drive_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/machine/machine.h"

namespace drive {
namespace {

std::string gRoot = "/";        // absolute, without symbolic links
std::string gRootAsGiven = "/"; // absolute, as the machine was told it
int gRootFd = -1;
bool gRootReadable = false;
dev_t gRootDevice = 0;
ino_t gRootInode = 0;
uid_t gUser = 0;
Chain gCurrent;
int gLent = -1;              // the current directory's descriptor while a search reads it
bool gLentLetGo = false;     // the current directory has moved on; the search closes it

// Closes a chain's descriptor, unless a search is reading it: then the search will.
void CloseStep(int fd) {
    if (fd == gLent) {
        gLentLetGo = true;
    } else {
        close(fd);
    }
}

std::string MakeAbsolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string result = "/";
    if (char* cwd = getcwd(nullptr, 0)) {
        result = cwd;
        std::free(cwd);
    }
    if (result.back() != '/') result += '/';
    return result + path;
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string result = real;
    std::free(real);
    return result;
}

void TrimSlashes(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// The part of the absolute host path `path` below `root`; false when outside.
bool Below(const std::string& root, const std::string& path, std::string& rest) {
    if (root == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    if (path[root.size()] != '/') return false;
    rest = path.substr(root.size() + 1);
    return true;
}

}  // namespace

// The root's descriptor is shared by every chain: where it was last read is not known.
Chain::Step Chain::RootStep() { return {gRootFd, std::string(), false, gRootReadable, false}; }

Chain::Chain() : steps_{RootStep()} {}

bool Chain::StatAt(std::size_t level, struct stat& st) const {
    const Step& step = steps_[level];
    if (!step.statKnown) step.statKnown = fstat(step.fd, &step.st) == 0;
    if (step.statKnown) st = step.st;
    return step.statKnown;
}

bool Chain::FollowCurrent(const std::string& name) {
    const std::vector<Step>& current = gCurrent.steps_;
    std::size_t level = steps_.size();
    if (this == &gCurrent || level >= current.size() || current[level].name != name) return false;
    for (std::size_t i = 0; i < level; ++i) {
        if (steps_[i].fd != current[i].fd) return false;
    }
    steps_.push_back(current[level]);
    steps_.back().owned = false;
    return true;
}

Chain::~Chain() {
    while (!atRoot()) Pop();
}

Chain::Chain(Chain&& other) noexcept : steps_(std::move(other.steps_)) {
    other.steps_ = {RootStep()};
}

Chain& Chain::operator=(Chain&& other) noexcept {
    if (this != &other) {
        while (!atRoot()) Pop();
        steps_ = std::move(other.steps_);
        other.steps_ = {RootStep()};
    }
    return *this;
}

Dir Chain::dir() const {
    Dir names;
    for (std::size_t i = 1; i < steps_.size(); ++i) names.push_back(steps_[i].name);
    return names;
}

void Chain::Push(int fd, const std::string& name, bool readable) {
    steps_.push_back({fd, name, true, readable, readable});
}

void Chain::Pop() {
    if (steps_.back().owned) CloseStep(steps_.back().fd);
    steps_.pop_back();
}

void Chain::ToRoot() {
    while (!atRoot()) Pop();
}

Chain Chain::Borrow() const {
    Chain lent;
    lent.steps_ = steps_;
    for (Step& step : lent.steps_) step.owned = false;
    return lent;
}

bool Chain::Holds(int fd) const {
    for (const Step& step : steps_) {
        if (step.fd == fd) return true;
    }
    return false;
}

void Chain::TakeOver(Chain& from) {
    for (Step& step : steps_) {
        if (step.owned && !from.Holds(step.fd)) CloseStep(step.fd);
    }
    steps_ = std::move(from.steps_);
    for (std::size_t i = 1; i < steps_.size(); ++i) steps_[i].owned = true;
    from.steps_ = {RootStep()};
}

bool RootInPlace() {
    struct stat named;
    return gRootFd >= 0 && stat(gRoot.c_str(), &named) == 0 && named.st_dev == gRootDevice &&
           named.st_ino == gRootInode;
}

void ForgetStats() {
    for (Chain::Step& step : gCurrent.steps_) step.statKnown = false;
}

int RootFd() { return gRootFd; }

int LendForReading(const Chain& dir) {
    Chain::Step& end = gCurrent.steps_.back();
    if (&dir == &gCurrent && end.readable && gLent < 0 &&
        (end.unread || lseek(end.fd, 0, SEEK_SET) == 0)) {
        end.unread = false;
        gLent = end.fd;
        gLentLetGo = false;
        return end.fd;
    }
    return openat(dir.fd(), ".", O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
}

bool IsLent(int fd) { return fd >= 0 && fd == gLent; }

void GiveBack(int fd) {
    if (fd != gLent) return;
    if (gLentLetGo) close(fd);
    gLent = -1;
    gLentLetGo = false;
}
dev_t RootDevice() { return gRootDevice; }
uid_t MachineUser() { return gUser; }
const Chain& CurrentDir() { return gCurrent; }
void SetCurrentDir(Chain& dir) { gCurrent.TakeOver(dir); }
const std::string& RootPath() { return gRoot; }

bool AbsoluteBelowRoot(const std::string& path, std::string& rest) {
    return Below(gRoot, path, rest) || Below(gRootAsGiven, path, rest);
}

void OpenRoot(const std::string& hostRoot) {
    gCurrent.ToRoot();
    if (gRootFd >= 0) CloseStep(gRootFd);
    gUser = getuid();
    gRootAsGiven = MakeAbsolute(hostRoot.empty() ? "/" : hostRoot);
    TrimSlashes(gRootAsGiven);
    gRoot = RealPath(gRootAsGiven);
    TrimSlashes(gRoot);
    gRootFd = open(gRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool readable = gRootFd >= 0;
    if (!readable) gRootFd = open(gRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    bool known = gRootFd >= 0 && fstat(gRootFd, &st) == 0;
    gRootDevice = known ? st.st_dev : 0;
    gRootInode = known ? st.st_ino : 0;
    gRootReadable = readable;
    gCurrent = Chain();
}

bool StartBelowRoot(const std::string& hostStartDir, std::string& rest) {
    std::string start = hostStartDir;
    if (start.empty()) {
        if (char* cwd = getcwd(nullptr, 0)) {
            start = cwd;
            std::free(cwd);
        }
    }
    return !start.empty() && Below(gRoot, RealPath(MakeAbsolute(start)), rest);
}

}  // namespace drive

