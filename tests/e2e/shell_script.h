// SPDX-License-Identifier: MIT
// A shell script run in tmux, for the end-to-end tests of the programs where they
// meet the shell: the programs as $V (tcrestvw) and $T (tcresttr), a scratch folder
// of the test's own as the working directory, and the lines the shell shows once
// the script has ended with "status N".
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/scratch_folder.h"
#include "tests/e2e/tmux_session.h"

struct ShellScript : ScratchFolder {
    std::unique_ptr<TmuxSession> tmux;

    ShellScript() : ScratchFolder("tcrest-shell") {}

    std::string Path(const std::string& name) const { return path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Starts `script` under sh -c in the scratch folder, `env` added to the session's.
    bool Start(const std::string& script, const std::map<std::string, std::string>& env = {}) {
        TmuxSession::Options options;
        options.workDir = path;
        options.cols = 160;   // room for a line that names long paths; the screen sits at the top left
        options.env = env;
        options.env["V"] = TCRESTVW_PATH;
        options.env["T"] = TCRESTTR_PATH;
        tmux = std::make_unique<TmuxSession>(
            std::vector<std::string>{"sh", "-c", script + "\necho \"status $?\"; exec sleep 600"}, options);
        return tmux->Started();
    }

    // Waits for the "status N" line: N (-1 at the time-out), and in `lines` the
    // screen's rows above it.
    int WaitForStatus(std::vector<std::string>& lines, int timeoutMs = 5000) {
        int row = -1;
        tmux->WaitFor([&](const std::vector<std::string>& rows) {
            for (size_t r = 0; r < rows.size(); ++r) {
                if (rows[r].rfind("status ", 0) == 0) row = static_cast<int>(r);
            }
            return row >= 0;
        }, timeoutMs);
        if (row < 0) return -1;
        const std::vector<std::string> rows = tmux->Screen();
        lines.assign(rows.begin(), rows.begin() + row);
        return std::atoi(rows[static_cast<size_t>(row)].c_str() + 7);
    }
};
