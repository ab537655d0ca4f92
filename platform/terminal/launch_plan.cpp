// SPDX-License-Identifier: MIT
// What a program's operand means on the host; see launch_plan.h.
#include "platform/terminal/launch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/end_message.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/shell_text.h"

namespace terminal {

const char* const StandardInputName = "(standard input)";

namespace {

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return Trimmed(path);
    std::string result = "/";
    if (char* cwd = getcwd(nullptr, 0)) {
        result = cwd;
        std::free(cwd);
    }
    return Trimmed(result + "/" + path);
}

std::string Real(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result = real;
    std::free(real);
    return result;
}

// The names of `path` below the folder `root`, joined with backslashes; false when it
// is not below it by its names alone, or when a . or .. would make the names lie.
bool NamesBelow(const std::string& root, const std::string& path, std::string& dosPath) {
    if (root.empty() || root == "/" || path.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '/') return false;
    dosPath.assign(1, '\\');   // (not `= "\\"`: GCC 12 at -O3 warns of an overlap there)
    std::size_t at = root.size();
    while (at < path.size()) {
        const std::size_t from = at + 1;
        std::size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        const std::string name = path.substr(from, to - from);
        if (name == "." || name == "..") return false;
        if (!name.empty()) dosPath += (dosPath.size() > 1 ? "\\" : "") + name;
        at = to;
    }
    return true;
}

std::string DriveFromEnvironment() {
    const char* drive = std::getenv("TCREST_DRIVE");
    return drive != nullptr && *drive != 0 ? drive : "/";
}

// "PROGRAM: NAME: reason" on the standard error; false.
bool Refuse(const std::string& name, int error) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), TextForShell(name, true).c_str(), std::strerror(error));
    return false;
}

bool NamesADescriptor(const std::string& name) {
    return name == "/dev/stdin" || name.rfind("/dev/fd/", 0) == 0 || name.rfind("/proc/self/fd/", 0) == 0;
}

// ~ and ~/... as the shell would have expanded them.
std::string WithHome(const std::string& name) {
    if (name != "~" && name.rfind("~/", 0) != 0) return name;
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != 0 ? std::string(home) + name.substr(1) : name;
}

bool PlanPipedInput(const std::string& name, LaunchPlan& plan) {
    plan.end.piped = true;
    if (name == "-") {
        plan.end.named = StandardInputName;
        plan.args = {StandardInputName};
        plan.pipedFrom = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        return plan.pipedFrom >= 0 || Refuse(StandardInputName, errno);
    }
    plan.args = {name};
    plan.pipedFrom = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    return plan.pipedFrom >= 0 || Refuse(name, errno);
}

bool PlanViewedFile(const std::vector<std::string>& operands, LaunchPlan& plan) {
    plan.driveRoot = DriveFromEnvironment();
    plan.end.driveFolder = plan.driveRoot;
    // No name at a terminal (or with no standard input at all): the viewer looks for nothing.
    if (operands.empty() && (isatty(STDIN_FILENO) || fcntl(STDIN_FILENO, F_GETFD) < 0)) return true;
    const std::string name = operands.empty() ? "-" : operands[0];
    plan.end.named = TextForShell(name, true);
    if (name == "-" || NamesADescriptor(name)) return PlanPipedInput(name, plan);
    std::string path = WithHome(name);
    std::string dosPath;
    if (!path.empty() && path[0] == '/') {
        struct stat st;
        if (DosPathInside(plan.driveRoot, path, dosPath)) {
            path = dosPath;
        } else {
            plan.end.namedOutsideDrive = Trimmed(Absolute(plan.driveRoot)) != "/" && lstat(path.c_str(), &st) == 0;
        }
    }
    plan.args = {path};
    return true;
}

bool PlanDriveFolder(const std::vector<std::string>& operands, LaunchPlan& plan) {
    if (operands.empty()) {
        plan.driveRoot = DriveFromEnvironment();
        plan.end.driveFolder = plan.driveRoot;
        return true;
    }
    const std::string& folder = operands[0];
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Refuse(folder, errno);
    close(fd);
    // The folder is the drive's root, and the walk starts in it.
    plan.driveRoot = folder;
    plan.startDir = folder;
    plan.end.driveFolder = folder;
    return true;
}

}  // namespace

bool DosPathInside(const std::string& root, const std::string& path, std::string& dosPath) {
    const std::string given = Absolute(root);
    const std::string real = Real(given);
    if (given == "/" || real == "/") return false;
    if (NamesBelow(given, path, dosPath) || NamesBelow(real, path, dosPath)) return true;
    // Through . or .. or a link: where the folder that holds it really is.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = Real(slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = path.substr(slash + 1);
    if (folder.empty() || name == "." || name == "..") return false;
    return NamesBelow(real, Trimmed(folder + "/" + name), dosPath);
}

bool PlanRun(Operand kind, const std::vector<std::string>& operands, LaunchPlan& plan) {
    plan = LaunchPlan{};
    if (char* cwd = getcwd(nullptr, 0)) {
        plan.startDir = cwd;
        std::free(cwd);
    }
    switch (kind) {
    case Operand::ViewedFile: return PlanViewedFile(operands, plan);
    case Operand::DriveFolder: return PlanDriveFolder(operands, plan);
    case Operand::None: break;
    }
    plan.driveRoot = DriveFromEnvironment();
    plan.end.driveFolder = plan.driveRoot;
    return true;
}

}  // namespace terminal
