// SPDX-License-Identifier: MIT
// The headless machine for in-process tests: scripted keys, readable display
// memory and BIOS cursor, a log of port accesses and tones, captured console
// output, fixture drives in a temporary folder, and the program's end handed
// back as a value instead of ending the test process.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace headless {

// One key as the BIOS queues it: character and scan code (extended keys: character 0).
struct Key {
    uint8_t ch;
    uint8_t scan;
};

// Named keys with their BIOS scan codes.
namespace keys {
constexpr Key Esc{0x1B, 0x01}, Enter{0x0D, 0x1C}, Backspace{0x08, 0x0E}, Tab{0x09, 0x0F};
constexpr Key F1{0, 0x3B}, F2{0, 0x3C}, F3{0, 0x3D}, F10{0, 0x44};
constexpr Key Home{0, 0x47}, Up{0, 0x48}, PgUp{0, 0x49}, Left{0, 0x4B}, Right{0, 0x4D};
constexpr Key End{0, 0x4F}, Down{0, 0x50}, PgDn{0, 0x51}, Ins{0, 0x52}, Del{0, 0x53};
constexpr Key CtrlLeft{0, 0x73}, CtrlRight{0, 0x74}, CtrlEnd{0, 0x75};
constexpr Key AltA{0, 0x1E}, AltG{0, 0x22}, AltH{0, 0x23}, AltT{0, 0x14}, Alt1{0, 0x78};
constexpr Key CtrlB{0x02, 0x30}, CtrlC{0x03, 0x2E}, CtrlX{0x18, 0x2D}, CtrlZ{0x1A, 0x2C};
constexpr Key Ctrl2{0, 0x03};
}  // namespace keys

// A printable character as its key.
Key Char(char c);

struct Setup {
    uint8_t videoMode = 3;
    uint8_t dosMajor = 5;
    uint16_t conventionalKb = 640;
    std::string driveRoot;             // "" = a fresh empty temporary folder for this machine
    std::string startDir;              // host directory current at start; "" = the drive root
    std::vector<std::string> args;     // the program's arguments
    std::vector<Key> keys;             // the key script
    // The clock: a virtual one that starts here and moves on by stepCs at every reading.
    int64_t clockStartCs = 0;          // 0 = 1989-07-21 12:00:00.00
    int64_t clockStepCs = 1;
};

// Boots a fresh machine (the library is not started: a test calls StartLibrary or
// a program's entry routine itself).
void Boot(const Setup& setup = {});
const Setup& CurrentSetup();

// How a piece of program code came back.
struct Outcome {
    enum How { Returned, Ended, Starved } how;  // Starved: it waited for a key the script does not have
    int exitCode;                               // with Ended
    std::string waitedIn;                       // with Starved: which key read
};
// Runs `body` on the booted machine. A program end (INT 21h 4Ch) comes back as
// Ended with its exit code; a key wait on an empty script as Starved.
Outcome Run(const std::function<void()>& body);
// Run that expects a program end and returns its exit code (-1 when the body
// returned, -2 when it starved; a gtest check in the caller reports it).
int RunToEnd(const std::function<void()>& body);

// Keys
void PushKeys(std::initializer_list<Key> keys);
void TypeText(const std::string& text);   // printable characters as keys
size_t KeysLeft();

// Display memory of the current mode (rows 1-25, columns 1-80).
uint8_t CellChar(int row, int col);
uint8_t CellAttr(int row, int col);
std::string RowText(int row);                           // the 80 character bytes of a row
std::string RowText(int row, int fromCol, int toCol);   // part of a row
const uint8_t* Display();                               // the 4,000 bytes of page 0

// BIOS cursor (1-based) and shape.
int CursorRow();
int CursorCol();
bool CursorHidden();
uint8_t CursorStartLine();
uint8_t CursorEndLine();

// Ports and tones
struct PortEvent {
    uint16_t port;
    uint8_t value;
    bool write;
};
const std::vector<PortEvent>& PortLog();
void ClearPortLog();
int PortReads(uint16_t port);
const std::vector<uint16_t>& ToneLog();   // the timer divisor of each tone, in order
void ClearToneLog();
// Called at every port read, before the value is returned (to watch copies in progress).
void OnPortRead(std::function<void(uint16_t port)> hook);
// Every interrupt call returns DS and ES scrambled (to test that callers restore them).
void ScrambleSegments(bool on);

// The waits (in ms) that the platform asked of the front end to let time pass;
// the virtual clock does not really wait.
const std::vector<int>& IdleLog();

// Console output (DOS character output) as written.
const std::string& ConsoleOutput();
void ClearConsoleOutput();

// A temporary folder removed at destruction, for fixture drives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string MakeDir(const std::string& relative);                               // returns the host path
    std::string MakeFile(const std::string& relative, const std::string& content);  // returns the host path
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
private:
    std::string path_;
};

}  // namespace headless
