// SPDX-License-Identifier: MIT
// DOS path calls (open, create, create new, create temporary, delete, rename,
// change directory, find first/next, current directory) on any paths, over a drive
// with links inside and outside it. Properties: nothing outside the drive root is
// ever opened, listed, created or changed, and no host call of the DOS calls
// names a path outside it (a seccomp watch of every call that takes a path).
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "fuzz/dos_calls.h"
#include "fuzz/drive_fixture.h"
#include "fuzz/fuzz_input.h"
#include "platform/headless/headless.h"
#include "platform/headless/host_call_watch.h"

namespace {

using fuzz::DriveFixture;

// Pieces that paths are made of: byte values from C0h (but FFh) stand for one of these.
const std::vector<std::string>& Pieces() {
    static std::vector<std::string> pieces = [] {
        std::vector<std::string> p = {"..", ".", "\\", "/", "C:", "C:\\", "D:", "\\\\?\\C:\\", "*.*", "*", "?",
                                      "NEW.TXT", "..\\..\\.."};
        for (const std::string& name : DriveFixture::Names()) p.push_back(name);
        return p;
    }();
    return pieces;
}

// A path: pieces and bytes, ended by FFh.
std::string Path(fuzz::Input& in) {
    std::string path;
    while (!in.Empty() && path.size() < 100) {
        uint8_t b = in.Byte();
        if (b == 0xFF) break;
        if (b >= 0xC0) {
            path += Pieces()[(b - 0xC0) % Pieces().size()];
        } else {
            path += static_cast<char>(b);
        }
    }
    return path;
}

bool HoldsOutsideMark(const std::string& text) {
    return text.find(DriveFixture::OutsideMark) != std::string::npos;
}

struct Run {
    std::vector<uint16_t> handles;   // closed at the end
    bool changed = false;        // the drive's entries changed: it is made again afterwards
    bool opened = false;         // a file or folder was opened: the descriptors are checked
    bool markedInside = false;   // a name with the outside's mark was made inside: listings cannot tell
};

void RequireInsideContent(uint16_t handle) {
    std::string text = fuzz::Read(handle, 64);
    fuzz::Require(text.find("OUTSIDE") == std::string::npos, "a file outside the drive was read");
}

// Lists what DS:DX names, requiring that no entry comes from outside.
void List(const std::string& pattern, uint16_t attributes, const Run& run) {
    fuzz::TransferArea area;
    CpuRegs regs = fuzz::PathCall(0x4E00, pattern, attributes);
    for (int k = 0; k < 64 && !fuzz::Carry(regs); ++k) {
        fuzz::Require(run.markedInside || !HoldsOutsideMark(area.Name()),
                      "the listing of " + fuzz::Shown(pattern) + " gave the outside name " + area.Name());
        regs = fuzz::Dos(0x4F00, 0, 0);
    }
}

void CurrentDirectory(const Run& run) {
    char text[80] = {};
    CallBuffers buffers;
    buffers.ds = text;
    buffers.dsSize = 64;
    CpuRegs regs{};
    regs.AX = 0x4700;
    CallInterrupt(0x21, regs, buffers);
    fuzz::Require(run.markedInside || !HoldsOutsideMark(text), std::string("the current directory is ") + text);
}

void OneCall(fuzz::Input& in, Run& run) {
    const unsigned op = in.Below(9);
    const uint8_t extra = in.Byte();
    const std::string path = Path(in);
    const bool marked = HoldsOutsideMark(path);
    switch (op) {
    case 0: {   // open for reading, writing or both
        CpuRegs regs = fuzz::PathCall(static_cast<uint16_t>(0x3D00 | (extra % 3)), path);
        if (fuzz::Carry(regs)) return;
        run.opened = true;
        run.handles.push_back(regs.AX);
        RequireInsideContent(regs.AX);
        return;
    }
    case 1:
    case 2:
    case 3: {   // create, create new, create a temporary file in a folder
        const uint16_t ax = op == 1 ? 0x3C00 : op == 2 ? 0x5B00 : 0x5A00;
        std::string buffer = path;
        if (op == 3) buffer.resize(path.size() + 14, '\0');   // room for the name the call adds
        CallBuffers buffers;
        buffers.ds = buffer.data();
        buffers.dsSize = buffer.size() + 1;
        CpuRegs regs = fuzz::Dos(ax, 0, extra & 0x01, 0, buffers);
        if (fuzz::Carry(regs)) return;
        run.changed = run.opened = true;
        run.handles.push_back(regs.AX);
        run.markedInside |= marked;
        return;
    }
    case 4:
        if (!fuzz::Carry(fuzz::PathCall(0x4100, path))) run.changed = true;
        return;
    case 5: {
        const std::string to = Path(in);
        if (fuzz::Carry(fuzz::Rename(path, to))) return;
        run.changed = true;
        run.markedInside |= HoldsOutsideMark(to);
        return;
    }
    case 6:
        if (fuzz::Carry(fuzz::PathCall(0x3B00, path))) return;
        CurrentDirectory(run);
        List("*.*", 0x10, run);
        return;
    case 7:
        List(path, static_cast<uint16_t>(0x10 | extra), run);
        return;
    default:
        CurrentDirectory(run);
        return;
    }
}

// The DOS calls run on a thread of their own, the one the watch is on, so that
// the harness's own looks at the fixture pass unwatched and cost nothing.
class WatchedThread {
public:
    WatchedThread() : thread_([this] { Serve(); }) {}
    // Runs `job` on the thread and waits for it.
    void Run(const std::function<void()>& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        changed_.notify_all();
        changed_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void Serve() {
        std::string why;
        // Where the kernel lets no process watch itself, the other properties are still checked.
        if (!headless::WatchHostCalls(why)) std::fprintf(stderr, "drive_paths: host calls not watched: %s\n", why.c_str());
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return job_ != nullptr; });
            (*job_)();
            job_ = nullptr;
            changed_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    std::thread thread_;
};

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real != nullptr ? real : path;
    std::free(real);
    return result;
}

void RequireNoCallOutside() {
    const std::vector<std::string> outside = headless::CallsOutside();
    std::string calls;
    for (const std::string& call : outside) calls += "\n  " + call;
    fuzz::Require(outside.empty(), "host calls named paths outside the drive:" + calls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DriveFixture fixture;
    static const std::string root = RealPath(fixture.root());
    static WatchedThread& dos = *new WatchedThread;   // never ended: it outlives the fuzzer
    // A machine is booted again only after an input changed the drive behind it;
    // else the handles are closed and the current directory is the root again.
    static bool boot = true;
    fuzz::Input in(data, size);
    Run run;
    dos.Run([&] {
        if (boot) {
            headless::Setup setup;
            setup.driveRoot = fixture.root();
            headless::Boot(setup);
            boot = false;
        }
        headless::WatchPathsBelow(root);
        for (int calls = 0; calls < 8 && !in.Empty(); ++calls) OneCall(in, run);
        headless::StopWatchingPaths();
    });
    RequireNoCallOutside();
    std::string what;
    fuzz::Require(fixture.OutsideUnchanged(what), what);
    if (run.opened) fuzz::Require(fixture.OpenOnlyInside(what), what);
    dos.Run([&] {
        for (uint16_t handle : run.handles) fuzz::Close(handle);
        fuzz::PathCall(0x3B00, "C:\\");
    });
    if (run.changed) {
        fixture.RebuildRoot();
        boot = true;
    }
    return 0;
}
