// SPDX-License-Identifier: MIT
// For the end-to-end tests only: an attacker who may write a drive that another
// user's tree builder walks (tests/platform/dos/link_swap.h). Writes "ready" on
// its standard output once it watches the drive; runs until killed.
// Usage: link_swapper DRIVE VICTIM
#include <cstdio>

#include "tests/platform/dos/link_swap.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int watch = link_swap::Watch(argv[1], 0);
    if (watch < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (link_swap::SwapNewFiles(watch, argv[1], argv[2])) {
    }
    return 0;
}
