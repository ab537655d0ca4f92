// SPDX-License-Identifier: MIT
// A watch over the host calls that name paths, for tests and fuzz targets:
// every such call of the watching thread goes past a seccomp filter that hands
// it to a thread of the watch, which resolves the path as the kernel would and
// notes the calls that name anything outside a given directory, then lets each
// call go on unchanged. The filter stays for the rest of the process: start a
// watch in a process of its own (a forked child), or where it may stay.
#pragma once

#include <string>
#include <vector>

namespace headless {

// Installs the watch on the calling thread, once per process; false (with the
// reason in `why`) where the kernel does not let a process watch itself.
bool WatchHostCalls(std::string& why);

// From now on the calls are checked against `root` (a real path: absolute,
// without links), until StopWatchingPaths.
void WatchPathsBelow(const std::string& root);
void StopWatchingPaths();

// The calls seen since WatchPathsBelow that named a path outside the root,
// each as "call: path".
std::vector<std::string> CallsOutside();

}  // namespace headless
