// SPDX-License-Identifier: MIT
// Shared helpers of the tree builder's in-process tests: running the program on
// a fixture drive, the expected tree file, and watching the display mid-run.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "treebuild/treebuild.h"

namespace treetest {

// The bytes of a tree file holding these records.
inline std::string TreeText(std::initializer_list<const char*> records) {
    std::string text;
    for (const char* record : records) text += std::string(record) + "\r\n";
    return text;
}

struct RunOptions {
    std::string startDir;   // relative to the drive root; "" = the root
    uint8_t videoMode = 3;
    std::vector<headless::Key> keys;
};
inline RunOptions StartIn(const std::string& dir) {
    RunOptions options;
    options.startDir = dir;
    return options;
}
inline RunOptions InMode(uint8_t mode) {
    RunOptions options;
    options.videoMode = mode;
    return options;
}
inline RunOptions WithKeys(std::vector<headless::Key> keys) {
    RunOptions options;
    options.keys = std::move(keys);
    return options;
}

// Boots a machine on `drive` without running anything yet.
inline void BootOn(const headless::TempDir& drive, const RunOptions& options = {}) {
    headless::Setup setup;
    setup.driveRoot = drive.path();
    if (!options.startDir.empty()) setup.startDir = drive.path() + "/" + options.startDir;
    setup.videoMode = options.videoMode;
    setup.keys = options.keys;
    headless::Boot(setup);
}

// The tree builder run to its end on the machine booted last; its exit code.
inline int RunTree() { return headless::RunToEnd([] { TreeMain(); }); }

inline int RunTreeOn(const headless::TempDir& drive, const RunOptions& options = {}) {
    BootOn(drive, options);
    return RunTree();
}

// Host names in a directory, sorted (to see what the program left in the root).
inline std::vector<std::string> Names(const std::string& hostDir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(hostDir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The directories of a host directory in the host's own listing order, which
// is the order in which the walk records them (dot names left out).
inline std::vector<std::string> Listing(const std::string& hostDir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(hostDir.c_str())) {
        while (const dirent* e = readdir(d)) {
            std::string name = e->d_name;
            struct stat st;
            if (name[0] == '.' || lstat((hostDir + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
            names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Calls `watch` at every interrupt call and port access of the machine booted
// last, i.e. at moments inside the program's run. Cleared by the next boot.
inline std::function<void()>& WatchHook() {
    static std::function<void()> hook;
    return hook;
}
inline void (*&BootTick())() {
    static void (*tick)() = nullptr;
    return tick;
}
inline void WatchingTick() {
    BootTick()();
    static bool watching = false;   // a watch's own machine calls do not call it again
    if (!WatchHook() || watching) return;
    watching = true;
    WatchHook()();
    watching = false;
}
// A second call on the same machine replaces the first watch.
inline void WatchDuringRun(std::function<void()> watch) {
    if (TheMachine.devices.tick != WatchingTick) BootTick() = TheMachine.devices.tick;
    WatchHook() = std::move(watch);
    TheMachine.devices.tick = WatchingTick;
}

// The inside of a window row (columns 6-74) with trailing blanks trimmed.
inline std::string Inside(int row) {
    std::string text = headless::RowText(row, 6, 74);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A row of the tree builder's windows (columns 5-75): its frame and inside.
inline std::string FramedRow(const std::string& inside) {
    std::string row = "\xBA" + inside;
    row.resize(70, ' ');
    return row + "\xBA";
}
inline std::string FrameTop() { return "\xC9" + std::string(69, '\xCD') + "\xBB"; }
inline std::string FrameBottom() { return "\xC8" + std::string(69, '\xCD') + "\xBC"; }

// The rows 8-12 of the display, columns 5-75.
inline std::vector<std::string> WindowRows() {
    std::vector<std::string> rows;
    for (int row = 8; row <= 12; ++row) rows.push_back(headless::RowText(row, 5, 75));
    return rows;
}

// Records the distinct window pictures in the order the display shows them.
struct WindowFilm {
    std::vector<std::vector<std::string>> frames;
    std::vector<uint8_t> attrs;   // attribute of the first text cell (row 9, column 7) of each frame
    void Start() {
        WatchDuringRun([this] {
            std::vector<std::string> rows = WindowRows();
            // Only whole windows: a repaint reaches the display in pieces.
            if (rows[0] != FrameTop() || rows[4] != FrameBottom()) return;
            if (!frames.empty() && frames.back() == rows) return;
            frames.push_back(rows);
            attrs.push_back(headless::CellAttr(9, 7));
        });
    }
    // The second window lines shown while the progress window was up, in order.
    std::vector<std::string> ProgressLines() const {
        std::vector<std::string> lines;
        for (const auto& frame : frames) {
            if (frame[1].find("Processing") == std::string::npos) continue;
            std::string line = frame[2].substr(1, 69);
            line.erase(line.find_last_not_of(' ') + 1);
            // A line is blanked before each new directory is written into it.
            if (line.empty() || (!lines.empty() && lines.back() == line)) continue;
            lines.push_back(line);
        }
        return lines;
    }
};

// What a forked child reported: its exit status (-1 when it did not exit) and what it wrote back.
struct ChildReport {
    int status = -1;
    std::string out;
};
// Runs `body` in a forked child, for what binds the whole process (a file size
// limit): its result is the child's exit code, and what it puts into `out` comes
// back through a pipe.
inline ChildReport RunInChild(const std::function<int(std::string& out)>& body) {
    ChildReport report;
    int ends[2];
    if (pipe(ends) != 0) return report;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string out;
        const int code = body(out);
        ssize_t ignored = write(ends[1], out.data(), out.size());
        (void)ignored;
        _exit(code);
    }
    close(ends[1]);
    char chunk[256];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) report.out.append(chunk, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) report.status = WEXITSTATUS(status);
    return report;
}

}  // namespace treetest
