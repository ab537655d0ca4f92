// SPDX-License-Identifier: MIT
// The directory walk: breadth-first order, what it leaves out, and its limits.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/treebuild/tree_fixture.h"

namespace {

using headless::TempDir;
using treetest::RunTreeOn;
using treetest::TreeText;

// The recorded paths by entry number.
std::vector<std::string> Entries() {
    std::vector<std::string> paths;
    for (uint16_t entry = 1; entry <= EntryCount; ++entry) paths.push_back(PathPool + PathOffset[entry]);
    return paths;
}

// Records of a tree file, without the CR LF.
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        records.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return records;
}

TEST(DirectoryWalk, EntriesAndVisitsGoBreadthFirst) {
    TempDir drive;
    for (const char* dir : {"A/A1/A2", "B/B1"}) drive.MakeDir(dir);
    // Within a directory the walk follows the host's listing order.
    std::vector<std::string> top = treetest::Listing(drive.path());
    ASSERT_EQ(top.size(), 2u);
    const std::string first = "C:\\" + top[0], second = "C:\\" + top[1];
    const std::string firstChild = first + "\\" + top[0] + "1", secondChild = second + "\\" + top[1] + "1";
    treetest::BootOn(drive);
    treetest::WindowFilm film;
    film.Start();
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{first, second, firstChild, secondChild, "C:\\A\\A1\\A2"}));
    // The progress window shows them as they are entered: the same order.
    std::vector<std::string> shown;
    for (const std::string& path : Entries()) shown.push_back(" " + path);
    EXPECT_EQ(film.ProgressLines(), shown);
    EXPECT_EQ(drive.Read("TCREST.TRE"), TreeText({"\\", "\\A", "\\A\\A1", "\\A\\A1\\A2", "\\B", "\\B\\B1"}));
}

TEST(DirectoryWalk, LeavesOutWhatIsNotAPlainDirectory) {
    TempDir drive;
    drive.MakeDir("KEEP/INNER");
    drive.MakeDir(".hidden/BELOW");
    drive.MakeDir("OLD.DIR/BELOW");           // a name with an extension
    drive.MakeFile("FILE", "x");
    drive.MakeFile("KEEP/NOTADIR", "x");
    drive.MakeDir("back\\slash");
    drive.MakeDir("line\nfeed");
    std::filesystem::create_directory_symlink(drive.path(), drive.path() + "/LOOP");   // back to the root
    std::filesystem::create_directory_symlink(drive.path() + "/KEEP", drive.path() + "/LINK");
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), TreeText({"\\", "\\KEEP", "\\KEEP\\INNER"}));
}

TEST(DirectoryWalk, RecordsAtMost1400DirectoriesAndWalksNoFurther) {
    TempDir drive;
    char name[16];
    for (int n = 0; n <= 1400; ++n) {
        std::snprintf(name, sizeof name, "D%04d", n);
        drive.MakeDir(name);
    }
    // The 1,401st directory listed is left out, with what lies below it.
    std::vector<std::string> listed = treetest::Listing(drive.path());
    ASSERT_EQ(listed.size(), 1401u);
    const std::string last = listed.back();
    drive.MakeDir(last + "/BELOW");
    drive.MakeDir(listed.front() + "/SUB");   // would be the 1,402nd
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(EntryCount, 1400);
    std::vector<std::string> expected{"\\"};
    std::vector<std::string> kept(listed.begin(), listed.end() - 1);
    std::sort(kept.begin(), kept.end());
    for (const std::string& dir : kept) expected.push_back("\\" + dir);
    EXPECT_EQ(Records(drive.Read("TCREST.TRE")), expected);
}

TEST(DirectoryWalk, PathsLongerThan65CharactersAreLeftOut) {
    TempDir drive;
    const std::string fits(62, 'F');        // C:\ and 62 characters: 65
    const std::string tooLong(63, 'L');     // 66
    drive.MakeDir(fits + "/X");             // C:\FFF...\X: 67, below a directory that fits
    drive.MakeDir(tooLong + "/X");
    drive.MakeDir("SHORT");
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(drive.Read("TCREST.TRE"), TreeText({"\\", ("\\" + fits).c_str(), "\\SHORT"}));
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"C:\\" + fits, "C:\\SHORT"}));
}

TEST(DirectoryWalk, PathsThatDoNotFitThePoolAreNotRecorded) {
    TempDir drive;
    // Each full path of 65 characters takes 66 bytes with its zero: 575 of them fill
    // 37,950 of the 38,000 bytes; a short one still fits after them.
    char prefix[8];
    for (int n = 0; n < 580; ++n) {
        std::snprintf(prefix, sizeof prefix, "L%03d", n);
        drive.MakeDir(prefix + std::string(58, 'x'));
    }
    drive.MakeDir("ZZ");
    std::vector<std::string> recorded;
    size_t used = 0;
    for (const std::string& dir : treetest::Listing(drive.path())) {
        size_t bytes = 3 + dir.size() + 1;
        if (used + bytes > 38000) continue;
        used += bytes;
        recorded.push_back("C:\\" + dir);
    }
    ASSERT_EQ(recorded.size(), 576u);
    EXPECT_EQ(RunTreeOn(drive), 0);
    EXPECT_EQ(Entries(), recorded);
    EXPECT_EQ(PoolUsed, used);
    EXPECT_EQ(Records(drive.Read("TCREST.TRE")).size(), 577u);
}

// One found entry given to AddDirectory in the root, with the table as the row sets it.
TEST(DirectoryWalk, AddDirectoryRecordsOnlyWhatQualifies) {
    struct Case {
        const char* what;
        uint8_t attr;
        std::string name;
        uint16_t entryCount;
        uint16_t poolUsed;
        bool recorded;
    };
    const Case cases[] = {
        {"a directory", 0x10, "DOS", 0, 0, true},
        {"a read-only directory", 0x11, "DOS", 0, 0, true},
        {"a file", 0x20, "DOS", 0, 0, false},
        {"the directory itself", 0x10, ".", 0, 0, false},
        {"its parent", 0x10, "..", 0, 0, false},
        {"two characters with a dot", 0x10, "A.", 0, 0, false},
        {"three characters with a dot", 0x10, "A.B", 0, 0, true},
        {"the 1,400th", 0x10, "DOS", 1399, 0, true},
        {"the 1,401st", 0x10, "DOS", 1400, 0, false},
        {"filling the pool to 38,000", 0x10, std::string(46, 'P'), 0, 37950, true},
        {"one byte over 38,000", 0x10, std::string(46, 'P'), 0, 37951, false},
        {"a full path of 65", 0x10, std::string(62, 'L'), 0, 0, true},
        {"a full path of 66", 0x10, std::string(63, 'L'), 0, 0, false},
    };
    TempDir drive;
    for (const Case& c : cases) {
        treetest::BootOn(drive);
        headless::Run([&] {
            EntryCount = c.entryCount;
            PoolUsed = c.poolUsed;
            if (c.entryCount < MaxEntries) Visited[c.entryCount + 1] = 1;
            std::memset(SearchArea, 0, sizeof SearchArea);
            SearchArea[SearchAttrOffset] = c.attr;
            std::memcpy(SearchArea + SearchNameOffset, c.name.c_str(), c.name.size());
            AddDirectory();
        });
        ASSERT_EQ(EntryCount, c.entryCount + (c.recorded ? 1 : 0)) << c.what;
        if (!c.recorded) {
            EXPECT_EQ(PoolUsed, c.poolUsed) << c.what;
            continue;
        }
        EXPECT_STREQ(PathPool + PathOffset[EntryCount], ("C:\\" + c.name).c_str()) << c.what;
        EXPECT_EQ(PathOffset[EntryCount], c.poolUsed) << c.what;
        EXPECT_EQ(PoolUsed, c.poolUsed + 3 + c.name.size() + 1) << c.what;
        EXPECT_EQ(Visited[EntryCount], 0) << c.what;
    }
}

// A recorded directory that cannot be made current when its turn comes is
// skipped; the walk goes on with the next one.
TEST(DirectoryWalk, DirectoryThatCannotBeEnteredIsSkipped) {
    TempDir drive;
    for (const char* dir : {"A/A1", "B/B1", "C/C1"}) drive.MakeDir(dir);
    std::vector<std::string> top = treetest::Listing(drive.path());
    ASSERT_EQ(top.size(), 3u);
    treetest::BootOn(drive);
    // Once the first is entered, the second goes away.
    bool removed = false;
    treetest::WatchDuringRun([&] {
        if (!removed && treetest::Inside(10) == " C:\\" + top[0]) {
            std::filesystem::remove_all(drive.path() + "/" + top[1]);
            removed = true;
        }
    });
    EXPECT_EQ(treetest::RunTree(), 0);
    EXPECT_TRUE(removed);
    const std::string a = "C:\\" + top[0], b = "C:\\" + top[1], c = "C:\\" + top[2];
    EXPECT_EQ(Entries(), (std::vector<std::string>{a, b, c, a + "\\" + top[0] + "1", c + "\\" + top[2] + "1"}));
    for (uint16_t entry = 0; entry <= EntryCount; ++entry) EXPECT_EQ(Visited[entry], 1) << entry;
    // It was recorded before it went, so its record stays.
    std::vector<std::string> expected{"\\", "\\A", "\\A\\A1", "\\B", "\\B\\B1", "\\C", "\\C\\C1"};
    expected.erase(std::find(expected.begin(), expected.end(), "\\" + top[1] + "\\" + top[1] + "1"));
    EXPECT_EQ(Records(drive.Read("TCREST.TRE")), expected);
}

}  // namespace
