// SPDX-License-Identifier: MIT
// The drive root (see drive_root.h): its descriptor and host path, the
// current directory, and the chains that lead down from the root.
#include "platform/drive/drive_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/drive/beneath.h"
#include "platform/drive/dir_stats.h"
#include "platform/drive/host_fault.h"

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

bool RealPath(const std::string& path, std::string& real) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    return true;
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

// The stat of the directory at `path` below the root (`name` in `parent`): the
// one kept, else the host's of `at` in `fd`, then kept.
bool StatOf(std::string_view path, std::string_view parent, std::string_view name, int fd, const char* at,
            struct stat& st) {
    if (RecallDirStat(path, st)) return true;
    if (fstatat(fd, at, &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        CheckFault(errno);
        return false;
    }
    RememberDirStat(parent, name, st, false);
    return true;
}

// The parent's part of a host path below the root ("" for a name in the root).
std::string_view ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Chain::Chain() : fd_(gRootFd), readable_(gRootReadable) {}

Chain::~Chain() { Close(); }

// A move hands the descriptor over and swaps the names' buffers, so that the
// one moved from keeps the other's room for its next path.
Chain::Chain(Chain&& other) noexcept
    : path_(std::move(other.path_)), ends_(std::move(other.ends_)), fd_(other.fd_), owned_(other.owned_),
      readable_(other.readable_), unread_(other.unread_) {
    other.path_.clear();
    other.ends_.clear();
    other.fd_ = gRootFd;
    other.owned_ = false;
    other.readable_ = gRootReadable;
}

Chain& Chain::operator=(Chain&& other) noexcept {
    if (this != &other) {
        Close();
        path_.swap(other.path_);
        ends_.swap(other.ends_);
        fd_ = other.fd_;
        owned_ = other.owned_;
        readable_ = other.readable_;
        unread_ = other.unread_;
        other.path_.clear();
        other.ends_.clear();
        other.fd_ = gRootFd;
        other.owned_ = false;
        other.readable_ = gRootReadable;
        other.unread_ = false;
    }
    return *this;
}

std::string_view Chain::name(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1] + 1;
    return std::string_view(path_).substr(begin, ends_[i] - begin);
}

void Chain::Close() {
    if (owned_ && fd_ >= 0) CloseStep(fd_);
    owned_ = false;
    fd_ = -1;
    readable_ = unread_ = false;
}

bool Chain::Open() {
    if (fd_ >= 0) return true;
    const int fd = OpenFromRoot(path_, O_PATH | O_DIRECTORY, false);
    if (fd < 0) return false;
    fd_ = fd;
    owned_ = true;
    return true;
}

void Chain::Enter(std::string_view name, int fd, bool readable) {
    Close();
    if (!path_.empty()) path_ += '/';
    path_ += name;
    ends_.push_back(static_cast<uint32_t>(path_.size()));
    fd_ = fd;
    owned_ = true;
    readable_ = unread_ = readable;
}

void Chain::Become(std::string_view path, int fd, bool readable) {
    Close();
    path_.assign(path);
    ends_.clear();
    for (std::size_t i = 0; i < path_.size(); ++i) {
        if (path_[i] == '/') ends_.push_back(static_cast<uint32_t>(i));
    }
    if (!path_.empty()) ends_.push_back(static_cast<uint32_t>(path_.size()));
    fd_ = fd;
    owned_ = true;
    readable_ = unread_ = readable;
}

void Chain::Hold(int fd, bool readable) {
    Close();
    fd_ = fd;
    owned_ = true;
    readable_ = unread_ = readable;
}

void Chain::Up() {
    ends_.pop_back();
    path_.resize(ends_.empty() ? 0 : ends_.back());
    Close();
    if (atRoot()) {
        fd_ = gRootFd;
        readable_ = gRootReadable;
    }
}

void Chain::ToRoot() {
    path_.clear();
    ends_.clear();
    Close();
    fd_ = gRootFd;
    readable_ = gRootReadable;
}

Chain Chain::Copy() const {
    Chain copy;
    copy.CopyFrom(*this);
    return copy;
}

void Chain::CopyFrom(const Chain& other) {
    if (this == &other) return;
    Close();
    path_ = other.path_;
    ends_ = other.ends_;
    fd_ = atRoot() ? gRootFd : -1;
    readable_ = atRoot() && gRootReadable;
}

bool Chain::StatOfEnd(struct stat& st) const {
    if (atRoot() || fd_ < 0) return false;
    return StatOf(path_, ParentOf(path_), NameOf(path_), fd_, "", st);
}

bool Chain::StatOfParent(struct stat& st) const {
    if (atRoot() || fd_ < 0) return false;
    const std::string_view parent = ParentOf(path_);
    if (parent.empty()) return StatOf("", "", "", gRootFd, "", st);
    return StatOf(parent, ParentOf(parent), NameOf(parent), fd_, "..", st);
}

int OpenFromRoot(const std::string& path, int flags, bool sameFileSystem) {
    // The longest piece opened in one call, well within the host's PATH_MAX.
    constexpr std::size_t MostInOneCall = PATH_MAX / 2;
    if (path.empty()) return OpenBeneath(gRootFd, ".", flags, false);
    if (path.size() <= MostInOneCall) return OpenBeneath(gRootFd, path, flags, sameFileSystem);
    int fd = gRootFd;
    std::string piece;
    for (std::size_t begin = 0; begin < path.size();) {
        // As many whole names as fit in one call (a longer name alone).
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        while (end < path.size()) {
            std::size_t next = path.find('/', end + 1);
            if (next == std::string::npos) next = path.size();
            if (next - begin > MostInOneCall) break;
            end = next;
        }
        piece.assign(path, begin, end - begin);
        const bool last = end == path.size();
        const int next = OpenBeneath(fd, piece, last ? flags : O_PATH | O_DIRECTORY, sameFileSystem);
        const int error = errno;
        if (fd != gRootFd) close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        begin = end + 1;
    }
    return fd;
}

bool RootInPlace() {
    struct stat named;
    return gRootFd >= 0 && stat(gRoot.c_str(), &named) == 0 && named.st_dev == gRootDevice &&
           named.st_ino == gRootInode;
}

void ForgetStats() { ForgetDirStats(); }

int RootFd() { return gRootFd; }
const std::string& RootPath() { return gRoot; }

int LendForReading(const Chain& dir) {
    Chain& current = gCurrent;
    if (&dir == &current && current.readable_ && current.unread_ && gLent < 0) {
        current.unread_ = false;
        gLent = current.fd_;
        gLentLetGo = false;
        return current.fd_;
    }
    // Read again, the current directory is opened again from the root: one
    // moved out of the root since it was entered is not read through its old descriptor.
    const int fd = &dir == &current ? OpenFromRoot(dir.HostPath(), O_RDONLY | O_NONBLOCK | O_DIRECTORY, false)
                                    : openat(dir.fd(), ".", O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) CheckFault(errno);
    return fd;
}

bool IsLent(int fd) { return fd >= 0 && fd == gLent; }

void GiveBack(int fd) {
    if (fd != gLent) return;
    if (gLentLetGo) close(fd);
    gLent = -1;
    gLentLetGo = false;
}

uid_t MachineUser() { return gUser; }
const Chain& CurrentDir() { return gCurrent; }

void SetCurrentDir(Chain& dir) {
    if (&dir != &gCurrent) gCurrent = std::move(dir);
}

bool AbsoluteBelowRoot(const std::string& path, std::string& rest) {
    return Below(gRoot, path, rest) || Below(gRootAsGiven, path, rest);
}

void OpenRoot(const std::string& hostRoot) {
    gCurrent.ToRoot();
    if (gRootFd >= 0) CloseStep(gRootFd);
    ForgetDirStats();
    gUser = getuid();
    gRootAsGiven = MakeAbsolute(hostRoot.empty() ? "/" : hostRoot);
    TrimSlashes(gRootAsGiven);
    if (!RealPath(gRootAsGiven, gRoot)) gRoot = gRootAsGiven;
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

bool RealStartPath(const std::string& hostStartDir, std::string& real) {
    std::string start = hostStartDir;
    if (start.empty()) {
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return false;
        start = cwd;
        std::free(cwd);
    }
    return RealPath(MakeAbsolute(start), real);
}

}  // namespace drive
