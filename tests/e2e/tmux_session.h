// SPDX-License-Identifier: MIT
// A program run in a detached tmux session of its own, for end-to-end tests:
// keys in through send-keys, the screen out through capture-pane (remain-on-exit
// is on, so the pane stays readable after the program ends).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class TmuxSession {
public:
    struct Options {
        int cols = 80;
        int rows = 25;
        // Added to a small clean environment (PATH, HOME, LANG=C.UTF-8,
        // TERM=tmux-256color); an entry here overrides those.
        std::map<std::string, std::string> env;
        std::string workDir;   // "" = the test's current directory
    };

    // Starts `command` (program and arguments, run without a shell) in a new
    // server on its own socket, in a temporary folder of its own. Started() tells whether tmux came up.
    explicit TmuxSession(const std::vector<std::string>& command);
    TmuxSession(const std::vector<std::string>& command, const Options& options);
    ~TmuxSession();  // kills the server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool Started() const { return started_; }

    // tmux key names, each one send-keys argument: "Escape", "F1", "C-x", "M-a", "Up", "y".
    void SendKeys(const std::vector<std::string>& keys);
    void SendKeys(const std::string& key) { SendKeys(std::vector<std::string>{key}); }
    // Text typed as it stands (send-keys -l).
    void SendLiteral(const std::string& text);

    // The visible pane, one string per row (exactly `rows` of them), trailing blanks trimmed.
    std::vector<std::string> Screen();
    // The same with the SGR sequences of each row (capture-pane -e).
    std::vector<std::string> ScreenWithEscapes();
    // The whole screen as one string, rows joined by '\n' (for messages).
    std::string ScreenText();

    // Polls every ~20 ms until pred(Screen()) holds; false at the time-out.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred, int timeoutMs);
    // Until `text` appears anywhere on the screen.
    bool WaitForText(const std::string& text, int timeoutMs);

    // When the program has ended, tmux scrolls the pane up one row, writes
    // "Pane is dead (...)" on the last row and hides the cursor, and under load
    // it does not always record the exit status. So a test that wants the shell's
    // screen or the status runs the program under
    // {"sh", "-c", "prog; echo \"status $?\"; exec sleep 600"} and waits for that line.
    int PanePid();       // the process in the pane

    // A tmux format for the pane, e.g. "#{alternate_on}", "#{cursor_flag}", "#{cursor_x}".
    std::string Query(const std::string& format);

    void Resize(int cols, int rows);

    // Runs a tmux command on this session's server; returns its standard output.
    std::string Tmux(const std::vector<std::string>& args, int* exitCode = nullptr);

    const std::string& Socket() const { return socket_; }
    const std::string& Target() const { return target_; }

private:
    void Start(const std::vector<std::string>& command, const Options& options);
    std::vector<std::string> Capture(bool escapes);

    std::string socket_;      // the session's name
    std::string target_;
    std::string folder_;      // holds the socket and the config; removed at the end
    std::string socketPath_;
    std::string configPath_;
    std::vector<std::string> baseEnv_;
    int rows_ = 25;
    bool started_ = false;
};
