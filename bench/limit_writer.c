// SPDX-License-Identifier: MIT
/* The least a static glibc program can do to show a first screen: writes its
   arguments to standard output as one block and exits.

   The harness hands over the bytes as the arguments, split at their NUL bytes:
   the kernel lays the argument strings one after another, each with its NUL,
   so the block from the first argument to the end of the last is the bytes
   again, NULs included. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* at = argv[1];
    const char* end = argv[argc - 1] + strlen(argv[argc - 1]);
    while (at < end) {
        ssize_t written = write(1, at, (size_t)(end - at));
        if (written <= 0) return 1;
        at += written;
    }
    return 0;
}
