// SPDX-License-Identifier: MIT
// Expected rows of the view screen as 80 code page 437 cells, for the in-process
// tests (against display memory) and the end-to-end tests (against the terminal).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace viewtest {

// An 80-column row of blanks with `text` placed at column `col` (more pieces may follow).
inline std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string row(80, ' ');
    for (const auto& [col, text] : pieces) row.replace(static_cast<size_t>(col - 1), text.size(), text);
    return row.substr(0, 80);
}

inline const std::string EndOfText =
    "-------------------------- >>> END OF TEXT FILE <<< --------------------------";
inline const std::string EndOfNonText =
    "------------------------ >>> END OF NON-TEXT FILE <<< ------------------------";

// Status row 3 for the given numbers.
inline std::string StatusRow(unsigned top, unsigned lines, unsigned bytes) {
    char topText[8];
    std::snprintf(topText, sizeof topText, "%5u", top);
    return Row({{2, "Top line number is..         OF       "},
                {24, topText},
                {35, std::to_string(lines)},
                {45, "Total memory used.."},
                {65, std::to_string(bytes)}});
}

}  // namespace viewtest
