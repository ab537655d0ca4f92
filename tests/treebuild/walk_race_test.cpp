// SPDX-License-Identifier: MIT
// The walk while another process swaps a directory of the drive for a link to
// a directory outside it: the tree never records a name from outside.
#include <gtest/gtest.h>

#include "tests/platform/drive/race_swapper.h"
#include "tests/treebuild/tree_fixture.h"

namespace {

TEST(WalkRace, SwappedDirectoryNeverBringsOutsideNamesIntoTheTree) {
    headless::TempDir drive, outside;
    for (const char* dir : {"SWAP/IN1/IN2", "SWAP/IN3", "KEEP"}) drive.MakeDir(dir);
    for (const char* dir : {"OUT1/OUT2", "OUT3"}) outside.MakeDir(dir);
    RaceSwapper swapper(drive.path() + "/SWAP", drive.path() + "/SWAP.LNK", outside.path());
    ASSERT_TRUE(swapper.ok()) << "no atomic exchange of names here";
    int complete = 0;
    for (int run = 0; run < 600; ++run) {
        ASSERT_EQ(treetest::RunTreeOn(drive), 0) << "run " << run;
        std::string tree = drive.Read("TCREST.TRE");
        ASSERT_EQ(tree.find("OUT"), std::string::npos) << "run " << run << ":\n" << tree;
        complete += tree.find("\\SWAP\\IN1\\IN2\r\n") != std::string::npos ? 1 : 0;
    }
    swapper.Stop();
    EXPECT_GT(complete, 0) << "the directory was never there to walk";
}

}  // namespace
