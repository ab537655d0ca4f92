// SPDX-License-Identifier: MIT
// The calls behind a safe replacement of a file: create unique (5Ah), create
// new (5Bh), rename over an existing file (56h), delete (41h), commit (68h).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/machine/ending_signals.h"
#include "tests/platform/drive_fixture.h"

using namespace files_test;

namespace {

class FilesReplace : public DriveTest {
protected:
    void SetUp() override {
        drive.MakeDir("Sub");
        drive.MakeFile("Tcrest.Tre", "old tree");
        Boot();
    }

    // 5Ah with the path in a host buffer of 80 bytes; the buffer afterwards.
    CpuRegs CreateUnique(const std::string& path, std::string& result) {
        char buffer[80] = {};
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        CallBuffers buffers;
        buffers.ds = buffer;
        buffers.dsSize = sizeof buffer;
        CpuRegs regs = Dos(0x5A00, 0, 0, 0, buffers);
        result = buffer;
        return regs;
    }

    static bool HexName(const std::string& name) {
        if (name.size() != 8) return false;
        for (char c : name) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
};

TEST_F(FilesReplace, CreateUniqueMakesAnEmptyFileAndAppendsItsName) {
    struct Case {
        const char* path;
        const char* prefix;     // what the buffer starts with afterwards
        const char* hostDir;    // where the file lands
    };
    const Case cases[] = {
        {"C:\\", "C:\\", ""},
        {"\\SUB\\", "\\SUB\\", "Sub/"},
        {"sub", "sub\\", "Sub/"},
        {"", "", ""},
    };
    std::string previous;
    for (const Case& c : cases) {
        std::string result;
        CpuRegs regs = CreateUnique(c.path, result);
        ASSERT_FALSE(Carry(regs)) << c.path << ": " << Describe(regs);
        ASSERT_EQ(result.compare(0, std::strlen(c.prefix), c.prefix), 0) << result;
        std::string name = result.substr(std::strlen(c.prefix));
        EXPECT_TRUE(HexName(name)) << result;
        EXPECT_NE(name, previous);
        previous = name;
        EXPECT_DOS_OK(Write(regs.AX, "temp"));
        EXPECT_DOS_OK(Commit(regs.AX));
        EXPECT_DOS_OK(Close(regs.AX));
        // The name it reports opens the same file (and gives it its host name,
        // which a file of 5Ah gets only when a call could see it).
        CpuRegs again = Open(result, 0);
        EXPECT_DOS_OK(again) << result;
        EXPECT_DOS_OK(Close(again.AX));
        EXPECT_EQ(drive.Read(std::string(c.hostDir) + name), "temp") << result;
    }
    std::string result;
    EXPECT_DOS_ERROR(CreateUnique("\\nosuch\\", result), 3);
    EXPECT_DOS_ERROR(CreateUnique("\\tcrest.tre\\", result), 3);
}

// What an ending signal removes: the files 5Ah made that were neither renamed nor
// deleted, wherever they lie, open or closed; never a file that took such a name later.
TEST_F(FilesReplace, EndingSignalRemovesOnlyUnrenamedUniqueFiles) {
    std::string open, closed, inSub, renamed, deleted, reused;
    const CpuRegs openRegs = CreateUnique("\\", open);
    ASSERT_FALSE(Carry(openRegs));
    ASSERT_FALSE(Carry(Write(openRegs.AX, "data")));
    for (std::string* name : {&closed, &inSub, &renamed, &deleted, &reused}) {
        const CpuRegs regs = CreateUnique(name == &inSub ? "\\SUB\\" : "\\", *name);
        ASSERT_FALSE(Carry(regs));
        ASSERT_FALSE(Carry(Close(regs.AX)));
    }
    ASSERT_FALSE(Carry(Rename(renamed, "\\TCREST.TRE")));
    ASSERT_FALSE(Carry(Delete(deleted)));
    // Another file under a remembered name: deleted and made again by the program.
    ASSERT_FALSE(Carry(Delete(reused)));
    const CpuRegs again = Create(reused);
    ASSERT_FALSE(Carry(again));
    ASSERT_FALSE(Carry(Close(again.AX)));

    ending::RunSteps();
    EXPECT_FALSE(drive.Exists(open.substr(1)));
    EXPECT_FALSE(drive.Exists(closed.substr(1)));
    EXPECT_FALSE(drive.Exists("Sub/" + inSub.substr(5)));
    EXPECT_TRUE(drive.Exists(reused.substr(1)));
    EXPECT_EQ(drive.Read("Tcrest.Tre"), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{reused.substr(1), "Sub", "Tcrest.Tre"}));
}

TEST_F(FilesReplace, CreateNewRefusesAnExistingName) {
    drive.MakeDir("dir");
    Link("nowhere.txt", "dangling.lnk");
    EXPECT_DOS_ERROR(CreateNew("tcrest.tre"), 80);     // in other letters too
    EXPECT_DOS_ERROR(CreateNew("TCREST.TRE"), 80);
    EXPECT_DOS_ERROR(CreateNew("dir"), 80);
    EXPECT_DOS_ERROR(CreateNew("dangling.lnk"), 80);   // never through a link
    EXPECT_FALSE(drive.Exists("nowhere.txt"));
    EXPECT_DOS_ERROR(CreateNew("nodir\\new.txt"), 3);
    EXPECT_EQ(drive.Read("Tcrest.Tre"), "old tree");

    CpuRegs regs = CreateNew("sub\\New.Txt");
    ASSERT_FALSE(Carry(regs)) << Describe(regs);
    EXPECT_DOS_OK(Write(regs.AX, "new"));
    EXPECT_DOS_OK(Close(regs.AX));
    EXPECT_EQ(drive.Read("Sub/New.Txt"), "new");
}

TEST_F(FilesReplace, RenameReplacesTheTargetAtOnce) {
    drive.MakeFile("new.tmp", "new tree");
    EXPECT_DOS_OK(Rename("NEW.TMP", "TCREST.TRE"));
    EXPECT_FALSE(drive.Exists("new.tmp"));
    EXPECT_EQ(drive.Read("Tcrest.Tre"), "new tree");   // the existing name in other letters is the target

    EXPECT_DOS_OK(Rename("tcrest.tre", "sub\\Moved.Tre"));
    EXPECT_EQ(drive.Read("Sub/Moved.Tre"), "new tree");
    EXPECT_DOS_OK(Rename("sub\\moved.tre", "SUB\\MOVED.TRE"));   // a change of letter case only
    EXPECT_TRUE(drive.Exists("Sub/MOVED.TRE"));
    EXPECT_FALSE(drive.Exists("Sub/Moved.Tre"));
}

TEST_F(FilesReplace, RenameReplacesALinkItselfAndLeavesItsTarget) {
    drive.MakeFile("target.txt", "target");
    Link("target.txt", "named.lnk");
    drive.MakeFile("new.tmp", "new");
    EXPECT_DOS_OK(Rename("new.tmp", "named.lnk"));
    struct stat st;
    ASSERT_EQ(lstat(Host("named.lnk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(drive.Read("named.lnk"), "new");
    EXPECT_EQ(drive.Read("target.txt"), "target");
}

TEST_F(FilesReplace, RenameRefusals) {
    drive.MakeFile("new.tmp", "new");
    drive.MakeFile("locked.txt", "locked");
    Chmod("locked.txt", 0444);
    drive.MakeDir("dir");
    struct Case {
        const char* from;
        const char* to;
        uint16_t error;
    };
    const Case cases[] = {
        {"new.tmp", "locked.txt", 5},       // a read-only target, also for root
        {"new.tmp", "dir", 5},              // a directory target
        {"sub", "tcrest.tre", 5},           // a directory over a file
        {"missing.tmp", "other.tmp", 2},
        {"nodir\\new.tmp", "other.tmp", 3},
        {"new.tmp", "nodir\\other.tmp", 3},
        {"new.tmp", "D:\\other.tmp", 17},
        {"D:\\new.tmp", "other.tmp", 3},
    };
    for (const Case& c : cases) EXPECT_DOS_ERROR(Rename(c.from, c.to), c.error) << c.from << " -> " << c.to;
    EXPECT_EQ(drive.Read("new.tmp"), "new");
    EXPECT_EQ(drive.Read("locked.txt"), "locked");
    EXPECT_EQ(drive.Read("Tcrest.Tre"), "old tree");
    EXPECT_TRUE(drive.Exists("Sub"));
}

TEST_F(FilesReplace, DeleteFilesAndLinksButNothingElse) {
    drive.MakeFile("target.txt", "target");
    Link("target.txt", "named.lnk");
    drive.MakeFile("locked.txt", "locked");
    Chmod("locked.txt", 0444);
    Fifo("pipe");
    EXPECT_DOS_OK(Delete("TCREST.TRE"));
    EXPECT_FALSE(drive.Exists("Tcrest.Tre"));
    EXPECT_DOS_OK(Delete("named.lnk"));
    EXPECT_FALSE(drive.Exists("named.lnk"));
    EXPECT_EQ(drive.Read("target.txt"), "target");

    struct Case {
        const char* path;
        uint16_t error;
    };
    const Case cases[] = {
        {"tcrest.tre", 2}, {"nodir\\x.txt", 3}, {"locked.txt", 5}, {"sub", 5}, {"sub\\", 5}, {"pipe", 5},
    };
    for (const Case& c : cases) EXPECT_DOS_ERROR(Delete(c.path), c.error) << c.path;
    EXPECT_TRUE(drive.Exists("locked.txt"));
    EXPECT_TRUE(drive.Exists("Sub"));
}

// A file renamed over another takes the old file's permission bits: an old
// TCREST.TRE of mode 640 stays 640 when a new one replaces it.
TEST_F(FilesReplace, RenameOverAFileKeepsItsPermissions) {
    const mode_t modes[] = {0640, 0600, 0644, 0664, 0604};
    for (mode_t mode : modes) {
        Chmod("Tcrest.Tre", mode);
        CpuRegs regs = CreateNew("new.tmp");
        ASSERT_FALSE(Carry(regs)) << Describe(regs);
        EXPECT_DOS_OK(Write(regs.AX, "new tree"));
        EXPECT_DOS_OK(Close(regs.AX));
        Chmod("new.tmp", 0666);
        EXPECT_DOS_OK(Rename("NEW.TMP", "TCREST.TRE"));
        struct stat st;
        ASSERT_EQ(stat(Host("Tcrest.Tre").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(drive.Read("Tcrest.Tre"), "new tree");
    }
    // A file moved to a free name keeps its own.
    drive.MakeFile("own.tmp", "own");
    Chmod("own.tmp", 0604);
    EXPECT_DOS_OK(Rename("own.tmp", "sub\\own.txt"));
    struct stat st;
    ASSERT_EQ(stat(Host("Sub/own.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

}  // namespace
