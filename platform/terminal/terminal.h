// SPDX-License-Identifier: MIT
// The terminal front end: runs a program's entry routine on the emulated PC with
// the user's terminal as its display, keyboard and speaker, after reading the
// host's command line in the one syntax of every program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a program's command line names besides its options.
enum class Operand {
    None,          // nothing: the program reads no argument
    ViewedFile,    // at most one file: a DOS path, a host path inside the drive, or - and
                   // /dev/fd/N for piped input (also no file while the standard input is no terminal)
    DriveFolder,   // at most one folder: the drive's root for this run (over TCREST_DRIVE)
};

// A file call that DOS refused, with the host's reason (errno).
struct RefusedFileCall {
    uint8_t function;      // AH of the call: 3Bh change directory, 3Dh open, 5Ah create, 40h write, ...
    std::string dosPath;   // the path it named; "" for a call on a handle
    int hostError;
};

// What the launcher knows at the program's end, for the line it may leave on the standard error.
struct RunEnd {
    int code;                    // the program's exit code
    std::string named;           // the operand as given, control bytes as ?; "" when none was
    bool piped = false;          // the viewed file is piped input
    bool namedOutsideDrive = false;   // an absolute host path of a file outside the drive's folder
    std::string driveFolder;     // the host folder of drive C:, as given, control bytes as ?
    int driveFolderError = 0;    // errno when that folder is no directory that can be entered, else 0
    std::vector<RefusedFileCall> refused;   // the last few refused file calls, oldest first
};

struct TerminalLaunch {
    const char* programName;  // for messages on the standard error
    bool needsTerminal;       // without a terminal: message and exit code 1 (else the screen is kept in memory)
    const char* leaveKeys = nullptr;  // how to leave, named in the too-small notice ("Esc then Y")
    Operand operand = Operand::None;
    const char* usage = "";     // the usage after "Usage: ", e.g. "tcrestvw [OPTION]... [FILE]"
    const char* help = "";      // the rest of --help, after the usage line
    const char* version = "";   // the line --version prints
    // The line after "PROGRAM: " that the end leaves on the standard error, or "" for
    // none; asked at every end of the program that has not left one of its own.
    std::string (*endLine)(const RunEnd& end) = nullptr;
    bool ctrlCInterrupts = false;     // Ctrl-C while the program works ends it as SIGINT does
};

// Reads the options (-h/--help and -V/--version answer on the standard output, an
// unknown one or too many operands get the usage on the standard error and exit
// code 2), boots the machine (video mode from the terminal, drive from the operand
// or TCREST_DRIVE), runs `entry`, and returns the program's exit code once the
// terminal is restored. Called by the programs' main().
int RunOnTerminal(int argc, char** argv, void (*entry)(), const TerminalLaunch& launch);
