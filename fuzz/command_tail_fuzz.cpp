// SPDX-License-Identifier: MIT
// The command tail built from any arguments, as the viewer takes its file name
// from it. Properties: the viewer receives its first argument exactly (the tail's
// unquoted words in capitals), or a name it never opens: a name cut short or
// changed would open another file, so when the name differs, a file of that name
// is made on the drive and the viewer's open of it must still fail. A first
// argument of at most 65 characters without CR, LF or NUL always arrives exactly.
#include <cstring>

#include "fuzz/dos_calls.h"
#include "fuzz/viewer_run.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // Arguments separated by 00h bytes (which no argument can hold).
    std::vector<std::string> args;
    while (!in.Empty() && args.size() < 4) args.push_back(in.Text(300, 0x00));
    if (args.empty()) return 0;

    headless::Setup setup;
    setup.driveRoot = fuzz::ViewerDrive().path();
    setup.args = args;
    headless::Boot(setup);
    TakeFileName();
    const std::string name = FileName;
    const bool exact = Upper(name) == Upper(args[0]) && FileNameTooLong == 0;
    if (args[0].size() <= FileNameChars && args[0].find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
        !exact) {
        fuzz::Fail("the argument " + fuzz::Shown(args[0]) + " arrived as " + fuzz::Shown(name));
    }
    if (FileNameTooLong == 1 || exact) return 0;

    // A different name: make it a file, as someone could have, and see whether the viewer opens it.
    CpuRegs made = fuzz::PathCall(0x3C00, name);
    if (fuzz::Carry(made)) return 0;   // not a name a file can have
    fuzz::Close(made.AX);
    const uint8_t opened = OpenViewedFile();
    if (opened == 1) fuzz::Close(FileHandle);
    fuzz::PathCall(0x4100, name);
    fuzz::Require(opened == 0, "the argument " + fuzz::Shown(args[0]) + " opened the file " + fuzz::Shown(name));
    return 0;
}
