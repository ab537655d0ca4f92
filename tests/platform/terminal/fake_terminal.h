// SPDX-License-Identifier: MIT
// A terminal for the front end's in-process tests: a pseudo-terminal whose far
// side is read by a thread of its own, which keeps every byte the front end
// sends, answers its queries as the test scripts them (or as libvterm does),
// resizes itself when asked where the test lets it, and types keys.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/platform/terminal/virtual_terminal.h"

namespace fake_terminal {

// How the terminal answers the front end's queries.
enum class Answers {
    Scripted,   // the answers of `script`, for each query it names
    Libvterm,   // what libvterm answers
};

class FakeTerminal {
public:
    FakeTerminal(int cols, int rows) : vt_(cols, rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(cols * 8);
        size.ws_ypixel = static_cast<unsigned short>(rows * 16);
        openpty(&master_, &slave_, nullptr, nullptr, &size);
        vt_.SetOutput(&FakeTerminal::FromVterm, this);
        reader_ = std::thread([this] { Read(); });
    }
    ~FakeTerminal() {
        stop_ = true;
        reader_.join();
        close(master_);
        close(slave_);
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    int SlaveFd() const { return slave_; }

    Answers answers = Answers::Scripted;
    std::map<std::string, std::string> script;   // query -> answer (Scripted)
    bool growsWhenAsked = false;                  // honours XTWINOPS 8
    bool keepsItsWindow = false;                  // ... but only in cells: its text area in pixels stays

    // Every byte the front end has sent so far.
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Polls (up to a few seconds) until `done` holds for what was received.
    bool WaitFor(const std::function<bool(const std::string&)>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done(Received())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done(Received());
    }
    bool WaitForText(const std::string& text) {
        return WaitFor([&](const std::string& bytes) { return bytes.find(text) != std::string::npos; });
    }
    void Type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) < 0) {
        }
    }
    // Typed keys, waited for until the front end can read them (the pseudo-terminal
    // hands them over a moment after the write); call it while the front end does not read.
    void TypeKeys(const std::string& bytes) {
        Type(bytes);
        for (int i = 0; i < 2000 && Unread() < static_cast<int>(bytes.size()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Typed bytes the front end has not read yet.
    int Unread() const {
        int count = 0;
        ioctl(slave_, FIONREAD, &count);
        return count;
    }
    // The size as the user sets it (the kernel would signal the foreground job);
    // its text area in pixels, 8 x 16 to the cell, where it reports one.
    void Resize(int cols, int rows, bool pixels = true) {
        winsize size{};
        ioctl(master_, TIOCGWINSZ, &size);
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        if (pixels) {
            size.ws_xpixel = static_cast<unsigned short>(cols * 8);
            size.ws_ypixel = static_cast<unsigned short>(rows * 16);
        }
        ioctl(master_, TIOCSWINSZ, &size);
        kill(getpid(), SIGWINCH);
    }
    int Cols() const {
        winsize size{};
        ioctl(master_, TIOCGWINSZ, &size);
        return size.ws_col;
    }
    int Rows() const {
        winsize size{};
        ioctl(master_, TIOCGWINSZ, &size);
        return size.ws_row;
    }
    // The virtual screen; read it only once the front end has finished.
    vterm_replay::VirtualTerminal& Screen() { return vt_; }

private:
    static void FromVterm(const char* bytes, size_t size, void* user) {
        auto* self = static_cast<FakeTerminal*>(user);
        if (self->answers == Answers::Libvterm) self->Type(std::string(bytes, size));
    }

    void Answer() {
        for (const auto& [query, answer] : script) {
            size_t at = pending_.find(query);
            if (at == std::string::npos) continue;
            pending_.erase(at, query.size());
            Type(answer);
        }
        size_t resize = pending_.find("\x1b[8;");
        size_t end = resize == std::string::npos ? resize : pending_.find('t', resize);
        if (end == std::string::npos) return;
        int rows = 0, cols = 0;
        if (growsWhenAsked && std::sscanf(pending_.c_str() + resize, "\x1b[8;%d;%dt", &rows, &cols) == 2) {
            Resize(cols, rows, !keepsItsWindow);
            vt_.Resize(cols, rows);
        }
        pending_.erase(resize, end + 1 - resize);
    }

    void Read() {
        // Signals are the program's: a resize signal taken here would be lost to it.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        char buffer[4096];
        while (!stop_) {
            pollfd output{master_, POLLIN, 0};
            if (poll(&output, 1, 20) <= 0) continue;
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::string bytes(buffer, static_cast<size_t>(n));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_ += bytes;
            }
            vt_.Feed(bytes);
            pending_ += bytes;
            if (answers == Answers::Scripted) Answer();
            if (pending_.size() > 256) pending_.erase(0, pending_.size() - 256);
        }
    }

    int master_ = -1, slave_ = -1;
    vterm_replay::VirtualTerminal vt_;
    std::mutex mutex_;
    std::string received_;
    std::string pending_;   // what was received and not yet answered (the reader's own)
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace fake_terminal
