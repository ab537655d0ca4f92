// The walk (see drive_walk.h): DOS paths resolved through directory
// descriptors. Each name is looked up in the directory reached so far and
// opened relative to it without following a symbolic link; a link is read and
// its target walked the same way from the root's descriptor or the link's own
// directory, so no step ever leaves the root.
#include "platform/drive/drive_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/drive/dos_path.h"
#include "platform/drive/drive_root.h"
#include "platform/machine/machine.h"

namespace drive {
namespace {

// Every link followed while one path is resolved counts against one budget,
// `hops`, passed down through the recursion (Step -> WalkHost -> Step): a chain
// or a loop of links ends after MostLinks however it nests, as the host's own
// lookup ends after 40.
constexpr int MostLinks = 40;
constexpr int DirFlags = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int PathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the directory `name` in `dirFd` without following a link: for reading,
// or as a bare path where the process may not read it.
int OpenDir(int dirFd, const char* name, bool& readable) {
    int fd = openat(dirFd, name, DirFlags);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = openat(dirFd, name, PathFlags);
    return fd;
}

bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return a[i] == 0 && i == b.size();
}

// A DOS path taken apart: which drive, from where, and its components.
struct DosPath {
    bool badDrive = false;
    bool absolute = false;
    std::vector<std::string> parts;
    bool namesDirectory = false;   // nothing after the drive, a trailing separator, "." or ".."
};

DosPath Parse(const std::string& path) {
    DosPath p;
    std::size_t i = 0;
    if (HasDrivePrefix(path)) {
        p.badDrive = NamesOtherDrive(path);
        i = 2;
    }
    p.absolute = i < path.size() && IsSeparator(path[i]);
    std::string part;
    for (; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (!part.empty()) p.parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    p.namesDirectory = path.size() <= (HasDrivePrefix(path) ? 2u : 0u) ||
                       IsSeparator(path.back()) || p.parts.empty() || p.parts.back() == "." ||
                       p.parts.back() == "..";
    return p;
}

// The names of a host path, split at its slashes.
std::vector<std::string> HostNames(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

bool ReadLink(int dirFd, const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    ssize_t n = readlinkat(dirFd, name.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

bool WalkHost(Chain& chain, const std::string& path, int& hops);

// A DOS path's ".." at the root stays at the root; a link's leaves the drive.
enum class Names { Dos, Host };

// Steps from the end of `chain` into the directory `part`: a name of that
// directory (found as DOS finds it, or exactly for a link's target), or a link
// that leads to a directory inside the root.
bool Step(Chain& chain, const std::string& part, Names names, int& hops) {
    if (part == ".") return true;
    if (part == "..") {
        if (chain.atRoot()) return names == Names::Dos;
        chain.Pop();
        return true;
    }
    if (names == Names::Dos && chain.FollowCurrent(part)) return true;
    bool readable;
    int fd = OpenDir(chain.fd(), part.c_str(), readable);
    if (fd >= 0) {
        chain.Push(fd, part, readable);
        return true;
    }
    // O_NOFOLLOW makes the open fail with ELOOP exactly where the name is a
    // symbolic link: a directory costs one call, and only a name that is not
    // one (another spelling, a link, a file) is looked at further.
    if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) return false;
    std::string found = part;
    struct stat st;
    if (names == Names::Host) {
        if (fstatat(chain.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    } else if (!LookUpName(chain.fd(), part, found, st)) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fd = OpenDir(chain.fd(), found.c_str(), readable);
        if (fd < 0) return false;
        chain.Push(fd, found, readable);
        return true;
    }
    std::string target;
    if (!S_ISLNK(st.st_mode) || ++hops > MostLinks || !ReadLink(chain.fd(), found, target)) return false;
    return WalkHost(chain, target, hops);
}

// The part of an absolute link target below the drive root; false when it lies outside.
bool LinkTargetBelowRoot(const std::string& target, std::string& rest) { return AbsoluteBelowRoot(target, rest); }

// A relative link target from the end of `from` that climbs above the root on
// its way: where it ends when that is inside the root, as a path below it.
// The host resolves the path by name here, outside the root too; that is safe
// because the answer only picks where the walk starts again: it re-enters from
// the root's descriptor, name by name, and checks every step as any other.
bool ClimbsBackBelowRoot(const Chain& from, const std::string& target, std::string& rest) {
    std::string path = RootPath();
    for (std::size_t i = 0; i < from.depth(); ++i) path += "/" + from.name(i);
    char* real = realpath((path + "/" + target).c_str(), nullptr);
    if (real == nullptr) return false;
    std::string place = real;
    std::free(real);
    return AbsoluteBelowRoot(place, rest);
}

// Whether a relative link target, read name by name from `depth` levels below
// the root, climbs above the root on its way.
bool Climbs(const std::string& path, std::size_t depth) {
    for (const std::string& name : HostNames(path)) {
        if (name == "..") {
            if (depth == 0) return true;
            --depth;
        } else if (name != ".") {
            ++depth;
        }
    }
    return false;
}

// Where a link target starts: the root for an absolute one below it, or for a
// relative one that leaves the root and comes back into it (with `path` then
// what lies below the root); else the link's own directory.
bool StartHostPath(Chain& chain, std::string& path) {
    std::string rest;
    if (!path.empty() && path[0] == '/') {
        if (!LinkTargetBelowRoot(path, rest)) return false;
    } else if (Climbs(path, chain.depth())) {
        if (!ClimbsBackBelowRoot(chain, path, rest)) return false;
    } else {
        return true;
    }
    chain.ToRoot();
    path = rest;
    return true;
}

bool WalkHost(Chain& chain, const std::string& path, int& hops) {
    std::string rest = path;
    if (!StartHostPath(chain, rest)) return false;
    for (const std::string& name : HostNames(rest)) {
        if (!Step(chain, name, Names::Host, hops)) return false;
    }
    return true;
}

}  // namespace

bool EnterHostPath(Chain& chain, const std::string& path) {
    int hops = 0;
    return WalkHost(chain, path, hops);
}

bool LookUpName(int dirFd, const std::string& name, std::string& found, struct stat& st) {
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found = name;
        return true;
    }
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool any = false;
    alignas(dirent64) char buffer[16384];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (!SameIgnoringCase(e->d_name, name)) continue;
            // Byte order: std::string compares its chars as unsigned.
            if (!any || std::string(e->d_name) < found) found = e->d_name;
            any = true;
        }
    }
    close(fd);
    return any && fstatat(dirFd, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

uint16_t FindDirectory(const std::string& dosPath, Chain& dir, uint16_t badDriveError, struct stat* st) {
    DosPath p = Parse(dosPath);
    if (p.badDrive) return badDriveError;
    Chain walked = p.absolute ? Chain() : CurrentDir().Borrow();
    int hops = 0;
    for (const std::string& part : p.parts) {
        if (!Step(walked, part, Names::Dos, hops)) return ErrPathNotFound;
    }
    if (st != nullptr && !walked.StatAt(walked.depth(), *st)) return ErrPathNotFound;
    dir = std::move(walked);
    return 0;
}

uint16_t FindTarget(const std::string& dosPath, Target& target) {
    DosPath p = Parse(dosPath);
    if (p.badDrive || !RootInPlace()) return ErrPathNotFound;
    target.dir = p.absolute ? Chain() : CurrentDir().Borrow();
    target.name.clear();
    target.exists = false;
    std::size_t walk = p.namesDirectory ? p.parts.size() : p.parts.size() - 1;
    int hops = 0;
    for (std::size_t i = 0; i < walk; ++i) {
        if (!Step(target.dir, p.parts[i], Names::Dos, hops)) return ErrPathNotFound;
    }
    if (p.namesDirectory) {
        target.exists = fstat(target.dir.fd(), &target.st) == 0;
        return target.exists ? 0 : ErrPathNotFound;
    }
    const std::string& last = p.parts.back();
    target.exists = LookUpName(target.dir.fd(), last, target.name, target.st);
    if (!target.exists) target.name = last;
    return 0;
}

bool FollowToFile(const Target& target, Chain& dir, std::string& name, struct stat& st) {
    dir = target.dir.Borrow();
    name = target.name;
    st = target.st;
    int hops = 0;
    while (S_ISLNK(st.st_mode)) {
        std::string path;
        if (++hops > MostLinks || !ReadLink(dir.fd(), name, path) || !StartHostPath(dir, path)) return false;
        std::vector<std::string> names = HostNames(path);
        if (names.empty()) return false;   // the root itself
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (!Step(dir, names[i], Names::Host, hops)) return false;
        }
        name = names.back();
        if (name == "." || name == "..") {
            // A directory: named by its own name in its parent.
            if (!Step(dir, name, Names::Host, hops) || dir.atRoot()) return false;
            name = dir.name(dir.depth() - 1);
            dir.Pop();
        }
        if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    }
    return true;
}

}  // namespace drive
