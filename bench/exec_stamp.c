// SPDX-License-Identifier: MIT
/* exec_stamp FD PROGRAM [ARGS...]: reads the monotonic clock, writes it to FD
   (8 bytes, nanoseconds, native order) and execs PROGRAM. A harness with a
   large address space starts programs through it, so that the time from the
   clock to the program's first instruction is the exec of PROGRAM alone and
   not the unmapping of the harness's own memory. */
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 127;
    int fd = atoi(argv[1]);
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return 127;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    int64_t ns = (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
    if (write(fd, &ns, sizeof ns) != (ssize_t)sizeof ns) return 127;
    execv(argv[2], argv + 2);
    return 127;
}
