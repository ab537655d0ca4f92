// Drive C: over a host directory (see drive.h).
#include "platform/drive.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace drive {
namespace {

// Turns DOS paths into host paths below gRoot by cutting a path into components and matching each
// one against the host directories. Parse does the cutting and Walk the stepping; FindDirectory
// and FindTarget join the two, starting at gCurrent unless a separator opens the path after its
// drive. InitDrive sets gRoot, gRootDevice and gCurrent, and has to run before lookups that need a
// root other than "/". PutBytes, GetBytes and GetString use none of this state.
std::string gRoot = "/";
dev_t gRootDevice = 0;
Dir gCurrent;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Both strings must end together, so "AB" does not match "ABC". Bytes outside a-z compare exactly.
bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return a[i] == 0 && i == b.size();
}

// A relative path is joined to the process's working directory, or to "/" when getcwd fails.
// getcwd allocates the buffer here, hence the free.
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

std::string RealPath(const std::string& path, bool& ok) {
    char* real = realpath(path.c_str(), nullptr);
    ok = real != nullptr;
    if (!ok) return path;
    std::string result = real;
    std::free(real);
    return result;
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
    // The prefix does not make a path absolute: "C:FOO" leaves i at 2, on the F, and stays
    // relative to gCurrent.
    if (path.size() >= 2 && path[1] == ':') {
        p.badDrive = AsciiUpper(path[0]) != 'C';
        i = 2;
    }
    p.absolute = i < path.size() && IsSeparator(path[i]);
    std::string part;
    // Runs one step past the end so that the last component is stored too. Empty components are
    // dropped: "C:\A\\B" gives A and B.
    for (; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (!part.empty()) p.parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    // The length test comes first because back() must not be called on an empty path.
    p.namesDirectory = path.size() <= (path.size() >= 2 && path[1] == ':' ? 2u : 0u) ||
                       IsSeparator(path.back()) || p.parts.empty() || p.parts.back() == "." ||
                       p.parts.back() == "..";
    return p;
}

// Walks `parts[0, count)` from `dir` as directories. A symbolic link is entered
// only when it leads to a directory inside the root, and `dir` then becomes
// that directory's real place. `known` tells whether `st` holds the stat of
// the final `dir` (it does after a step into a named directory).
bool Walk(Dir& dir, const std::vector<std::string>& parts, std::size_t count, struct stat& st, bool& known) {
    known = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            // At the root ".." stays there, which keeps the walk from climbing out. After a pop,
            // st still describes the directory just left, so known is cleared.
            if (!dir.empty()) dir.pop_back();
            known = false;
            continue;
        }
        std::string found;
        if (!LookUpName(HostPath(dir), part, found, st)) return false;
        if (S_ISDIR(st.st_mode)) {
            dir.push_back(found);
        } else if (S_ISLNK(st.st_mode)) {
            Dir realDir;
            std::string realName;
            // The link's full target replaces dir, so a later ".." climbs from the real place:
            // with L leading to A/B below the root, "L\.." ends in A.
            if (!ResolveInside(HostPath(dir, found), realDir, realName)) return false;
            if (!realName.empty()) realDir.push_back(realName);
            if (stat(HostPath(realDir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
            dir = realDir;
        } else {
            return false;
        }
        known = true;
    }
    return true;
}

}  // namespace

const std::string& RootPath() { return gRoot; }
dev_t RootDevice() { return gRootDevice; }
const Dir& CurrentDir() { return gCurrent; }
void SetCurrentDir(const Dir& dir) { gCurrent = dir; }

std::string HostPath(const Dir& dir) {
    std::string path = gRoot;
    for (const std::string& name : dir) {
        if (path.back() != '/') path += '/';
        path += name;
    }
    return path;
}

std::string HostPath(const Dir& dir, const std::string& name) {
    std::string path = HostPath(dir);
    if (path.back() != '/') path += '/';
    return path + name;
}

// Compares real paths, so links cannot hide a place outside. With root "/srv/c", "/srv/c/A/B"
// gives dir {A} and name "B", while "/srv/cd" fails because no slash follows the root's length. On
// failure dir and name are left untouched.
bool ResolveInside(const std::string& hostPath, Dir& dir, std::string& name) {
    bool ok;
    std::string real = RealPath(hostPath, ok);
    if (!ok) return false;
    std::string below;
    if (real == gRoot) {
        below.clear();
    } else if (gRoot == "/") {
        below = real.substr(1);
    } else if (real.size() > gRoot.size() && real.compare(0, gRoot.size(), gRoot) == 0 &&
               real[gRoot.size()] == '/') {
        below = real.substr(gRoot.size() + 1);
    } else {
        return false;
    }
    dir.clear();
    name.clear();
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t slash = below.find('/', start);
        if (slash == std::string::npos) slash = below.size();
        dir.push_back(below.substr(start, slash - start));
        start = slash + 1;
    }
    if (!dir.empty()) {
        name = dir.back();
        dir.pop_back();
    }
    return true;
}

bool LookUpName(const std::string& hostDir, const std::string& name, std::string& found, struct stat& st) {
    std::string base = hostDir;
    if (base.back() != '/') base += '/';
    // An exact match spares the directory scan and wins over other spellings. lstat reports a link
    // as a link, which Walk relies on to check its target.
    if (lstat((base + name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* d = opendir(hostDir.c_str());
    if (d == nullptr) return false;
    bool any = false;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!SameIgnoringCase(e->d_name, name)) continue;
        // Byte order: std::string compares its chars as unsigned.
        if (!any || std::string(e->d_name) < found) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any && lstat((base + found).c_str(), &st) == 0;
}

uint16_t FindDirectory(const std::string& dosPath, Dir& dir, uint16_t badDriveError, struct stat* st) {
    DosPath p = Parse(dosPath);
    if (p.badDrive) return badDriveError;
    Dir walked = p.absolute ? Dir{} : gCurrent;
    struct stat last;
    bool known;
    if (!Walk(walked, p.parts, p.parts.size(), last, known)) return ErrPathNotFound;
    if (st != nullptr) {
        // The walk leaves no stat when the path has no named component or a ".." came after the
        // last one, as in "\" or "A\..".
        if (!known && stat(HostPath(walked).c_str(), &last) != 0) return ErrPathNotFound;
        *st = last;
    }
    // Assigned only on success, so a failed lookup leaves the caller's dir as it was.
    dir = walked;
    return 0;
}

uint16_t FindTarget(const std::string& dosPath, Target& target) {
    DosPath p = Parse(dosPath);
    if (p.badDrive) return ErrPathNotFound;
    target = Target{};
    target.dir = p.absolute ? Dir{} : gCurrent;
    bool known;
    if (p.namesDirectory) {
        if (!Walk(target.dir, p.parts, p.parts.size(), target.st, known)) return ErrPathNotFound;
        // A walked directory is a real one, never a link: its stat is its lstat.
        target.exists = known || lstat(HostPath(target.dir).c_str(), &target.st) == 0;
        return target.exists ? 0 : ErrPathNotFound;
    }
    struct stat ignored;
    // The subtraction cannot wrap: Parse sets namesDirectory when parts is empty, and that case
    // has returned above.
    if (!Walk(target.dir, p.parts, p.parts.size() - 1, ignored, known)) return ErrPathNotFound;
    const std::string& last = p.parts.back();
    target.exists = LookUpName(HostPath(target.dir), last, target.name, target.st);
    // A missing final name still returns 0, with exists false. The typed name is put back because
    // LookUpName may have stored a match whose lstat then failed.
    if (!target.exists) target.name = last;
    return 0;
}

// "C:\A\B.TXT" splits into "C:\A\" and "B.TXT", and "C:X" into "C:" and "X".
void SplitDosPath(const std::string& dosPath, std::string& dirPart, std::string& namePart) {
    std::size_t cut = (dosPath.size() >= 2 && dosPath[1] == ':') ? 2 : 0;
    for (std::size_t i = cut; i < dosPath.size(); ++i) {
        if (IsSeparator(dosPath[i])) cut = i + 1;
    }
    dirPart = dosPath.substr(0, cut);
    namePart = dosPath.substr(cut);
}

void PutBytes(void* host, uint16_t seg, uint16_t off, const void* src, std::size_t n) {
    if (n == 0) return;
    if (host != nullptr) {
        std::memcpy(host, src, n);
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(src);
    // Copied bytewise because the offset can wrap: with off 0xFFFF, the second byte goes to offset
    // 0 of the same segment.
    for (std::size_t i = 0; i < n; ++i) *PcMemory(seg, static_cast<uint16_t>(off + i)) = from[i];
}

void GetBytes(const void* host, uint16_t seg, uint16_t off, void* dst, std::size_t n) {
    if (n == 0) return;
    if (host != nullptr) {
        std::memcpy(dst, host, n);
        return;
    }
    uint8_t* to = static_cast<uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) to[i] = *PcMemory(seg, static_cast<uint16_t>(off + i));
}

// The limit counts the terminator, so 128 admits at most 127 characters. On false, out holds the
// bytes read up to the limit.
bool GetString(const void* host, std::size_t limit, uint16_t seg, uint16_t off, std::string& out) {
    if (limit == 0) limit = 128;
    out.clear();
    for (std::size_t i = 0; i < limit; ++i) {
        uint8_t c = host != nullptr ? static_cast<const uint8_t*>(host)[i]
                                    : *PcMemory(seg, static_cast<uint16_t>(off + i));
        if (c == 0) return true;
        out += static_cast<char>(c);
    }
    return false;
}

}  // namespace drive

void InitDrive(const std::string& hostRoot, const std::string& hostStartDir) {
    bool ok;
    std::string root = drive::RealPath(drive::MakeAbsolute(hostRoot.empty() ? "/" : hostRoot), ok);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Must be set before ResolveInside and HostPath run below, since both read it.
    drive::gRoot = root;
    struct stat st;
    drive::gRootDevice = stat(root.c_str(), &st) == 0 ? st.st_dev : 0;

    // Each early return below leaves the current directory at the root.
    drive::gCurrent.clear();
    std::string start = hostStartDir;
    if (start.empty()) {
        if (char* cwd = getcwd(nullptr, 0)) {
            start = cwd;
            std::free(cwd);
        }
    }
    if (start.empty()) return;
    drive::Dir dir;
    std::string name;
    if (!drive::ResolveInside(drive::MakeAbsolute(start), dir, name)) return;
    if (!name.empty()) dir.push_back(name);
    // The start path may resolve to a file, so it becomes current only once stat shows a
    // directory.
    if (stat(drive::HostPath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) drive::gCurrent = dir;
}
