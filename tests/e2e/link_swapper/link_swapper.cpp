// For the end-to-end tests only: an attacker who may write a drive that another
// user's tree builder walks. It watches the drive's root and, the moment a name
// of 8 hex digits appears there, moves that file away and hard-links VICTIM in
// its place. Writes "ready" on its standard output once it watches; runs until killed.
// Usage: link_swapper DRIVE VICTIM
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string drive = argv[1];
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, drive.c_str(), IN_CREATE | IN_MOVED_TO) < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof *e + e->len);
            const std::string name = e->len ? e->name : "";
            if (name.size() != 8 || !std::isxdigit(static_cast<unsigned char>(name[0]))) continue;
            const std::string path = drive + "/" + name;
            if (rename(path.c_str(), (drive + "/stolen").c_str()) == 0) link(argv[2], path.c_str());
        }
    }
    return 0;
}
