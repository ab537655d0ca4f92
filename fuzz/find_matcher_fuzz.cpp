// SPDX-License-Identifier: MIT
// Find first / find next with any pattern over a folder of awkward names (and one
// name of the input's own). Property: the names found are exactly the listable
// names that a plain reference matcher takes, where every '*' and '?' of the
// pattern is a wildcard whatever the name holds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "fuzz/dos_calls.h"
#include "fuzz/fuzz_input.h"
#include "platform/headless/headless.h"

namespace {

// Files first, then folders (their names end in '/', which is not part of the name).
const char* const FixtureNames[] = {
    "FILE.TXT", "readme", "A.B.C",  "noext.",  "x",      "LONGER-NAME-THAN-DOS.TEXT", "a*b", "a?b",
    "*x.y",     "[ab]",  "tab\tname", "esc\x1b[31m", "bel\x07", "\177del", "\xe9t\xe9", "ab",
    "*star/",   "**/",   "?/",      "DIR/",    "d.ir/",  "a*b.dir/"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' any run, '?' one character or, at the end of the name, none; others by ASCII
// letter case. Worked back from the ends (so that runs of '*' cost no more than one).
bool ReferencePart(const std::string& pattern, const std::string& name) {
    const size_t columns = name.size() + 1;
    std::vector<char> rest((pattern.size() + 1) * columns, 0);   // pattern from i matches name from j
    auto at = [&](size_t i, size_t j) -> char& { return rest[i * columns + j]; };
    at(pattern.size(), name.size()) = 1;
    for (size_t i = pattern.size(); i-- > 0;) {
        for (size_t j = columns; j-- > 0;) {
            const bool more = j < name.size();
            if (pattern[i] == '*') {
                at(i, j) = at(i + 1, j) || (more && at(i, j + 1));
            } else if (pattern[i] == '?') {
                at(i, j) = more ? at(i + 1, j + 1) : at(i + 1, j);
            } else {
                at(i, j) = more && Upper(pattern[i]) == Upper(name[j]) && at(i + 1, j + 1);
            }
        }
    }
    return at(0, 0) != 0;
}

// With a dot in the pattern, name and extension (split at the last dot) match apart.
bool Reference(const std::string& pattern, const std::string& name) {
    size_t patternDot = pattern.rfind('.');
    if (patternDot == std::string::npos) return ReferencePart(pattern, name);
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    return ReferencePart(pattern.substr(0, patternDot), base) &&
           ReferencePart(pattern.substr(patternDot + 1), extension);
}

// Names a DOS listing can hold: no leading dot, no '\', no byte below 20h.
bool Listable(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    auto barred = [](char c) { return c == '\\' || static_cast<uint8_t>(c) < 0x20; };
    return std::none_of(name.begin(), name.end(), barred);
}

struct Fixture {
    headless::TempDir dir;
    std::set<std::string> files, folders;
    Fixture() {
        for (std::string name : FixtureNames) {
            if (name.back() == '/') {
                name.pop_back();
                dir.MakeDir(name);
                folders.insert(name);
            } else {
                dir.MakeFile(name, "x");
                files.insert(name);
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    fuzz::Input in(data, size);
    const uint16_t attributes = (in.Byte() & 1) ? 0x10 : 0x00;
    // One name of the input's own, made for this input only (no '/', no NUL).
    std::string extra = in.Text(40, 0xFF);
    std::replace(extra.begin(), extra.end(), '/', '_');
    extra.erase(std::remove(extra.begin(), extra.end(), '\0'), extra.end());
    const bool made = !extra.empty() && extra != "." && extra != ".." && fixture.files.count(extra) == 0 &&
                      fixture.folders.count(extra) == 0;
    const std::string extraPath = fixture.dir.path() + "/" + extra;
    if (made) {
        int fd = open(extraPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        fuzz::Require(fd >= 0, "cannot make " + fuzz::Shown(extra));
        close(fd);
    }
    // The pattern: no separators or drive colon, which would make it a path.
    std::string pattern = in.Text(40);
    for (char& c : pattern)
        if (c == '\\' || c == '/' || c == ':' || c == 0) c = '_';

    static bool booted = false;
    if (!booted) {
        headless::Setup setup;
        setup.driveRoot = fixture.dir.path();
        headless::Boot(setup);
        booted = true;
    }
    fuzz::TransferArea area;
    std::set<std::string> found;
    CpuRegs regs = fuzz::PathCall(0x4E00, pattern, attributes);
    while (!fuzz::Carry(regs)) {
        if (!found.insert(area.Name()).second) fuzz::Fail("find next gave " + fuzz::Shown(area.Name()) + " twice");
        regs = fuzz::Dos(0x4F00, 0, 0);
    }
    if (made) unlink(extraPath.c_str());

    std::set<std::string> expected;
    auto take = [&](const std::string& name) {
        if (Listable(name) && Reference(pattern, name)) expected.insert(name);
    };
    for (const std::string& name : fixture.files) take(name);
    if (attributes & 0x10)
        for (const std::string& name : fixture.folders) take(name);
    if (made) take(extra);
    const std::string shown = "the pattern " + fuzz::Shown(pattern);
    for (const std::string& name : expected)
        if (found.count(name) == 0) fuzz::Fail(shown + " missed " + fuzz::Shown(name));
    for (const std::string& name : found)
        if (expected.count(name) == 0) fuzz::Fail(shown + " took " + fuzz::Shown(name));
    return 0;
}
