// SPDX-License-Identifier: MIT
// Shared pieces of the viewer's in-process tests: a fixture drive, a run of the
// viewer's entry routine with a key script, and builders for expected rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/window.h"
#include "platform/headless/headless.h"
#include "tests/viewer/view_rows.h"
#include "viewer/viewer.h"

namespace viewtest {

using headless::Key;
namespace keys = headless::keys;

inline std::string Blanks(size_t n) { return std::string(n, ' '); }

// A row of a framed window `width` cells wide (frame included), with `text` at window column `col`.
inline std::string FramedRow(int width, int col, const std::string& text) {
    std::string inner = Blanks(static_cast<size_t>(width - 2));
    inner.replace(static_cast<size_t>(col - 1), text.size(), text);
    return "\xBA" + inner.substr(0, static_cast<size_t>(width - 2)) + "\xBA";
}

// "Line 0001" ... with CR LF, `count` lines.
inline std::string NumberedLines(int count, const char* prefix = "Line ") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%04d\r\n", prefix, i);
        text += buf;
    }
    return text;
}

// What a page row shows for a text line: the text at screen column 2.
inline std::string PageRow(const std::string& text) { return Row({{2, text}}); }

// Runs the viewer with one fixture file on a fresh machine.
class ViewerTest : public ::testing::Test {
protected:
    headless::TempDir drive;

    // Writes FILE.TXT (unless content is null), boots with `args` and `script`, runs ViewerMain.
    headless::Outcome View(const std::string& content, const std::vector<Key>& script,
                           std::vector<std::string> args = {"FILE.TXT"}, uint8_t mode = 3) {
        drive.MakeFile("FILE.TXT", content);
        return ViewArgs(args, script, mode);
    }

    headless::Outcome ViewArgs(const std::vector<std::string>& args, const std::vector<Key>& script,
                               uint8_t mode = 3) {
        headless::Setup setup;
        setup.videoMode = mode;
        setup.driveRoot = drive.path();
        setup.args = args;
        setup.keys = script;
        headless::Boot(setup);
        return headless::Run([] { ViewerMain(); });
    }

    // The 15 page rows (screen rows 5-19) as they stand.
    static std::vector<std::string> PageRows() {
        std::vector<std::string> rows;
        for (int r = 5; r <= 19; ++r) rows.push_back(headless::RowText(r));
        return rows;
    }

    // Expected page rows for a text file of NumberedLines: lines first.. and the end line.
    static std::vector<std::string> NumberedPage(int first, int count, const std::string& end = EndOfText) {
        std::vector<std::string> rows;
        for (int n = first; n < first + 15; ++n) {
            if (n > count) {
                rows.push_back(PageRow(end));
                while (rows.size() < 15) rows.push_back(Blanks(80));
                break;
            }
            char buf[16];
            std::snprintf(buf, sizeof buf, "Line %04d", n);
            rows.push_back(PageRow(buf));
        }
        return rows;
    }
};

}  // namespace viewtest
