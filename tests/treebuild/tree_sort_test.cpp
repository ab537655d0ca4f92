// SPDX-License-Identifier: MIT
// The path comparison and the sort of the order array.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "library/services/services.h"
#include "tests/treebuild/tree_fixture.h"

namespace {

TEST(TreeSort, PathComparison) {
    // Only the first 255 bytes count.
    static const std::string long255b = std::string(255, 'A') + "B", long255a = std::string(255, 'A') + "A";
    static const std::string long254b = std::string(254, 'A') + "B", long254a = std::string(254, 'A') + "A";
    struct Case {
        const char* x;
        const char* y;
        uint8_t greater;
    };
    const Case cases[] = {
        {"C:\\B", "C:\\A", 1},
        {"C:\\A", "C:\\B", 0},
        {"C:\\a", "C:\\B", 0},          // a counts as A
        {"C:\\b", "C:\\A", 1},
        {"C:\\ABC", "C:\\abc", 0},      // equal but for case: not greater either way
        {"C:\\abc", "C:\\ABC", 0},
        {"C:\\AB", "C:\\A", 1},         // the longer path is the greater
        {"C:\\A", "C:\\AB", 0},
        {"C:\\A-B", "C:\\A\\X", 0},     // '-' 2Dh sorts before '\' 5Ch
        {"C:\\A_B", "C:\\A\\X", 1},     // '_' 5Fh after it
        {"C:\\_", "C:\\Z", 1},          // '_' after the letters, also after folding
        {"C:\\\x80", "C:\\z", 1},        // bytes above 7Fh count unsigned
        {"C:\\{", "C:\\z", 1},          // '{' 7Bh is no letter
        {"C:\\A", "C:\\A", 0},
        {long255b.c_str(), long255a.c_str(), 0},   // differs only at byte 256
        {long254b.c_str(), long254a.c_str(), 1},   // differs at byte 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathGreater(c.x, c.y), c.greater) << c.x << " vs " << c.y;
    }
}

// A table filled as the walk fills it, sorted, read back in order.
std::vector<std::string> Sorted(const std::vector<std::string>& paths) {
    PoolUsed = 0;
    EntryCount = 0;
    for (const std::string& path : paths) {
        EntryCount += 1;
        StorePath(path.c_str(), EntryCount);
    }
    SortTree();
    std::vector<std::string> order;
    for (uint16_t p = 1; p <= EntryCount; ++p) order.push_back(PathPool + PathOffset[SortOrder[p]]);
    return order;
}

TEST(TreeSort, SortsByPathAndKeepsTheOrderOfEqualPaths) {
    headless::Boot();
    headless::Run([] { StartLibrary(1, 1); });
    EXPECT_EQ(Sorted({"C:\\GAMES", "C:\\DOS", "C:\\A", "C:\\A-B", "C:\\DOS\\UTIL", "C:\\A\\X"}),
              (std::vector<std::string>{"C:\\A", "C:\\A-B", "C:\\A\\X", "C:\\DOS", "C:\\DOS\\UTIL", "C:\\GAMES"}));
    // Equal but for case: the walk's order stays, whichever case comes first.
    EXPECT_EQ(Sorted({"C:\\x", "C:\\abc", "C:\\ABC", "C:\\Abc"}),
              (std::vector<std::string>{"C:\\abc", "C:\\ABC", "C:\\Abc", "C:\\x"}));
    EXPECT_EQ(Sorted({"C:\\ABC", "C:\\abc"}), (std::vector<std::string>{"C:\\ABC", "C:\\abc"}));
    EXPECT_EQ(Sorted({"C:\\ONE"}), std::vector<std::string>{"C:\\ONE"});
    // Entry 0 stays the root at position 0.
    EXPECT_EQ(SortOrder[0], 0);
    EXPECT_TRUE(headless::ToneLog().empty());
}

// The sort's order is the stable order of PathGreater for keys of every shape: case
// twins, shared prefixes ending on both sides of the eighth byte, bytes above 7Fh,
// and paths longer than the 255 bytes that count; in some rounds every path starts
// with the same long folder, so that the keys differ only well past their start.
TEST(TreeSort, OrderIsTheStableOrderOfThePathComparison) {
    headless::Boot();
    headless::Run([] { StartLibrary(1, 1); });
    const char alphabet[] = {'a', 'A', 'b', 'B', '\\', '-', '_', '\x80', '\xFF', 'z', '{', '1'};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 40; ++round) {
        const uint32_t count = round < 10 ? 2 + next(4) : 20 + next(200);
        std::string root = "C:\\";
        if (round % 3 == 2) {
            for (uint32_t k = 5 + next(20); k > 0; --k) root += alphabet[next(sizeof alphabet)];
        }
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < count; ++i) {
            std::string path = i > 0 && next(3) == 0 ? paths[next(i)] : root;   // often a prefix of another
            if (next(2) == 0) path.resize(std::min<size_t>(path.size(), root.size() + next(12)));
            const uint32_t extra = next(8) == 0 ? 250 + next(10) : next(12);
            for (uint32_t k = 0; k < extra; ++k) path += alphabet[next(sizeof alphabet)];
            paths.push_back(path);
        }
        size_t bytes = 0;
        for (const std::string& path : paths) bytes += path.size() + 1;
        ASSERT_LE(bytes, PoolLimit);   // every path is stored
        std::vector<std::string> expected = paths;
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
            return PathGreater(y.c_str(), x.c_str()) == 1;
        });
        ASSERT_EQ(Sorted(paths), expected) << "round " << round;
    }
    EXPECT_TRUE(headless::ToneLog().empty());
}

// Each pass leaves the places as the textbook pass does, one neighbour swap at a
// time, and makes as many swaps, so the sort makes the same passes and stops at the
// same one: lengths on both sides of every eight, up to a full table.
TEST(TreeSort, BubblePassIsTheOneByOnePass) {
    uint32_t seed = 777;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<uint16_t> lengths;
    for (uint16_t n = 1; n <= 40; ++n) lengths.push_back(n);
    const uint16_t longer[] = {63, 64, 65, 1399, 1400};
    lengths.insert(lengths.end(), std::begin(longer), std::end(longer));
    for (uint16_t n : lengths) {
        for (int shape = 0; shape < 4; ++shape) {
            std::vector<int16_t> model(n + 1);
            for (uint16_t p = 1; p <= n; ++p) model[p] = static_cast<int16_t>(p - 1);
            if (shape == 1) std::reverse(model.begin() + 1, model.end());
            if (shape == 2) std::rotate(model.begin() + 1, model.begin() + 1 + n / 2, model.end());
            if (shape == 3)
                for (uint16_t p = n; p > 1; --p) std::swap(model[p], model[1 + next(p)]);
            std::copy(model.begin(), model.end(), SortPlace);
            int passes = 0;
            for (uint16_t last = n; last > 0; --last) {
                uint16_t swaps = 0;
                for (uint16_t j = 1; j < last; ++j) {
                    if (model[j] > model[j + 1]) {
                        std::swap(model[j], model[j + 1]);
                        ++swaps;
                    }
                }
                ASSERT_EQ(BubblePass(last), swaps) << "n " << n << " shape " << shape << " pass " << passes;
                ASSERT_TRUE(std::equal(model.begin() + 1, model.end(), SortPlace + 1))
                    << "n " << n << " shape " << shape << " pass " << passes;
                ++passes;
                if (swaps == 0) break;
            }
            EXPECT_TRUE(std::is_sorted(SortPlace + 1, SortPlace + n + 1));
        }
    }
}

TEST(TreeSort, PathStartOutsideTheTableBeepsTwice) {
    headless::Boot();
    uint16_t start = 1;
    headless::Run([&] {
        StartLibrary(1, 1);
        EntryCount = 0;
        start = PathStart(1);
    });
    EXPECT_EQ(start, 0);
    EXPECT_EQ(headless::ToneLog().size(), 6u);   // two signals of three tones
}

// The walk's own order for paths equal but for case, through the whole program.
TEST(TreeSort, CaseTwinsOnADriveKeepTheWalkOrder) {
    headless::TempDir drive;
    for (const char* dir : {"b/X", "B/x"}) drive.MakeDir(dir);
    treetest::BootOn(drive);
    EXPECT_EQ(treetest::RunTree(), 0);
    std::vector<std::string> walked;
    for (uint16_t entry = 1; entry <= EntryCount; ++entry) walked.push_back(PathPool + PathOffset[entry]);
    // Records follow the entries' order, whatever order the platform listed them in.
    std::string expected = "\\\r\n";
    expected += walked[0].substr(2) + "\r\n" + walked[1].substr(2) + "\r\n";
    expected += walked[2].substr(2) + "\r\n" + walked[3].substr(2) + "\r\n";
    EXPECT_EQ(walked.size(), 4u);
    EXPECT_EQ(drive.Read("TCREST.TRE"), expected);
}

}  // namespace
