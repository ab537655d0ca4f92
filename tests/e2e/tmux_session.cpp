// SPDX-License-Identifier: MIT
#include "tests/e2e/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Runs a program in a private tmux server and lets a test type into it and read its screen. Start
// builds a fixed environment, a temporary folder with socket and config, then opens the session.
// After that, keys, captures, queries and resizes go through Tmux, which spawns one tmux client
// per call and collects its output. The waits poll fresh captures, and the destructor stops the
// server before it deletes the folder. The counter here is atomic, so sessions made on several
// threads get different numbers.
std::atomic<int> sessionCounter{0};

// The pid separates test processes and the counter separates sessions within one. The result holds
// no ':' or '.', which tmux would read as separators in a target.
std::string UniqueName() {
    return "tcrest-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", "",
// "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& command) { Start(command, Options{}); }

TmuxSession::TmuxSession(const std::vector<std::string>& command, const Options& options) {
    Start(command, options);
}

// On an early return started_ stays false, and the destructor cleans up whatever folder_ already
// names.
void TmuxSession::Start(const std::vector<std::string>& command, const Options& options) {
    socket_ = UniqueName();
    // Window 0, pane 0: the config written below leaves tmux's numbering at its default start of
    // 0.
    target_ = socket_ + ":0.0";
    // Set before anything can fail, because Capture sizes its result by it.
    rows_ = options.rows;

    // The server's own environment is small and fixed, so that the pane does not
    // inherit the test runner's terminal settings (COLORTERM, NO_COLOR, TMUX...).
    std::map<std::string, std::string> env = {
        {"PATH", getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"},
        {"HOME", getenv("HOME") ? getenv("HOME") : "/tmp"},
        {"LANG", "C.UTF-8"},
        {"TERM", "tmux-256color"},
    };
    if (const char* tmp = getenv("TMPDIR")) env["TMPDIR"] = tmp;
    // Applied after the defaults, so that a test's entry replaces one of the same name.
    for (const auto& [name, value] : options.env) env[name] = value;
    for (const auto& [name, value] : env) baseEnv_.push_back(name + "=" + value);

    // A folder of our own for the server's socket and config, removed with the session,
    // so that no dead socket is left in tmux's shared socket folder.
    char folder[] = "/tmp/tcrest-tmux-XXXXXX";
    // mkdtemp writes the final name into the array itself. On failure folder_ stays empty, which
    // tells the destructor there is nothing to remove.
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    socketPath_ = folder_ + "/socket";

    // A config of our own: no status line (the pane gets every row), dead panes
    // stay so that their exit status can be read, no delay on Esc.
    configPath_ = folder_ + "/tmux.conf";
    int fd = open(configPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string conf =
        "set -g status off\n"
        "set -g remain-on-exit on\n"
        "set -g escape-time 0\n"
        "set -g default-terminal \"" + env["TERM"] + "\"\n"
        "set -g default-size " + std::to_string(options.cols) + "x" + std::to_string(options.rows) + "\n";
    // A short write counts as failure too, so the server never starts on half a config.
    if (write(fd, conf.data(), conf.size()) != static_cast<ssize_t>(conf.size())) {
        close(fd);
        return;
    }
    close(fd);

    std::vector<std::string> args = {"new-session", "-d", "-s", socket_, "-x", std::to_string(options.cols),
                                     "-y", std::to_string(options.rows)};
    if (!options.workDir.empty()) {
        args.push_back("-c");
        args.push_back(options.workDir);
    }
    for (const auto& [name, value] : env) {
        args.push_back("-e");
        args.push_back(name + "=" + value);
    }
    // Ends tmux's own options, so a command word that begins with '-' is not taken for one.
    args.push_back("--");
    // tmux runs a lone argument through the shell; several are executed as they stand.
    if (command.size() == 1) {
        args.push_back("exec \"$0\"");
        args.push_back(command[0]);
    } else {
        for (const auto& word : command) args.push_back(word);
    }
    int code = -1;
    Tmux(args, &code);
    // Says only that tmux accepted the session; the program in the pane may still fail or end at
    // once.
    started_ = code == 0;
}

TmuxSession::~TmuxSession() {
    if (folder_.empty()) return;
    // Must come first, while the socket is still there to reach the server. rmdir comes last since
    // it removes only an empty folder.
    Tmux({"kill-server"});
    unlink(socketPath_.c_str());
    unlink(configPath_.c_str());
    rmdir(folder_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* exitCode) {
    std::vector<std::string> argv = {"tmux", "-u", "-S", socketPath_};
    if (!configPath_.empty()) {
        argv.push_back("-f");
        argv.push_back(configPath_);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into argv's strings, so argv must not change from here until the spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (auto& e : baseEnv_) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        if (exitCode) *exitCode = -1;
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order added: the pipe must become standard output before its original
    // descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop below ends only when every write end is closed, this process's copy included.
    close(out[1]);
    std::string output;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        // Drained before waitpid: a client with more output than the pipe holds would otherwise
        // block and never exit.
        while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    int status = 0;
    if (rc == 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // -1 stands for a failed spawn or a client ended by a signal.
    if (exitCode) *exitCode = rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", target_};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxSession::SendLiteral(const std::string& text) { Tmux({"send-keys", "-t", target_, "-l", "--", text}); }

std::vector<std::string> TmuxSession::Capture(bool escapes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", target_};
    if (escapes) args.push_back("-e");
    std::vector<std::string> lines = SplitLines(Tmux(args));
    for (auto& line : lines) line = TrimRight(line);
    // Pads with empty rows or cuts, so callers can index any row below rows_ even when the capture
    // printed nothing.
    lines.resize(static_cast<size_t>(rows_));
    return lines;
}

std::vector<std::string> TmuxSession::Screen() { return Capture(false); }

std::vector<std::string> TmuxSession::ScreenWithEscapes() { return Capture(true); }

std::string TmuxSession::ScreenText() {
    std::string text;
    for (const auto& line : Screen()) text += line + "\n";
    return text;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked before the deadline, so even a time-out of 0 looks at the screen once.
        if (pred(Screen())) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::WaitForText(const std::string& text, int timeoutMs) {
    return WaitFor(
        [&](const std::vector<std::string>& rows) {
            // Each row is searched alone, so text that wraps onto a second row is not found.
            for (const auto& row : rows)
                if (row.find(text) != std::string::npos) return true;
            return false;
        },
        timeoutMs);
}

// Strips the line end tmux prints, so results compare directly with values such as "0".
std::string TmuxSession::Query(const std::string& format) {
    std::string out = Tmux({"display-message", "-p", "-t", target_, format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Gives 0 when the query returns nothing.
int TmuxSession::PanePid() { return std::atoi(Query("#{pane_pid}").c_str()); }

void TmuxSession::Resize(int cols, int rows) {
    // Later captures must return the new number of rows.
    rows_ = rows;
    Tmux({"resize-window", "-t", target_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}
