// SPDX-License-Identifier: MIT
/* The same as limit_writer.c without any C library: its own entry point, the
   write and the exit as bare system calls (x86-64 Linux). */
#include <stddef.h>

static long Syscall3(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

static size_t Length(const char* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

/* The stack at entry: argc, then the argument pointers. */
void Start(long* stack);
__attribute__((noreturn, used)) void Start(long* stack) {
    long argc = stack[0];
    char** argv = (char**)(stack + 1);
    long status = 2;
    if (argc >= 2) {
        const char* at = argv[1];
        const char* end = argv[argc - 1] + Length(argv[argc - 1]);
        status = 0;
        while (at < end) {
            long written = Syscall3(1, 1, (long)at, (long)(end - at));
            if (written <= 0) {
                status = 1;
                break;
            }
            at += written;
        }
    }
    for (;;) Syscall3(231, status, 0, 0);
}

__asm__(".globl _start\n"
        "_start:\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call Start\n");
