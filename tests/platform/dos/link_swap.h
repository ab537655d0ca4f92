// SPDX-License-Identifier: MIT
// The attack of another user who may write a drive, for the in-process and the
// end-to-end tests: watching the drive's root, the moment a name of 8 hex
// digits appears there, the file is moved away and a hard link of a victim
// file put in its place (and the same inside a private directory made for it).
#pragma once

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

namespace link_swap {

// An inotify descriptor watching `dir` for new names; -1 when it cannot.
inline int Watch(const std::string& dir, int flags) {
    const int watch = inotify_init1(IN_CLOEXEC | flags);
    if (watch >= 0 && inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO) >= 0) return watch;
    if (watch >= 0) close(watch);
    return -1;
}

inline bool HexName(const std::string& name) {
    if (name.size() != 8) return false;
    for (char c : name) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Reads the events there are (or waits for them) and swaps each new file of 8
// hex digits; a new directory ".tcrest-NAME-N" (where a file NAME may wait for
// its rename) is moved away and one of the attacker's own put in its place,
// with the victim's link as NAME. False at the watch's end.
inline bool SwapNewFiles(int watch, const std::string& dir, const std::string& victim) {
    thread_local std::set<std::string> own;   // the directories put in place here: never swapped again
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof *e + e->len);
        const std::string name = e->len ? e->name : "";
        const std::string path = dir + "/" + name;
        if (HexName(name)) {
            if (rename(path.c_str(), (dir + "/stolen").c_str()) == 0) link(victim.c_str(), path.c_str());
        } else if (name.rfind(".tcrest-", 0) == 0 && name.size() > 17 && HexName(name.substr(8, 8)) &&
                   own.insert(name).second) {
            if (rename(path.c_str(), (dir + "/.stolen-" + name.substr(8)).c_str()) == 0 &&
                mkdir(path.c_str(), 0777) == 0) {
                link(victim.c_str(), (path + "/" + name.substr(8, 8)).c_str());
            }
        }
    }
    return n > 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace link_swap
