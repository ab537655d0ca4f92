// SPDX-License-Identifier: MIT
// The headless machine: boot from a Setup, devices that record instead of showing,
// a scripted keyboard, and program ends and key starvation handed back as values.
#include <memory>

#include "platform/headless/headless.h"

#include "platform/dos/dos.h"

namespace headless {
namespace {

// 1989-07-21 12:00:00.00 in centiseconds since 1970-01-01.
constexpr int64_t DefaultClockCs = int64_t{7141} * 8640000 + 12 * 360000;
// Empty direct-console polls in a row after which a program is taken to wait for a key.
constexpr int StarvedPolls = 2000;

// Thrown through the program's code to Run(); deliberately not std::exception.
struct ProgramEnded {
    int code;
};
struct KeysStarved {
    std::string waitedIn;
};

struct State {
    Setup setup;
    std::unique_ptr<TempDir> drive;
    std::vector<PortEvent> portLog;
    std::vector<uint16_t> toneLog;
    std::vector<int> idleLog;
    std::string console;
    std::function<void(uint16_t)> onPortRead;
    int64_t clockCs = DefaultClockCs;
    int emptyPolls = 0;
    size_t keysAtLastPoll = 0;
};

State& S() {
    static State state;
    return state;
}

void WaitInput(int timeoutMs) {
    State& s = S();
    size_t left = TheMachine.keys.size();
    if (left != 0 || TheMachine.pendingScan >= 0) {
        s.emptyPolls = 0;
        s.keysAtLastPoll = left;
        return;
    }
    if (timeoutMs < 0) throw KeysStarved{"INT 21h function 08h (key input)"};
    if (left != s.keysAtLastPoll) s.emptyPolls = 0;
    s.keysAtLastPoll = left;
    if (++s.emptyPolls > StarvedPolls) throw KeysStarved{"INT 21h function 06h (direct console input)"};
}

void Tick() {}

void Tone(uint16_t divisor) { S().toneLog.push_back(divisor); }

void PortTouched(uint16_t port, uint8_t value, bool write) {
    State& s = S();
    s.portLog.push_back(PortEvent{port, value, write});
    if (!write && s.onPortRead) s.onPortRead(port);
}

void ConsoleOut(uint8_t ch) { S().console += static_cast<char>(ch); }

int64_t LocalTimeCs() {
    State& s = S();
    s.emptyPolls = 0;  // a program that reads the clock waits for time, not for a key
    int64_t now = s.clockCs;
    s.clockCs += s.setup.clockStepCs;
    return now;
}

void EndProgram(int code) { throw ProgramEnded{code}; }

void Idle(int ms) { S().idleLog.push_back(ms); }

}  // namespace

void Boot(const Setup& setup) {
    State& s = S();
    std::unique_ptr<TempDir> oldDrive = std::move(s.drive);
    s.setup = setup;
    s.portLog.clear();
    s.toneLog.clear();
    s.idleLog.clear();
    s.console.clear();
    s.onPortRead = nullptr;
    s.clockCs = setup.clockStartCs != 0 ? setup.clockStartCs : DefaultClockCs;
    s.emptyPolls = 0;
    s.keysAtLastPoll = 0;

    MachineConfig config;
    config.videoMode = setup.videoMode;
    config.dosMajor = setup.dosMajor;
    config.dosMinor = 0;
    config.conventionalKb = setup.conventionalKb;
    if (setup.driveRoot.empty()) {
        s.drive = std::make_unique<TempDir>();
        config.driveRoot = s.drive->path();
    } else {
        config.driveRoot = setup.driveRoot;
    }
    config.startDir = setup.startDir.empty() ? config.driveRoot : setup.startDir;
    config.args = setup.args;
    config.screenUp = true;
    // Scrolls are seen in display memory alone.
    config.devices = Devices{WaitInput, Tick, Tone, PortTouched, ConsoleOut, LocalTimeCs, EndProgram, Idle, nullptr};
    StartPc(config);
    for (const Key& key : setup.keys) PushKey(key.ch, key.scan);
    oldDrive.reset();  // the previous machine's drive goes once the new machine is up
}

const Setup& CurrentSetup() { return S().setup; }

Outcome Run(const std::function<void()>& body) {
    S().emptyPolls = 0;
    try {
        body();
        return Outcome{Outcome::Returned, -1, ""};
    } catch (const ProgramEnded& end) {
        return Outcome{Outcome::Ended, end.code, ""};
    } catch (const KeysStarved& starved) {
        return Outcome{Outcome::Starved, -2, starved.waitedIn};
    }
}

int RunToEnd(const std::function<void()>& body) {
    Outcome outcome = Run(body);
    return outcome.exitCode;
}

void PushKeys(std::initializer_list<Key> keys) {
    for (const Key& key : keys) PushKey(key.ch, key.scan);
}

void TypeText(const std::string& text) {
    for (char c : text) {
        Key key = Char(c);
        PushKey(key.ch, key.scan);
    }
}

size_t KeysLeft() { return TheMachine.keys.size(); }

const std::vector<PortEvent>& PortLog() { return S().portLog; }
void ClearPortLog() { S().portLog.clear(); }

int PortReads(uint16_t port) {
    int reads = 0;
    for (const PortEvent& event : S().portLog) {
        if (event.port == port && !event.write) ++reads;
    }
    return reads;
}

const std::vector<uint16_t>& ToneLog() { return S().toneLog; }
const std::vector<int>& IdleLog() { return S().idleLog; }
void ClearToneLog() { S().toneLog.clear(); }

void OnPortRead(std::function<void(uint16_t port)> hook) { S().onPortRead = std::move(hook); }

void ScrambleSegments(bool on) { TheMachine.scrambleSegments = on; }

const std::string& ConsoleOutput() { return S().console; }
void ClearConsoleOutput() { S().console.clear(); }

}  // namespace headless
