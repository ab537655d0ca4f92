// SPDX-License-Identifier: MIT
// The drive root and what hangs from it: the root's descriptor and its host
// path (real and as given), the chains that lead down from it, and the current
// directory's chain.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drive {

// A directory inside the root: its names from the root (spelled as the host
// spells them, held as one path "A/B" and where each name ends) and, once opened, one
// descriptor of it, whatever its depth. A chain is always opened from the
// root's descriptor by its names (OpenBeneath: no link, no magic link, never
// above the root), so a directory moved out of the root, or a link put in a
// directory's place, is not entered through it. The root's descriptor and the
// current directory's while a search reads it are never closed by a chain.
class Chain {
public:
    Chain();                                  // the root, open
    ~Chain();
    Chain(Chain&& other) noexcept;
    Chain& operator=(Chain&& other) noexcept;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    bool atRoot() const { return ends_.empty(); }
    std::size_t depth() const { return ends_.size(); }
    std::string_view name(std::size_t i) const;   // 0: below the root
    // The names joined by "/" ("A/B"; "" for the root): two chains name the
    // same directory exactly when these are equal.
    const std::string& HostPath() const { return path_; }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }            // the directory, once open
    bool readable() const { return readable_; }
    // Opens the directory from the root (as O_PATH) when it is not open yet.
    // False, with errno, when it cannot be reached.
    bool Open();
    void Enter(std::string_view name, int fd, bool readable);   // takes `fd` over
    // Becomes the directory at the host path `path` below the root (names
    // joined by single slashes), open as `fd` (taken over).
    void Become(std::string_view path, int fd, bool readable);
    void Hold(int fd, bool readable);        // `fd` (taken over) as its descriptor from now on
    void Up();                                // to the parent, not open until Open()
    void ToRoot();
    Chain Copy() const;                       // the same directory, not open
    void CopyFrom(const Chain& other);        // becomes `other`'s directory, not open; no allocation once grown

    // The directory's stat, and its parent's (below the root only): the one
    // that a listing took where there is one, else the host's, kept until
    // ForgetStats().
    bool StatOfEnd(struct stat& st) const;
    bool StatOfParent(struct stat& st) const;

private:
    friend int LendForReading(const Chain& dir);
    friend void SetCurrentDir(Chain& dir);
    void Close();
    std::string path_;                // the names joined by "/"
    std::vector<uint32_t> ends_;      // where each name ends in path_
    int fd_;
    bool owned_ = false;
    bool readable_ = false;   // open for reading, not O_PATH
    bool unread_ = false;     // nothing has read it yet: its position is the start
};

// Opens the root over the host folder `hostRoot` (made absolute; its real path
// found once, here) with the current directory at the root.
void OpenRoot(const std::string& hostRoot);
int RootFd();                        // the drive root's descriptor
const std::string& RootPath();       // absolute, without symbolic links
// The part of an absolute host path below the root, spelled as the root's real
// path or as the machine was told it; false when it lies outside.
bool AbsoluteBelowRoot(const std::string& path, std::string& rest);
// The real path of the host directory `hostStartDir` ("": the process's own);
// false, with errno, when there is none (removed, unreachable).
bool RealStartPath(const std::string& hostStartDir, std::string& real);

// Opens the directory at the host path `path` below the root (names joined by
// single slashes; "" the root) with `flags` (a path longer than the host takes
// in one call is opened in pieces); -1 with errno.
int OpenFromRoot(const std::string& path, int flags, bool sameFileSystem);

// A descriptor to read the directory at the end of `dir` from its start: the
// current directory's own when it is free (then handed back with GiveBack,
// which closes it if the current directory has moved on meanwhile), else a new
// one (closed by the caller); -1 when it cannot be read.
int LendForReading(const Chain& dir);
bool IsLent(int fd);
void GiveBack(int fd);
// The drive root's host directory is still where the machine was told it is,
// neither removed nor moved away.
bool RootInPlace();
// The directories' stats kept are out of date (the program has created,
// renamed or removed a name).
void ForgetStats();
uid_t MachineUser();                 // the process's real user when the machine was booted
const Chain& CurrentDir();
void SetCurrentDir(Chain& dir);      // takes the chain (open) over

}  // namespace drive
