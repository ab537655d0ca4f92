// The drive root and what hangs from it: the root's descriptor and its host
// path (real and as given), the chains of directory descriptors that lead down
// from it, and the current directory's chain.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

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

// Opens the root over the host folder `hostRoot` (made absolute; its real path
// found once, here) with the current directory at the root.
void OpenRoot(const std::string& hostRoot);
// Where the host directory `hostStartDir` ("": the process's own) lies below
// the root, by its real path; false when it lies outside.
bool StartBelowRoot(const std::string& hostStartDir, std::string& rest);
int RootFd();                        // the drive root's descriptor
const std::string& RootPath();       // absolute, without symbolic links
// The part of an absolute host path below the root, spelled as the root's real
// path or as the machine was told it; false when it lies outside.
bool AbsoluteBelowRoot(const std::string& path, std::string& rest);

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

}  // namespace drive
