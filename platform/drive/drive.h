// Drive C: over a host directory: DOS paths are resolved one name at a time
// through directory descriptors from the drive root's, names are found without
// regard to letter case, and no path leaves the root. Every host call on a
// found name is made relative to the descriptor of the directory that holds it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace drive {

// A directory inside the drive root as the names of its directories from the
// root, spelled as the host spells them; empty for the root itself.
using Dir = std::vector<std::string>;

// The directories from the root down to one of them, each open as a descriptor
// (for reading where the process may, else O_PATH): the way back up ("..") is
// the way that was checked coming down.
// Entries that a chain opened itself are closed with it; the root's descriptor
// and those lent by the current directory's chain are not.
class Chain {
public:
    Chain();                                  // the root alone
    ~Chain();
    Chain(Chain&& other) noexcept;
    Chain& operator=(Chain&& other) noexcept;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    int fd() const { return steps_.back().fd; }               // the directory at the end
    int parentFd() const { return steps_[steps_.size() - 2].fd; }   // below the root only
    bool atRoot() const { return steps_.size() == 1; }
    std::size_t depth() const { return steps_.size() - 1; }
    const std::string& name(std::size_t i) const { return steps_[i + 1].name; }   // 0: below the root
    Dir dir() const;

    // The stat of the directory at `level` (0: the root, depth(): the end),
    // kept from the first time it is asked for until ForgetStats().
    bool StatAt(std::size_t level, struct stat& st) const;
    // Steps on into `name` as the current directory's chain does, when this
    // chain is so far the same as that one: its descriptor is lent, not opened again.
    bool FollowCurrent(const std::string& name);

    void Push(int fd, const std::string& name, bool readable);   // takes `fd` over
    void Pop();
    void ToRoot();
    Chain Borrow() const;                         // the same directories, lent
    // Becomes `from`, taking its descriptors over; closes its own that `from` does not hold.
    void TakeOver(Chain& from);

private:
    friend void ForgetStats();
    bool Holds(int fd) const;
    friend int LendForReading(const Chain& dir);
    struct Step {
        int fd;
        std::string name;
        bool owned;
        bool readable = false;   // open for reading, not O_PATH
        bool unread = false;     // nothing has read it yet: its position is the start
        mutable bool statKnown = false;
        mutable struct stat st {};
    };
    static Step RootStep();
    std::vector<Step> steps_;
};

int RootFd();                        // the drive root's descriptor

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
// The directories' stats kept in the current directory's chain are out of date
// (the program has created, renamed or removed a name).
void ForgetStats();
dev_t RootDevice();                  // the file system the drive root lies on
uid_t MachineUser();                 // the process's real user when the machine was booted
const Chain& CurrentDir();
void SetCurrentDir(Chain& dir);      // takes the chain's descriptors over

// Finds `name` in the directory open as `dirFd` as DOS would: the exact name,
// else the one name that differs only in ASCII letter case, else the first of
// several in byte order. `found` is the host's spelling, `st` its lstat.
bool LookUpName(int dirFd, const std::string& name, std::string& found, struct stat& st);

// What a DOS path names.
struct Target {
    Chain dir;               // the directory that holds the final name
    std::string name;        // the host's spelling when it exists, else as typed; empty: `dir` itself
    bool exists = false;     // `name` was found; `st` holds its lstat
    struct stat st{};
};

// The directory named by the whole of `dosPath`, relative to the current
// directory. 0 or a DOS error: 3 for anything not found, `badDriveError` for
// a drive other than C:. `st`, when given, receives the directory's stat.
uint16_t FindDirectory(const std::string& dosPath, Chain& dir, uint16_t badDriveError, struct stat* st = nullptr);

// The directory part of `dosPath` and its final name (looked up, not followed).
// 0, or 3 when the directory part cannot be found or the drive is not C:.
// A path that ends in a separator, ".", ".." or a bare drive names a directory:
// `name` is empty and `exists` true.
uint16_t FindTarget(const std::string& dosPath, Target& target);

// The file that an existing target stands for: the target itself, or where its
// symbolic link leads when that is a name inside the root (links followed on
// and on). `dir`, `name` and `st` (its lstat, never a link's) describe it.
bool FollowToFile(const Target& target, Chain& dir, std::string& name, struct stat& st);

}  // namespace drive

// At start: drive C: over the host folder `hostRoot`, its current directory the
// one of `hostStartDir` inside it ("" : the process's own), else the root.
void InitDrive(const std::string& hostRoot, const std::string& hostStartDir);
