// SPDX-License-Identifier: MIT
// The program's arguments as the DOS command tail in its PSP.
#pragma once

#include <string>
#include <vector>

void WriteCommandTail(const std::vector<std::string>& args);
