// SPDX-License-Identifier: MIT
// The table of directory stats: each path recalled as it was remembered,
// paths that share bytes kept apart, the listed mark kept, recalls in a walk's
// order, and the table emptied when told and when full.
#include <gtest/gtest.h>

#include <string>

#include "platform/drive/dir_stats.h"

namespace {

struct stat StatWith(ino_t inode) {
    struct stat st{};
    st.st_mode = S_IFDIR | 0755;
    st.st_dev = 7;
    st.st_ino = inode;
    st.st_mtim.tv_sec = static_cast<time_t>(inode) * 3;
    return st;
}

TEST(DirStats, EachPathIsRecalledAsItWasRemembered) {
    struct Case {
        const char* parent;
        const char* name;
        bool listed;
    };
    // Prefixes, the same bytes split differently, lengths around eight bytes, the root.
    const Case cases[] = {
        {"", "A", true},         {"A", "B", false},       {"", "AB", true},        {"A/B", "C", true},
        {"", "ABCDEFG", true},   {"", "ABCDEFGH", false}, {"ABCDEFGH", "I", true}, {"", "", false},
        {"ABCDEFG", "HIJKLMNOPQ", true},
    };
    drive::ForgetDirStats();
    ino_t inode = 100;
    for (const Case& c : cases) drive::RememberDirStat(c.parent, c.name, StatWith(inode++), c.listed);
    inode = 100;
    for (const Case& c : cases) {
        const std::string path = std::string(c.parent) + (c.parent[0] != 0 ? "/" : "") + c.name;
        struct stat st;
        bool listed = !c.listed;
        ASSERT_TRUE(drive::RecallDirStat(path, st, &listed)) << path;
        EXPECT_EQ(st.st_ino, inode) << path;
        EXPECT_EQ(st.st_dev, 7u) << path;
        EXPECT_EQ(st.st_mode, S_IFDIR | 0755u) << path;
        EXPECT_EQ(st.st_mtim.tv_sec, static_cast<time_t>(inode) * 3) << path;
        EXPECT_EQ(listed, c.listed) << path;
        ++inode;
    }
    struct stat st;
    for (const char* unknown : {"B", "A/", "ABC", "ABCDEFGHI", "A/B/C/D", "a"}) {
        EXPECT_FALSE(drive::RecallDirStat(unknown, st)) << unknown;
    }
    drive::ForgetDirStats();
    EXPECT_FALSE(drive::RecallDirStat("A/B", st));
}

TEST(DirStats, ListedOnceStaysListedAndTheLastStatWins) {
    drive::ForgetDirStats();
    // The same path, given whole or split at another of its slashes, is one record.
    drive::RememberDirStat("X/Y", "Z", StatWith(1), true);
    drive::RememberDirStat("X", "Y/Z", StatWith(2), false);
    struct stat st;
    bool listed = false;
    ASSERT_TRUE(drive::RecallDirStat("X/Y/Z", st, &listed));
    EXPECT_TRUE(listed);
    EXPECT_EQ(st.st_ino, 2u);
}

// Recalled as a walk asks for them: each directory after the one before it, and
// its parent again and again. Once the table has started again, other paths at
// the same places, the old ones are not found, not even the last recalled.
TEST(DirStats, RecalledInAWalksOrderAndNotAfterTheTableStartsAgain) {
    drive::ForgetDirStats();
    drive::RememberDirStat("", "P", StatWith(1), true);
    for (int i = 0; i < 5; ++i) drive::RememberDirStat("P", "C" + std::to_string(i), StatWith(10 + i), true);
    struct stat st;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(drive::RecallDirStat("P/C" + std::to_string(i), st)) << i;
        EXPECT_EQ(st.st_ino, static_cast<ino_t>(10 + i));
        ASSERT_TRUE(drive::RecallDirStat("P", st)) << i;
        EXPECT_EQ(st.st_ino, 1u);
    }
    drive::ForgetDirStats();
    drive::RememberDirStat("", "Q", StatWith(2), true);
    drive::RememberDirStat("Q", "C0", StatWith(20), true);
    for (const char* gone : {"P/C4", "P", "P/C0"}) EXPECT_FALSE(drive::RecallDirStat(gone, st)) << gone;
    ASSERT_TRUE(drive::RecallDirStat("Q/C0", st));
    EXPECT_EQ(st.st_ino, 20u);
    ASSERT_TRUE(drive::RecallDirStat("Q", st));
    EXPECT_EQ(st.st_ino, 2u);
    drive::ForgetDirStats();
}

TEST(DirStats, AFullTableStartsAgainAndKeepsTheNewPath) {
    drive::ForgetDirStats();
    // Far more paths than the table keeps: every one just remembered is found.
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "D" + std::to_string(i);
        drive::RememberDirStat("P", name, StatWith(static_cast<ino_t>(i + 1)), true);
        struct stat st;
        ASSERT_TRUE(drive::RecallDirStat("P/" + name, st)) << name;
        ASSERT_EQ(st.st_ino, static_cast<ino_t>(i + 1)) << name;
    }
    drive::ForgetDirStats();
}

}  // namespace
