// SPDX-License-Identifier: MIT
// Find first / find next over a fixture folder: what is listed, in which
// order, with which attribute, time, date and size, and what never is.
#include <dirent.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

// With its closing zero this name takes 47 bytes, while an area of 43 has 13 left after the 30
// bytes (1Eh) in front of the name.
const char LongName[] = "a_name_much_longer_than_twelve_characters.text";

// A search has no handle: find first (4Eh) and find next (4Fh) work on whichever area was last set
// with 1Ah, and each entry found is written there. The helpers therefore read results from the
// area's bytes, and a test that changes areas must set the right one before its next call.
class FilesSearch : public DriveTest {
protected:
    uint8_t area[43] = {};

    // The folder mixes entries a search lists with ones it must leave out: dot names, links, a
    // pipe, a socket, and names holding a backslash or a line break. SetArea is itself a DOS call,
    // so it follows Boot.
    void SetUp() override {
        drive.MakeFile("alpha.txt", "abc");
        drive.MakeFile("README", "read me");
        drive.MakeFile("two.dots.c", "");
        drive.MakeFile("readonly.txt", "");
        Chmod("readonly.txt", 0444);
        drive.MakeFile(".hidden", "");
        drive.MakeDir(".hiddendir");
        drive.MakeDir("SubDir/Nested");
        drive.MakeFile("SubDir/inner.txt", "inner");
        drive.MakeDir("ext.dir");
        drive.MakeFile("a\\b", "");
        drive.MakeFile("line\nfeed", "");
        drive.MakeFile("carriage\rreturn", "");
        drive.MakeFile(LongName, "");
        Link("alpha.txt", "link.txt");
        Link("SubDir", "linkdir");
        Link("nowhere", "dangling");
        Fifo("pipe");
        Socket("sock");
        Boot();
        SetArea(area, sizeof area);
    }

    // The size goes along with the address because results depend on it: an area one byte too
    // small for a name makes the search pass over that entry.
    void SetArea(uint8_t* at, std::size_t size) {
        CallBuffers buffers;
        buffers.ds = at;
        buffers.dsSize = size;
        Dos(0x1A00, 0, 0, 0, buffers);
    }

    // Every name a search gives, in order, until DOS says no more.
    std::vector<std::string> List(const std::string& pattern, uint16_t attributes, uint16_t* endCode = nullptr,
                                  const uint8_t* at = nullptr) {
        // `at` says only where to read the names; it does not set the area. Pass the area now in
        // force, or the names read are stale.
        if (at == nullptr) at = area;
        std::vector<std::string> names;
        CpuRegs regs = PathCall(0x4E00, pattern, attributes);
        while (!Carry(regs)) {
            EXPECT_EQ(regs.AX, 0) << "a found entry answers AX = 0";
            names.push_back(reinterpret_cast<const char*>(at + 0x1E));
            // Stops a search that would go on for ever. In that case the code handed back is the
            // AX of a successful call, not an error.
            if (names.size() > 100) break;
            regs = Dos(0x4F00);
        }
        // The loop normally ends on a failed call, so AX is its error: 18 once entries have run
        // out, or 2, 3 or 18 when find first already failed.
        if (endCode != nullptr) *endCode = regs.AX;
        return names;
    }

    // The names of the host folder in the host's own order, keeping `wanted`.
    std::vector<std::string> HostOrder(const std::string& relative, const std::set<std::string>& wanted) {
        // The order readdir gives is up to the host file system, so expected lists are read from
        // the folder instead of written down. A wanted name that is not in the folder is silently
        // left out.
        std::vector<std::string> names;
        DIR* d = opendir(Host(relative).c_str());
        EXPECT_NE(d, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failed open is
        // recorded above and left by hand here.
        if (d == nullptr) return names;
        while (const dirent* e = readdir(d)) {
            if (wanted.count(e->d_name) != 0) names.push_back(e->d_name);
        }
        closedir(d);
        return names;
    }

    // Find next in `area` and in `other` by turns until both are done, adding what each finds.
    void NextInTurn(uint8_t* other, std::vector<std::string>& inArea, std::vector<std::string>& inOther) {
        // Ends after a round in which both searches fail, so a finished search is asked again and
        // must keep failing. With 1 entry left in one and 3 in the other, there are 4 rounds.
        // `other` is the area in force afterwards.
        for (bool more = true; more;) {
            more = false;
            SetArea(area, sizeof area);
            if (!Carry(Dos(0x4F00))) {
                inArea.push_back(reinterpret_cast<const char*>(area + 0x1E));
                more = true;
            }
            // `other` is a bare pointer, so the caller must supply at least 43 bytes.
            SetArea(other, 43);
            if (!Carry(Dos(0x4F00))) {
                inOther.push_back(reinterpret_cast<const char*>(other + 0x1E));
                more = true;
            }
        }
    }

    // Subdirectories, unlike the root, list these two first, ahead of the host's entries, when the
    // attribute has 10h.
    static std::vector<std::string> Dots(std::vector<std::string> names) {
        names.insert(names.begin(), {".", ".."});
        return names;
    }
};

TEST_F(FilesSearch, ListingFollowsPatternAndAttributeInHostOrder) {
    const std::set<std::string> files = {"alpha.txt", "README", "two.dots.c", "readonly.txt"};
    std::set<std::string> all = files;
    all.insert({"SubDir", "ext.dir"});
    struct Case {
        const char* pattern;
        uint16_t attributes;
        std::vector<std::string> expected;
    };
    // "*." takes names without an extension, and "." and ".." count among them. "subdir\?" finds
    // "." but not "..", which is one character too long. A link to a directory is not listed
    // itself, yet a path may lead through it.
    const Case cases[] = {
        {"*.*", 0x10, HostOrder("", all)},
        {"*", 0x10, HostOrder("", all)},
        {"\\*.*", 0x10, HostOrder("", all)},           // no "." and ".." in the root
        {"C:*.*", 0x00, HostOrder("", files)},         // directories only with 10h
        {"*.*", 0x06, HostOrder("", files)},           // hidden and system bits add nothing
        {"*.", 0x10, HostOrder("", {"README", "SubDir"})},
        {"*.TXT", 0x10, HostOrder("", {"alpha.txt", "readonly.txt"})},
        {"*.C", 0x10, {"two.dots.c"}},
        {"?EADM?", 0x10, {"README"}},
        {"READM??", 0x10, {"README"}},                 // "?" also stands for nothing at the end
        {"ALPHA.TX?", 0x10, {"alpha.txt"}},
        {"subdir\\*.*", 0x10, Dots(HostOrder("SubDir", {"inner.txt", "Nested"}))},
        {"SUBDIR\\*.", 0x10, Dots({"Nested"})},
        {"SubDir\\*.*", 0x00, {"inner.txt"}},
        {"subdir\\nested\\*.*", 0x10, {".", ".."}},
        {"subdir\\?", 0x10, {"."}},
        {"linkdir\\*.*", 0x10, Dots(HostOrder("SubDir", {"inner.txt", "Nested"}))},
    };
    for (const Case& c : cases) EXPECT_EQ(List(c.pattern, c.attributes), c.expected) << "pattern " << c.pattern;
}

TEST_F(FilesSearch, NoEntryAnswersTwoOrEighteen) {
    struct Case {
        const char* pattern;
        uint16_t error;
    };
    // The code depends on the request: 3 when the directory or drive is not there, 18 when a
    // pattern with wildcards matches nothing, 2 when a plain name is not found.
    const Case cases[] = {
        {"*.xyz", 18},
        {"link.txt", 2},        // links are never listed
        {"linkdir", 2},
        {"pipe", 2},
        {"sock", 2},
        {".hidden", 2},
        {".*", 18},
        {"nosuch", 2},
        {"nodir\\*.*", 3},
        {"D:\\*.*", 3},
    };
    for (const Case& c : cases) {
        // Marks the attribute and the name first, so that the zeros checked below must come from
        // the failed call and not from an area that was empty anyway.
        area[0x15] = 0x10;
        area[0x1E] = 'X';
        EXPECT_DOS_ERROR(PathCall(0x4E00, c.pattern, 0x10), c.error) << "pattern " << c.pattern;
        EXPECT_EQ(area[0x15], 0) << "no entry is left in the area after " << c.pattern;
        EXPECT_EQ(area[0x1E], 0) << "no entry is left in the area after " << c.pattern;
    }
    uint16_t end = 0;
    EXPECT_EQ(List("*.C", 0x10, &end).size(), 1u);
    EXPECT_EQ(end, 18);
    EXPECT_DOS_ERROR(Dos(0x4F00), 18);   // and again
}

TEST_F(FilesSearch, AreaHoldsAttributeTimeDateSizeAndName) {
    struct tm when{};
    when.tm_year = 1995 - 1900;
    when.tm_mon = 6 - 1;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    // An odd second on purpose: the time word counts in steps of two seconds, so 31 is stored as
    // 15.
    when.tm_sec = 31;
    // Lets mktime work out whether daylight saving applies; a wrong fixed value could move the
    // hour.
    when.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = mktime(&when);
    ASSERT_EQ(utime(Host("alpha.txt").c_str(), &times), 0);

    // Filled with a value none of the checks expect, so a field the call leaves unwritten shows
    // up.
    std::memset(area, 0xEE, sizeof area);
    EXPECT_DOS_OK(PathCall(0x4E00, "ALPHA.TXT", 0));
    // Words lie low byte first.
    auto word = [&](int at) { return area[at] | area[at + 1] << 8; };
    EXPECT_EQ(area[0x15], 0x20);
    // Hour, minute and half seconds: 6800h + 05A0h + 0Fh = 6DAFh.
    EXPECT_EQ(word(0x16), 13 << 11 | 45 << 5 | 15);
    // Years count from 1980, so 15, month 6 and day 15 give 1E00h + C0h + 0Fh = 1ECFh.
    EXPECT_EQ(word(0x18), (1995 - 1980) << 9 | 6 << 5 | 15);
    EXPECT_EQ(word(0x1A), 3);
    EXPECT_EQ(word(0x1C), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 0x1E), "alpha.txt");

    EXPECT_DOS_OK(PathCall(0x4E00, "READONLY.TXT", 0));
    // Read-only (01h) is added to the 20h of an ordinary file.
    EXPECT_EQ(area[0x15], 0x21);
    EXPECT_DOS_OK(PathCall(0x4E00, "subdir", 0x10));
    EXPECT_EQ(area[0x15], 0x10);
    EXPECT_EQ(word(0x1A), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 0x1E), "SubDir");
}

TEST_F(FilesSearch, LongNamesNeedAnAreaLargeEnough) {
    EXPECT_DOS_ERROR(PathCall(0x4E00, LongName, 0), 2);   // 1Eh + name + zero > 43
    // 30 + 47 = 77 bytes, an exact fit, since sizeof counts the closing zero.
    std::vector<uint8_t> large(0x1E + sizeof LongName);
    SetArea(large.data(), large.size());
    EXPECT_DOS_OK(PathCall(0x4E00, "*.TEXT", 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(large.data() + 0x1E), LongName);
    // At 76 bytes the name no longer fits. As the request is a pattern, the answer is 18, not the
    // 2 given above for the full name.
    SetArea(large.data(), large.size() - 1);
    EXPECT_DOS_ERROR(PathCall(0x4E00, "*.TEXT", 0), 18);
}

TEST_F(FilesSearch, EachAreaKeepsItsOwnSearch) {
    uint8_t other[43] = {};
    std::vector<std::string> root, sub;
    EXPECT_DOS_OK(PathCall(0x4E00, "*.*", 0x10));
    root.push_back(reinterpret_cast<const char*>(area + 0x1E));
    SetArea(other, sizeof other);
    EXPECT_DOS_OK(PathCall(0x4E00, "subdir\\*.*", 0x10));
    sub.push_back(reinterpret_cast<const char*>(other + 0x1E));
    NextInTurn(other, root, sub);
    // NextInTurn left `other` in force, but List reads from `area`.
    SetArea(area, sizeof area);
    EXPECT_EQ(root, List("*.*", 0x10));
    EXPECT_EQ(sub, Dots(HostOrder("SubDir", {"inner.txt", "Nested"})));
}

TEST_F(FilesSearch, AreaInThePcMemory) {
    // Sets the area with raw registers at 2000:0080, linear 20080h, instead of through a host
    // buffer. List must then be told to read there.
    CpuRegs regs{};
    regs.AX = 0x1A00;
    regs.DS = 0x2000;
    regs.DX = 0x0080;
    CallInterrupt(0x21, regs);
    const uint8_t* pcArea = PcMemory(0x2000, 0x0080);
    EXPECT_EQ(List("*.", 0x10, nullptr, pcArea), HostOrder("", {"README", "SubDir"}));
}

TEST_F(FilesSearch, SearchIsRelativeToTheCurrentDirectory) {
    ASSERT_FALSE(Carry(ChDir("subdir")));
    EXPECT_EQ(List("*.*", 0x10), Dots(HostOrder("SubDir", {"inner.txt", "Nested"})));
    EXPECT_EQ(List("..\\*.", 0x10), HostOrder("", {"README", "SubDir"}));
}

TEST_F(FilesSearch, WildcardsMatchNamesThatHoldThemToo) {
    for (const char* dir : {"Stars/*star", "Stars/**", "Stars/a*b", "Stars/a?b", "Stars/ab"}) drive.MakeDir(dir);
    drive.MakeFile("Stars/*.*", "");
    struct Case {
        const char* pattern;
        std::set<std::string> expected;
    };
    // "?" inside a name needs a character, so "a?b" leaves out "ab". "*." leaves out the file
    // "*.*", which has a dot.
    const Case cases[] = {
        {"stars\\*.", {"*star", "**", "a*b", "a?b", "ab"}},
        {"stars\\*", {"*star", "**", "a*b", "a?b", "ab", "*.*"}},
        {"stars\\A*", {"a*b", "a?b", "ab"}},
        {"stars\\a?b", {"a*b", "a?b"}},
        {"stars\\**", {"*star", "**", "a*b", "a?b", "ab", "*.*"}},
        {"stars\\*.*", {"*star", "**", "a*b", "a?b", "ab", "*.*"}},
        {"stars\\?.?", {"*.*"}},
        {"stars\\*star", {"*star"}},
        {"stars\\?star", {"*star"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> listed = List(c.pattern, 0x10);
        // Compared as sets because order is not the point here; "." and ".." go too, as only some
        // of the patterns match them.
        std::set<std::string> names(listed.begin(), listed.end());
        names.erase(".");
        names.erase("..");
        EXPECT_EQ(names, c.expected) << "pattern " << c.pattern;
    }
}

TEST_F(FilesSearch, NamesWithControlBytesAreNeverListed) {
    for (const char* dir : {"Ctl/esc\x1b[2J", "Ctl/bel\x07", "Ctl/tab\tname", "Ctl/\x7f", "Ctl/plain"}) {
        drive.MakeDir(dir);
    }
    drive.MakeFile("Ctl/file\x01", "");
    std::vector<std::string> names = List("ctl\\*.*", 0x10);
    // 7Fh is still listed; the names left out hold bytes below 20h. Asking for one by its exact
    // name fails as well.
    EXPECT_EQ(names, Dots(HostOrder("Ctl", {"\x7f", "plain"})));
    EXPECT_DOS_ERROR(PathCall(0x4E00, "ctl\\bel\x07", 0x10), 2);
}

// Searches of the current directory: one after another, two at once in two
// areas, and one that goes on after the current directory has changed.
TEST_F(FilesSearch, SearchesOfTheCurrentDirectoryKeepTheirOwnPlace) {
    ASSERT_FALSE(Carry(ChDir("subdir")));
    const std::vector<std::string> listing = Dots(HostOrder("SubDir", {"inner.txt", "Nested"}));
    EXPECT_EQ(List("*.*", 0x10), listing);
    EXPECT_EQ(List("*.*", 0x10), listing);   // from the start again

    uint8_t other[43] = {};
    std::vector<std::string> first, second;
    EXPECT_DOS_OK(PathCall(0x4E00, "*.*", 0x10));
    first.push_back(reinterpret_cast<const char*>(area + 0x1E));
    SetArea(other, sizeof other);
    EXPECT_DOS_OK(PathCall(0x4E00, "*.*", 0x10));
    second.push_back(reinterpret_cast<const char*>(other + 0x1E));
    // Half way through, the current directory moves on; both searches go on where they were.
    ASSERT_FALSE(Carry(ChDir("\\")));
    // Both searches were started with a relative pattern, so they must have kept the directory
    // they began in.
    NextInTurn(other, first, second);
    EXPECT_EQ(first, listing);
    EXPECT_EQ(second, listing);
    SetArea(area, sizeof area);
    // A new find first does use the current directory, by now the root.
    EXPECT_EQ(List("*.", 0x10), HostOrder("", {"README", "SubDir"}));
}

}  // namespace
