// SPDX-License-Identifier: MIT
// The walk (see drive_walk.h). A DOS path is first opened whole, in one call
// from the root's descriptor (OpenBeneath): that serves every path of exact
// names without links. Where that fails it is walked name by name: each name
// looked up as DOS finds it in the directory reached so far and opened from
// that one, a link read and its target walked the same way from the root or
// the link's own directory. A target that climbs above the root is followed
// by its spelling alone, back down the root's own real path or not at all, so
// that no host call ever looks outside.
#include "platform/drive/drive_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/drive/beneath.h"
#include "platform/drive/dir_stats.h"
#include "platform/drive/dos_path.h"
#include "platform/drive/host_fault.h"
#include "platform/machine/machine.h"

namespace drive {
namespace {

// Every link followed while one path is resolved counts against one budget,
// Walk::hops, passed down through the recursion (Step -> WalkHost -> Step): a
// chain or a loop of links ends after MostLinks however it nests, as the
// host's own lookup ends after 40.
constexpr int MostLinks = 40;
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_DIRECTORY;
constexpr int PathFlags = O_PATH | O_DIRECTORY;

std::vector<std::string> gGiven;   // the command line's names

struct Walk {
    bool enter = false;   // Purpose::Enter
    int hops = 0;
};

// A DOS path's ".." at the root stays at the root; a link's climbs above it.
enum class Names { Dos, Host };

// A host call failed: a host fault ends the program, anything else is the walk's "no".
bool HostFailed() {
    CheckFault(errno);
    return false;
}

bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return a[i] == 0 && i == b.size();
}

bool IsGiven(const char* name) {
    for (const std::string& given : gGiven) {
        if (given == name) return true;
    }
    return false;
}

// A DOS path taken apart: which drive, from where, and its components.
struct DosPath {
    bool badDrive = false;
    bool absolute = false;
    std::vector<std::string_view>& parts;   // views of the caller's path, which outlives them
    bool namesDirectory = false;   // nothing after the drive, a trailing separator, "." or ".."
};

// The parts' room, kept from one call to the next: one DOS path is walked at a time.
std::vector<std::string_view> gParts;

DosPath Parse(const std::string& path) {
    DosPath p{false, false, gParts, false};
    p.parts.clear();
    std::size_t i = 0;
    if (HasDrivePrefix(path)) {
        p.badDrive = NamesOtherDrive(path);
        i = 2;
    }
    p.absolute = i < path.size() && IsSeparator(path[i]);
    const std::string_view whole = path;
    for (std::size_t begin = i; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (i > begin) p.parts.push_back(whole.substr(begin, i - begin));
            begin = i + 1;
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
    if (n < 0) CheckFault(errno);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

// `name` in the chain's directory is one that a listing gave as a directory.
bool ListedAsDirectory(const Chain& chain, const std::string& name) {
    struct stat st;
    bool listed = false;
    const std::string path = chain.atRoot() ? name : chain.HostPath() + "/" + name;
    return RecallDirStat(path, st, &listed) && listed;
}

// The directory that the first `count` parts of `p` name from `start` is one
// that a listing gave as a directory.
bool WholePath(const Chain& start, const DosPath& p, std::size_t count, std::string& path, std::string& names);
bool ListedAsDirectory(const Chain& start, const DosPath& p, std::size_t count) {
    std::string path, names;
    if (!WholePath(start, p, count, path, names) || names.empty()) return false;
    struct stat st;
    bool listed = false;
    return RecallDirStat(names, st, &listed) && listed;
}

bool WalkHost(Chain& chain, const std::string& path, Walk& walk);

// Where a link's target starts: the root for an absolute one below it (by its
// spelling), else the link's own directory.
bool StartLinkTarget(Chain& chain, std::string& path) {
    if (path.empty() || path[0] != '/') return true;
    std::string rest;
    if (!AbsoluteBelowRoot(path, rest)) return false;
    chain.ToRoot();
    path = rest;
    return true;
}

// Steps from the end of `chain` into the directory `part`: a name of that
// directory (found as DOS finds it, or exactly for a link's target), or a link
// that leads to a directory inside the root.
bool Step(Chain& chain, const std::string& part, Names names, Walk& walk) {
    if (part == ".") return true;
    if (part == "..") {
        if (!chain.atRoot()) chain.Up();
        return true;
    }
    if (!chain.Open()) return HostFailed();
    int fd = OpenBeneath(chain.fd(), part, PathFlags, walk.enter);
    if (fd >= 0) {
        chain.Enter(part, fd, false);
        return true;
    }
    // The open follows no link: it fails with ELOOP exactly where the name is
    // a symbolic link, so a directory costs one call, and only a name that is
    // not one (another spelling, a link, a file) is looked at further.
    const int error = errno;
    CheckFault(error);
    if (error != ENOENT && error != ENOTDIR && error != ELOOP) return false;
    std::string found = part;
    struct stat st;
    if (names == Names::Host) {
        if (fstatat(chain.fd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return HostFailed();
    } else if (!LookUpName(chain.fd(), part, found, st)) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fd = OpenBeneath(chain.fd(), found, PathFlags, walk.enter);
        if (fd < 0) return HostFailed();
        chain.Enter(found, fd, false);
        return true;
    }
    std::string target;
    if (!S_ISLNK(st.st_mode) || ++walk.hops > MostLinks) return false;
    // A directory that a listing gave is entered as that directory or not at all.
    if (walk.enter && ListedAsDirectory(chain, found)) return false;
    return ReadLink(chain.fd(), found, target) && StartLinkTarget(chain, target) && WalkHost(chain, target, walk);
}

// A link's target from the end of `chain`, name by name. Where it climbs
// above the root it is read by its spelling: it may only come straight back
// down the root's own real path (`above` counts the levels still to come
// down); any other name up there would be a place outside.
bool WalkHost(Chain& chain, const std::string& path, Walk& walk) {
    const std::vector<std::string> rootNames = HostNames(RootPath());
    std::size_t above = 0;
    for (const std::string& name : HostNames(path)) {
        if (name == ".") continue;
        if (above > 0 || (name == ".." && chain.atRoot())) {
            if (name == "..") {
                above = std::min(above + 1, rootNames.size());
            } else if (name == rootNames[rootNames.size() - above]) {
                --above;
            } else {
                return false;
            }
            continue;
        }
        if (!Step(chain, name, Names::Host, walk)) return false;
    }
    return above == 0;
}

// The first `count` parts of a DOS path from `start` as one host path from the
// root, and the directory it names (`names`, joined by "/"): DOS's ".." at
// the root stays there, and a ".." below it is left in the path, so that the
// host still checks the name it goes back from. False when the path is too
// long for one call.
bool WholePath(const Chain& start, const DosPath& p, std::size_t count, std::string& path, std::string& names) {
    names = start.HostPath();
    path = start.HostPath();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view part = p.parts[i];
        if (part == ".") continue;
        if (part == "..") {
            if (names.empty()) continue;
            const std::size_t slash = names.rfind('/');
            names.resize(slash == std::string::npos ? 0 : slash);
        } else {
            if (!names.empty()) names += '/';
            names += part;
        }
        if (!path.empty()) path += '/';
        path += part;
    }
    if (path.empty()) path.push_back('.');   // (not `= "."`: GCC 12 at -O3 warns of an overlap there)
    return path.size() < PATH_MAX / 2;
}

// Opens the first `count` parts of `p` whole; -1 with errno where it takes
// the walk name by name.
int OpenWhole(const Chain& start, const DosPath& p, std::size_t count, Walk& walk, std::string& names,
              bool& readable) {
    // Kept from one call to the next, so that the path is put together without allocating.
    static std::string path;
    if (!OpensWhole() || !WholePath(start, p, count, path, names)) {
        errno = ENOENT;
        return -1;
    }
    readable = walk.enter;
    // Through "." in the directory the host checks that it may be searched.
    if (walk.enter) path += "/.";
    int fd = OpenBeneath(RootFd(), path, walk.enter ? ReadFlags : PathFlags, walk.enter);
    if (fd < 0 && walk.enter && errno == EACCES) {
        readable = false;
        fd = OpenBeneath(RootFd(), path, PathFlags, true);
    }
    if (fd < 0) CheckFault(errno);
    return fd;
}

// The directory at the end of an entering walk opened through its "." (the
// host checks that it may be searched), for reading where it may be.
bool OpenToEnter(Chain& chain) {
    if (chain.atRoot()) return true;
    bool readable = true;
    int fd = OpenBeneath(chain.fd(), ".", ReadFlags, false);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = OpenBeneath(chain.fd(), ".", PathFlags, false);
    }
    if (fd < 0) return HostFailed();
    chain.Hold(fd, readable);
    return true;
}

// The first `count` parts of `p` from where the path starts: whole where that
// serves, else name by name.
bool WalkDos(const DosPath& p, std::size_t count, Chain& chain, Walk& walk) {
    if (p.absolute) {
        chain.ToRoot();
    } else {
        chain.CopyFrom(CurrentDir());
    }
    static std::string names;   // kept as `path` in OpenWhole
    bool readable = false;
    const int fd = OpenWhole(chain, p, count, walk, names, readable);
    if (fd >= 0) {
        chain.Become(names, fd, readable);
        return true;
    }
    // A directory that a listing gave is entered as that directory or not at all.
    if (walk.enter && errno == ELOOP && ListedAsDirectory(chain, p, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!Step(chain, std::string(p.parts[i]), Names::Dos, walk)) return false;
    }
    if (!chain.Open()) return HostFailed();
    return !walk.enter || OpenToEnter(chain);
}

}  // namespace

void SetGivenNames(const std::vector<std::string>& arguments) {
    gGiven.clear();
    for (const std::string& argument : arguments) {
        std::string name;
        for (std::size_t i = 0; i <= argument.size(); ++i) {
            if (i == argument.size() || IsSeparator(argument[i])) {
                if (!name.empty()) gGiven.push_back(name);
                name.clear();
            } else {
                name += argument[i];
            }
        }
    }
}

namespace {

// Of the command line's names that differ from `name` only in case, the first in
// byte order that is in the directory: what a listing of it would pick, found
// without one (and so also in a directory that may be searched but not read).
bool LookUpGiven(int dirFd, const std::string& name, std::string& found, struct stat& st) {
    const std::string* best = nullptr;
    for (const std::string& given : gGiven) {
        if (given == name || given == "." || given == ".." || !SameIgnoringCase(given.c_str(), name)) continue;
        if (best != nullptr && !(given < *best)) continue;
        struct stat here;
        if (fstatat(dirFd, given.c_str(), &here, AT_SYMLINK_NOFOLLOW) != 0) {
            CheckFault(errno);
            continue;
        }
        best = &given;
        st = here;
    }
    if (best == nullptr) return false;
    found = *best;
    return true;
}

}  // namespace

bool LookUpName(int dirFd, const std::string& name, std::string& found, struct stat& st) {
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found = name;
        return true;
    }
    CheckFault(errno);
    if (LookUpGiven(dirFd, name, found, st)) return true;
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return HostFailed();
    bool any = false, given = false;
    alignas(dirent64) char buffer[16384];
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (!SameIgnoringCase(e->d_name, name)) continue;
            const bool isGiven = IsGiven(e->d_name);
            // Byte order: std::string compares its chars as unsigned.
            if (!any || (isGiven && !given) || (isGiven == given && std::string(e->d_name) < found)) {
                found = e->d_name;
                given = isGiven;
            }
            any = true;
        }
    }
    const int error = errno;
    close(fd);
    if (n < 0) CheckFault(error);
    if (!any) return false;
    if (fstatat(dirFd, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    CheckFault(errno);
    return false;
}

uint16_t FindDirectory(const std::string& dosPath, Chain& dir, uint16_t badDriveError, Purpose purpose) {
    DosPath p = Parse(dosPath);
    if (p.badDrive) return badDriveError;
    // Kept from one call to the next: a move hands its room for names on.
    static Chain walked;
    Walk walk;
    walk.enter = purpose == Purpose::Enter;
    if (!WalkDos(p, p.parts.size(), walked, walk)) {
        walked.ToRoot();
        return ErrPathNotFound;
    }
    dir = std::move(walked);
    return 0;
}

uint16_t FindTarget(const std::string& dosPath, Target& target) {
    DosPath p = Parse(dosPath);
    if (p.badDrive || !RootInPlace()) return ErrPathNotFound;
    target.name.clear();
    target.exists = false;
    Walk walk;
    const std::size_t count = p.namesDirectory ? p.parts.size() : p.parts.size() - 1;
    if (!WalkDos(p, count, target.dir, walk)) return ErrPathNotFound;
    if (p.namesDirectory) {
        target.exists = fstat(target.dir.fd(), &target.st) == 0;
        if (!target.exists) CheckFault(errno);
        return target.exists ? 0 : ErrPathNotFound;
    }
    const std::string last(p.parts.back());
    target.exists = LookUpName(target.dir.fd(), last, target.name, target.st);
    if (!target.exists) target.name = last;
    return 0;
}

bool FollowToFile(const Target& target, Chain& dir, std::string& name, struct stat& st) {
    dir = target.dir.Copy();
    if (!dir.Open()) return HostFailed();
    name = target.name;
    st = target.st;
    Walk walk;
    while (S_ISLNK(st.st_mode)) {
        std::string path;
        if (++walk.hops > MostLinks || !ReadLink(dir.fd(), name, path) || !StartLinkTarget(dir, path)) return false;
        std::vector<std::string> names = HostNames(path);
        if (names.empty()) return false;   // the root itself
        const std::string last = names.back();
        names.pop_back();
        std::string way;
        for (const std::string& n : names) way += (way.empty() ? "" : "/") + n;
        if (!WalkHost(dir, way, walk)) return false;
        name = last;
        if (name == "." || name == "..") {
            // A directory: named by its own name in its parent.
            if (name == "..") {
                if (dir.atRoot()) return false;
                dir.Up();
            }
            if (dir.atRoot()) return false;
            name.assign(dir.name(dir.depth() - 1));
            dir.Up();
        }
        if (!dir.Open()) return HostFailed();
        if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return HostFailed();
    }
    return true;
}

}  // namespace drive
