// SPDX-License-Identifier: MIT
// The launcher: the host's command line read in the one syntax of every program,
// the operand's plan, the terminal set up, the PC booted, the program run, and at
// its end the line it may leave on the standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/refused_calls.h"
#include "platform/dos/stand_in_file.h"
#include "platform/machine/end_message.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/launch_plan.h"
#include "platform/terminal/piped_input.h"
#include "platform/terminal/shell_text.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_traits.h"
#include "platform/terminal/tty.h"

namespace {

const TerminalLaunch* gLaunch = nullptr;
terminal::LaunchPlan gPlan;

const char* OperandName(Operand operand) {
    switch (operand) {
    case Operand::ViewedFile: return "file";
    case Operand::DriveFolder: return "folder";
    case Operand::None: break;
    }
    return "argument";
}

int AnswerCommandLine(const terminal::CommandLine& line, const TerminalLaunch& launch) {
    switch (line.action) {
    case terminal::CommandLine::Help:
        std::printf("Usage: %s\n%s", launch.usage, launch.help);
        return 0;
    case terminal::CommandLine::Version:
        std::printf("%s\n", launch.version);
        return 0;
    default:
        std::fprintf(stderr, "%s: %s\nUsage: %s\nTry '%s --help' for more.\n", launch.programName,
                     line.fault.c_str(), launch.usage, launch.programName);
        return 2;
    }
}

// errno when `folder` is no directory that can be entered, else 0.
int FolderError(const std::string& folder) {
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

// The launch's line for this end, unless the program has left one of its own.
void LeaveEndLine(int code) {
    if (!EndMessage().empty() || gLaunch == nullptr || gLaunch->endLine == nullptr) return;
    RunEnd end = gPlan.end;
    end.code = code;
    if (code != 0) end.driveFolderError = FolderError(end.driveFolder);
    end.driveFolder = terminal::TextForShell(end.driveFolder, true);
    for (const refused::Refusal& call : refused::Recent()) {
        end.refused.push_back(RefusedFileCall{call.function, call.path, call.hostError});
    }
    const std::string line = gLaunch->endLine(end);
    if (!line.empty()) SetEndMessage(line);
}

void EndProgram(int code) {
    LeaveEndLine(code);
    terminal::EndOnTerminal(code);
}

// The controlling terminal and what it can do; false (after a message) when the
// program needs one and there is none that can show a full screen.
bool OpenScreenTerminal(const TerminalLaunch& launch, int& ttyFd, terminal::TerminalTraits& traits) {
    ttyFd = terminal::OpenTerminal();
    if (ttyFd < 0 && launch.needsTerminal) {
        std::fprintf(stderr, "%s: needs a terminal\n", launch.programName);
        return false;
    }
    if (ttyFd >= 0) traits = terminal::DetectTraits(ttyFd);
    if (ttyFd >= 0 && !traits.cursorAddressing) {
        if (launch.needsTerminal) {
            const char* term = std::getenv("TERM");
            std::fprintf(stderr, "%s: this terminal (TERM=%s) cannot show a full screen\n", launch.programName,
                         terminal::TextForShell(term ? term : "", true).c_str());
            return false;
        }
        // A program that can do without a screen runs as it does without a terminal.
        close(ttyFd);
        ttyFd = -1;
        traits = terminal::TerminalTraits{};
    }
    return true;
}

// The copy of the piped input that the program views; -1 after a message.
int TakePipedInput() {
    int error = 0;
    const int copy = terminal::CopyPipedInput(gPlan.pipedFrom, terminal::PipedInputBytes, error);
    close(gPlan.pipedFrom);
    gPlan.pipedFrom = -1;
    if (copy < 0) std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), gPlan.end.named.c_str(), std::strerror(error));
    return copy;
}

MachineConfig ConfigFor(int ttyFd, const terminal::TerminalTraits& traits) {
    MachineConfig config;
    // A terminal without colours gets the monochrome adapter's mode.
    config.videoMode = ttyFd >= 0 && traits.depth == terminal::ColourDepth::Monochrome ? 7 : 3;
    config.driveRoot = gPlan.driveRoot;
    config.startDir = gPlan.startDir;
    config.args = gPlan.args;
    return config;
}

}  // namespace

int RunOnTerminal(int argc, char** argv, void (*entry)(), const TerminalLaunch& launch) {
    SetProgramName(launch.programName);
    const std::size_t mostOperands = launch.operand == Operand::None ? 0 : 1;
    const terminal::CommandLine line = terminal::ReadCommandLine(argc, argv, mostOperands, OperandName(launch.operand));
    if (line.action != terminal::CommandLine::Run) return AnswerCommandLine(line, launch);
    if (!terminal::PlanRun(launch.operand, line.operands, gPlan)) return 1;
    gLaunch = &launch;
    int ttyFd = -1;
    terminal::TerminalTraits traits;
    if (!OpenScreenTerminal(launch, ttyFd, traits)) return 1;
    const int piped = gPlan.pipedFrom >= 0 ? TakePipedInput() : -1;
    if (gPlan.end.piped && piped < 0) return 1;

    MachineConfig config = ConfigFor(ttyFd, traits);
    terminal::SetUpFrontEnd(ttyFd, traits, launch.leaveKeys, launch.ctrlCInterrupts);
    config.devices = terminal::FrontEndDevices();
    config.devices.endProgram = EndProgram;
    StartPc(config);
    if (piped >= 0) standin::Set(gPlan.args[0], piped);

    if (ttyFd >= 0 && !terminal::StartScreen()) {
        if (launch.needsTerminal) {
            std::fprintf(stderr, "%s: needs a terminal\n", launch.programName);
            return 1;
        }
        terminal::SetUpFrontEnd(-1, traits);  // the screen in memory only
    }
    entry();
    // The entry came back without ending the program: a normal end.
    LeaveEndLine(0);
    terminal::FinishFrontEnd();
    return 0;
}
