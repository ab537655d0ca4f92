// SPDX-License-Identifier: MIT
/* The least a static glibc program can do to show a first screen: writes its
   arguments to standard output as one block and exits.

   The harness hands over the bytes as the arguments, split at their NUL bytes:
   the kernel lays the argument strings one after another, each with its NUL,
   so the block from the first argument to the end of the last is the bytes
   again, NULs included.

   With `--watched FILE` first, it also does the least that a viewer which is
   never frozen by a host call must do before its first screen: it starts a
   thread (on a stack in its image, asleep on a futex) that could watch the
   calls, then opens FILE and reads its first 30,001 bytes. */
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static unsigned Word;

static void* Asleep(void* unused) {
    (void)unused;
    for (;;) syscall(SYS_futex, &Word, FUTEX_WAIT_PRIVATE, 0, NULL, NULL, 0);
    return NULL;
}

static int ReadWatched(const char* path) {
    static char stack[256 * 1024] __attribute__((aligned(4096)));
    static char block[30001];
    pthread_attr_t attributes;
    pthread_t thread;
    struct stat st;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, sizeof stack);
    if (pthread_create(&thread, &attributes, Asleep, NULL) != 0) return 0;
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    int ok = fstat(fd, &st) == 0 && read(fd, block, sizeof block) >= 0;
    return close(fd) == 0 && ok;
}

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--watched") == 0) {
        if (!ReadWatched(argv[2])) return 3;
        first = 3;
    }
    if (argc <= first) return 2;
    const char* at = argv[first];
    const char* end = argv[argc - 1] + strlen(argv[argc - 1]);
    while (at < end) {
        ssize_t written = write(1, at, (size_t)(end - at));
        if (written <= 0) return 1;
        at += written;
    }
    return 0;
}
