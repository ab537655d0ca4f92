// SPDX-License-Identifier: MIT
/* The least a walker can do for the tree file: limit_walker [--stat] ROOT writes
   ROOT/TCREST.TRE with the same records in the same order as the tree builder,
   at four system calls per directory (one open, getdents64 until it is empty,
   close; the types from d_type, no stat), then commits it the same way: a
   temporary file, one write, fsync, rename.

   It records what the tree builder records: directories breadth first, names
   without an extension and not hidden, at most 1,400 of them, full paths of at
   most 65 bytes ("C:" included) while a 38,000-byte pool holds them; the paths
   sorted stably with a-z folded to A-Z (here by qsort, with the entry number
   breaking ties).

   --stat: each name that could be recorded is stat-ed for its type, as a DOS
   search stats each name it lists for its record's time, date and attributes:
   the least a walker can do that learns what a DOS search reports (five calls
   per directory on a tree of directories alone).

   --beneath (after --stat, or alone): each directory is opened as the tree
   builder opens it, with openat2 beneath the root, no links, no magic links
   and no mount points crossed, so that a directory swapped for a link or a
   mount while the walk goes on is never entered. */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { MaxEntries = 1400, PoolLimit = 38000, MaxPathLength = 65 };

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

static char Pool[PoolLimit + 1];
static unsigned PoolUsed;
static unsigned Offset[MaxEntries + 1];
static unsigned Count;
static unsigned Order[MaxEntries];
static char Listing[32768] __attribute__((aligned(8)));
static char Out[4 + PoolLimit + 2 * MaxEntries];
static const char RootPath[] = "C:\\";
static const char Temp[] = "TCREST.NEW";
static int StatEach;

/* What a search for "*." with the directory attribute lists as a directory to record. */
static int Recorded(const char* name, size_t length) {
    if (name[0] == 0 || name[0] == '.') return 0;
    for (const char* c = name; *c != 0; ++c)
        if ((unsigned char)*c < 0x20 || *c == '\\') return 0;
    const char* dot = strrchr(name, '.');
    if (dot != NULL && dot[1] != 0) return 0;
    return !(length <= 2 && dot != NULL);
}

static const char* PathOf(unsigned entry) { return entry == 0 ? RootPath : Pool + Offset[entry]; }

static void Add(unsigned parent, const char* name) {
    const char* dir = PathOf(parent);
    size_t dirLength = strlen(dir), nameLength = strlen(name);
    size_t separator = dirLength > 3 ? 1 : 0;
    size_t length = dirLength + separator + nameLength;
    if (!Recorded(name, nameLength) || Count >= MaxEntries) return;
    if (length > MaxPathLength || PoolUsed + length + 1 > PoolLimit) return;
    char* at = Pool + PoolUsed;
    memcpy(at, dir, dirLength);
    if (separator) at[dirLength] = '\\';
    memcpy(at + dirLength + separator, name, nameLength + 1);
    Offset[++Count] = PoolUsed;
    PoolUsed += (unsigned)(length + 1);
}

static int IsDirectory(int dir, const struct LinuxDirent64* d) {
    if (!StatEach && d->type != DT_UNKNOWN) return d->type == DT_DIR;
    if (StatEach && !Recorded(d->name, strlen(d->name))) return 0;
    struct stat st;  /* where the file system gives no types, or --stat */
    return fstatat(dir, d->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

static int Beneath;

static int OpenDirectory(int root, const char* relative) {
    if (!Beneath) return openat(root, relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct open_how how = {0};
    how.flags = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    return (int)syscall(SYS_openat2, root, relative, &how, sizeof how);
}

static void Scan(int root, unsigned entry) {
    char relative[MaxPathLength + 1];
    const char* path = PathOf(entry) + 3;
    size_t i = 0;
    for (; path[i] != 0; ++i) relative[i] = path[i] == '\\' ? '/' : path[i];
    relative[i] = 0;
    /* The root is open already: its own descriptor is listed. */
    int dir = entry == 0 ? root : OpenDirectory(root, relative);
    if (dir < 0) return;
    for (;;) {
        long n = syscall(SYS_getdents64, dir, Listing, sizeof Listing);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const struct LinuxDirent64* d = (const struct LinuxDirent64*)(Listing + at);
            if (IsDirectory(dir, d)) Add(entry, d->name);
            at += d->reclen;
        }
    }
    if (dir != root) close(dir);
}

static unsigned char Fold(char c) {
    unsigned char b = (unsigned char)c;
    return b >= 'a' && b <= 'z' ? (unsigned char)(b - 0x20) : b;
}

static int Compare(const void* x, const void* y) {
    unsigned a = *(const unsigned*)x, b = *(const unsigned*)y;
    const char *p = Pool + Offset[a], *q = Pool + Offset[b];
    for (;; ++p, ++q) {
        unsigned char u = Fold(*p), v = Fold(*q);
        if (u != v) return u < v ? -1 : 1;
        if (u == 0) break;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

static size_t Records(void) {
    size_t n = 0;
    memcpy(Out, "\\\r\n", 3);
    n = 3;
    for (unsigned i = 0; i < Count; ++i) {
        const char* path = Pool + Offset[Order[i]] + 2;
        size_t length = strlen(path);
        memcpy(Out + n, path, length);
        memcpy(Out + n + length, "\r\n", 2);
        n += length + 2;
    }
    return n;
}

static int Commit(int root, size_t length) {
    int fd = openat(root, Temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && unlinkat(root, Temp, 0) == 0) fd = openat(root, Temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    int ok = write(fd, Out, length) == (ssize_t)length && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok && renameat(root, Temp, root, "TCREST.TRE") == 0;
}

int main(int argc, char** argv) {
    StatEach = argc >= 3 && strcmp(argv[1], "--stat") == 0;
    Beneath = argc >= 3 + StatEach && strcmp(argv[1 + StatEach], "--beneath") == 0;
    if (argc != 2 + StatEach + Beneath) {
        fputs("usage: limit_walker [--stat] [--beneath] ROOT\n", stderr);
        return 2;
    }
    argv += StatEach + Beneath;
    int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[1]);
        return 1;
    }
    Scan(root, 0);
    for (unsigned entry = 1; entry <= Count; ++entry) Scan(root, entry);
    for (unsigned i = 0; i < Count; ++i) Order[i] = i + 1;
    qsort(Order, Count, sizeof Order[0], Compare);
    if (!Commit(root, Records())) {
        perror("TCREST.TRE");
        return 1;
    }
    return 0;
}
