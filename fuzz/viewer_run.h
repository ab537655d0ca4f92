// SPDX-License-Identifier: MIT
// Runs the viewer's entry routine on the headless machine over a fixture drive
// made once per process, with a key script taken from the fuzzer's bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/headless/headless.h"
#include "viewer/viewer.h"

namespace fuzz {

namespace keys = headless::keys;
using headless::Key;

// The fixture drive, removed when the process ends.
inline headless::TempDir& ViewerDrive() {
    static headless::TempDir drive;
    return drive;
}

// Replaces the content of a file of the fixture drive (one write, no new folder).
inline void PutFile(const std::string& name, const std::string& content) {
    std::string path = ViewerDrive().path() + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0, "cannot write the fixture file " + path);
    Require(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()), "short write");
    close(fd);
}

// Keys taken from a table, one input byte each, until the input ends or `most` are taken.
template <size_t N>
std::vector<Key> KeysFrom(Input& in, const Key (&table)[N], size_t most) {
    std::vector<Key> script;
    while (!in.Empty() && script.size() < most) script.push_back(table[in.Below(N)]);
    return script;
}

// Boots with `args` and `script` and runs the viewer until it ends or waits for a key the script lacks.
inline headless::Outcome RunViewerOn(const std::vector<std::string>& args, const std::vector<Key>& script) {
    headless::Setup setup;
    setup.driveRoot = ViewerDrive().path();
    setup.args = args;
    setup.keys = script;
    headless::Boot(setup);
    headless::Outcome outcome = headless::Run([] { ViewerMain(); });
    Require(outcome.how != headless::Outcome::Returned, "the viewer's entry routine returned");
    return outcome;
}

}  // namespace fuzz
