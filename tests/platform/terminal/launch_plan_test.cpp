// SPDX-License-Identifier: MIT
// What an operand means on the host: a host path inside the drive as its DOS
// path, the tree builder's folder as the drive, - and /dev/fd/N as piped input,
// and piped input copied without a byte more than the viewer may show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/terminal/launch_plan.h"
#include "platform/terminal/piped_input.h"
#include "tests/platform/terminal/scoped_env.h"

namespace {

using terminal::LaunchPlan;

class LaunchPlanTest : public ::testing::Test {
protected:
    headless::TempDir top;
    std::string drive;
    void SetUp() override {
        drive = top.MakeDir("drive");
        top.MakeFile("drive/sub/a.txt", "in\r\n");
        top.MakeFile("out.txt", "out\r\n");
        ASSERT_EQ(symlink(drive.c_str(), (top.path() + "/link").c_str()), 0);
        ASSERT_EQ(symlink("sub", (drive + "/inner").c_str()), 0);
    }
};

TEST_F(LaunchPlanTest, AHostPathInsideTheDriveIsTakenAsItsDosPath) {
    struct Case {
        std::string root, path;
        bool inside;
        const char* dosPath;
    };
    const std::string& t = top.path();
    const Case cases[] = {
        {drive, drive + "/sub/a.txt", true, "\\sub\\a.txt"},
        {drive + "/", drive + "//sub///a.txt", true, "\\sub\\a.txt"},
        {drive, drive, true, "\\"},
        {drive, drive + "/sub/", true, "\\sub"},
        // The drive named through a link, the file by its real path, and the other way round.
        {t + "/link", drive + "/sub/a.txt", true, "\\sub\\a.txt"},
        {drive, t + "/link/sub/a.txt", true, "\\sub\\a.txt"},
        // A link inside the drive is kept, for the drive to walk.
        {drive, drive + "/inner/a.txt", true, "\\inner\\a.txt"},
        // Dots go by where the folder really is.
        {drive, drive + "/sub/../sub/a.txt", true, "\\sub\\a.txt"},
        {drive, drive + "/../out.txt", false, ""},
        {drive, t + "/out.txt", false, ""},
        {drive, t + "/drive-other/a.txt", false, ""},
        {drive, "/etc/passwd", false, ""},
        // With the drive at / every absolute path is already its own DOS path.
        {"/", drive + "/sub/a.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " with " + c.path);
        std::string dosPath;
        EXPECT_EQ(terminal::DosPathInside(c.root, c.path, dosPath), c.inside);
        if (c.inside) {
            EXPECT_EQ(dosPath, c.dosPath);
        }
    }
}

TEST_F(LaunchPlanTest, TheViewersOperandBecomesTheCommandTail) {
    ScopedEnv with("TCREST_DRIVE", drive.c_str());
    LaunchPlan plan;
    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {drive + "/sub/a.txt"}, plan));
    EXPECT_EQ(plan.args, std::vector<std::string>{"\\sub\\a.txt"});
    EXPECT_EQ(plan.driveRoot, drive);
    EXPECT_FALSE(plan.end.piped);
    EXPECT_EQ(plan.end.named, drive + "/sub/a.txt");

    // Outside the drive the name goes as it is, and the end knows it is outside.
    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {top.path() + "/out.txt"}, plan));
    EXPECT_EQ(plan.args, std::vector<std::string>{top.path() + "/out.txt"});
    EXPECT_TRUE(plan.end.namedOutsideDrive);
    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {"/no/such/file"}, plan));
    EXPECT_FALSE(plan.end.namedOutsideDrive);
    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {"notes.txt"}, plan));
    EXPECT_EQ(plan.args, std::vector<std::string>{"notes.txt"});
}

TEST_F(LaunchPlanTest, DashAndDescriptorNamesArePipedInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LaunchPlan plan;
    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {"/dev/fd/" + std::to_string(fds[0])}, plan));
    EXPECT_TRUE(plan.end.piped);
    EXPECT_GE(plan.pipedFrom, 0);
    EXPECT_EQ(plan.args, std::vector<std::string>{"/dev/fd/" + std::to_string(fds[0])});
    close(plan.pipedFrom);

    ASSERT_TRUE(terminal::PlanRun(Operand::ViewedFile, {"-"}, plan));
    EXPECT_TRUE(plan.end.piped);
    EXPECT_EQ(plan.args, std::vector<std::string>{terminal::StandardInputName});
    EXPECT_EQ(plan.end.named, "(standard input)");
    close(plan.pipedFrom);

    // No name while the standard input is a pipe: the same as -.
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    const bool planned = terminal::PlanRun(Operand::ViewedFile, {}, plan);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    ASSERT_TRUE(planned);
    EXPECT_TRUE(plan.end.piped);
    EXPECT_EQ(plan.args, std::vector<std::string>{terminal::StandardInputName});
    close(plan.pipedFrom);

    // A descriptor that is not open is refused before anything starts.
    close(fds[1]);
    close(fds[0]);
    EXPECT_FALSE(terminal::PlanRun(Operand::ViewedFile, {"/dev/fd/" + std::to_string(fds[0])}, plan));
}

TEST_F(LaunchPlanTest, TheTreeBuildersFolderIsTheDriveAndItsStart) {
    const std::string elsewhere = top.path() + "/elsewhere";
    ScopedEnv with("TCREST_DRIVE", elsewhere.c_str());
    LaunchPlan plan;
    ASSERT_TRUE(terminal::PlanRun(Operand::DriveFolder, {drive}, plan));
    EXPECT_EQ(plan.driveRoot, drive);
    EXPECT_EQ(plan.startDir, drive);
    EXPECT_EQ(plan.end.driveFolder, drive);
    EXPECT_TRUE(plan.args.empty());
    // Without the folder, TCREST_DRIVE.
    ASSERT_TRUE(terminal::PlanRun(Operand::DriveFolder, {}, plan));
    EXPECT_EQ(plan.driveRoot, top.path() + "/elsewhere");
    // A folder that is missing or no folder is refused.
    EXPECT_FALSE(terminal::PlanRun(Operand::DriveFolder, {top.path() + "/missing"}, plan));
    EXPECT_FALSE(terminal::PlanRun(Operand::DriveFolder, {top.path() + "/out.txt"}, plan));
}

std::string Contents(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(PipedInput, NoMoreIsReadThanTheLimit) {
    struct Case {
        std::size_t given;
        std::size_t kept;
    };
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{30002, 30002}, Case{40000, 30002}}) {
        SCOPED_TRACE(c.given);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string data;
        for (std::size_t i = 0; i < c.given; ++i) data += static_cast<char>('a' + i % 26);
        ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fds[1]);
        int error = -1;
        const int copy = terminal::CopyPipedInput(fds[0], terminal::PipedInputBytes, error);
        ASSERT_GE(copy, 0) << error;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Contents(copy), data.substr(0, c.kept));
        // What lies beyond the limit is still in the pipe, never read.
        char rest[16384];
        EXPECT_EQ(read(fds[0], rest, sizeof rest), static_cast<ssize_t>(c.given - c.kept));
        close(copy);
        close(fds[0]);
    }
}

TEST(PipedInput, AReadErrorIsReported) {
    headless::TempDir dir;
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int error = 0;
    EXPECT_EQ(terminal::CopyPipedInput(folder, 10, error), -1);
    EXPECT_EQ(error, EISDIR);
    close(folder);
}

}  // namespace
