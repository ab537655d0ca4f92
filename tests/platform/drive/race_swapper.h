// SPDX-License-Identifier: MIT
// A thread that keeps swapping a directory of a fixture drive with a symbolic
// link to a directory outside it (an atomic exchange every few hundred µs), for
// the tests that resolve paths while the drive changes under them.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class RaceSwapper {
public:
    // `dir` and `link` are host paths side by side; `link` is made to point at `outside`.
    RaceSwapper(const std::string& dir, const std::string& link, const std::string& outside)
        : dir_(dir), link_(link) {
        ok_ = symlink(outside.c_str(), link_.c_str()) == 0 && Exchange();
        if (ok_) Exchange();
        if (ok_) thread_ = std::thread([this] { Run(); });
    }
    ~RaceSwapper() { Stop(); }
    RaceSwapper(const RaceSwapper&) = delete;
    RaceSwapper& operator=(const RaceSwapper&) = delete;

    bool ok() const { return ok_; }               // the host can exchange the two atomically
    long swaps() const { return swaps_.load(); }

    // Ends the swapping with the directory back under its name and the link gone.
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
        if (swaps_ % 2 != 0) Exchange();
        unlink(link_.c_str());
    }

private:
    bool Exchange() {
        return renameat2(AT_FDCWD, dir_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0;
    }
    void Run() {
        while (!stop_) {
            if (Exchange()) ++swaps_;
            usleep(300);   // the pace of the swaps, not a wait for anything
        }
    }

    std::string dir_, link_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};
