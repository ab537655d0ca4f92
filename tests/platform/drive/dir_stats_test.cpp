// SPDX-License-Identifier: MIT
// The table of directory stats: each path recalled as it was remembered,
// paths that share bytes kept apart, the listed mark kept, and the table
// emptied when told and when full.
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
