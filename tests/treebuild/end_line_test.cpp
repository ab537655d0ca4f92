// SPDX-License-Identifier: MIT
// The line the tree builder's end leaves on the host's standard error: the
// drive's folder when its root cannot be reached, the tree file with the host's
// reason when it cannot be written, nothing after a tree written.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dos/refused_calls.h"
#include "tests/treebuild/tree_fixture.h"
#include "treebuild/end_line.h"

namespace {

using headless::TempDir;

// What the launcher hands over at the end of a run on the machine booted last.
RunEnd EndOf(int code, const std::string& folder, int folderError = 0) {
    RunEnd end;
    end.code = code;
    end.driveFolder = folder;
    end.driveFolderError = folderError;
    for (const refused::Refusal& call : refused::Recent()) {
        end.refused.push_back(RefusedFileCall{call.function, call.path, call.hostError});
    }
    return end;
}

TEST(TreeEndLine, ATreeWrittenLeavesNoLine) {
    TempDir drive;
    drive.MakeDir("DOS");
    ASSERT_EQ(treetest::RunTreeOn(drive), 0);
    EXPECT_EQ(TreeEndLine(EndOf(0, drive.path())), "");
}

TEST(TreeEndLine, ARootThatCannotBeReachedNamesTheDrivesFolder) {
    for (int folderError : {ENOENT, ENOTDIR, 0}) {
        SCOPED_TRACE(folderError);
        TempDir drive;
        treetest::BootOn(drive, treetest::WithKeys({headless::Char('q')}));
        std::filesystem::remove(drive.path());
        ASSERT_EQ(treetest::RunTree(), 1);
        // Without the folder's own reason, the refused move to the root gives one.
        const char* reason = folderError == ENOTDIR ? "Not a directory" : "No such file or directory";
        EXPECT_EQ(TreeEndLine(EndOf(1, drive.path(), folderError)), drive.path() + ": " + reason);
    }
}

TEST(TreeEndLine, ATreeFileThatCannotBeReplacedGetsTheHostsReason) {
    TempDir drive;
    drive.MakeDir("DOS");
    ASSERT_EQ(chmod(drive.MakeFile("TCREST.TRE", "\\\r\n").c_str(), 0444), 0);
    ASSERT_EQ(treetest::RunTreeOn(drive), 1);
    EXPECT_EQ(TreeEndLine(EndOf(1, drive.path())), drive.path() + "/TCREST.TRE: Permission denied");
    EXPECT_EQ(TreeEndLine(EndOf(1, drive.path() + "/")), drive.path() + "/TCREST.TRE: Permission denied");
}

// A file size limit cuts the writes short, as a full disk does; run in a child,
// which hands the line back through a pipe.
TEST(TreeEndLine, AWriteCutShortGetsTheHostsReason) {
    TempDir drive;
    drive.MakeDir("DOS");
    const treetest::ChildReport child = treetest::RunInChild([&](std::string& line) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2, 2};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int code = treetest::RunTreeOn(drive);
        line = TreeEndLine(EndOf(code, "F"));
        return code < 0 ? 100 : code;
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "F/TCREST.TRE: File too large");
}

}  // namespace
