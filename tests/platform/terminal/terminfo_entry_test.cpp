// SPDX-License-Identifier: MIT
// The front end's own reader of compiled terminfo entries: the same answers as
// the terminal library for the capabilities it asks about, the databases
// searched in the library's order, and damaged entries refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/terminfo_entry.h"
#include "tests/e2e/scratch_folder.h"
#include "tests/platform/terminal/scoped_env.h"

#ifdef TCREST_TERMINFO_LIBRARY
#include <term.h>
#endif

using terminal::TerminfoEntry;
namespace cap = terminal::cap;

namespace {

// Checks TerminfoEntry against the terminal library where the build has it, against known values,
// and against entries moved or damaged on purpose. Load searches the databases for a name, while
// Parse takes the bytes directly. SystemEntry supplies the raw bytes: OwnDatabase files them under
// new names to test the search, and the damage test cuts and patches them to test the parser. The
// system's own entries must therefore be installed for these tests to pass.
const char* const Terms[] = {"xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100",
                             "ansi",           "dumb",          "xterm",           "screen"};

// Looks in the letter folders only, such as x/xterm, and the first file that opens wins. The
// result is empty if there is none, so a caller that indexes into it must check the size first.
std::vector<uint8_t> SystemEntry(const char* term) {
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::ifstream in(std::string(dir) + "/" + term[0] + "/" + term, std::ios::binary);
        if (in) return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return {};
}

#ifdef TCREST_TERMINFO_LIBRARY
// What the library answers, with the padding left out as the reader leaves it out.
std::string LibraryString(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr has two ways to say no: null for a capability the entry lacks, and -1 cast to a
    // pointer for a name that is not a string capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "(absent)";
    std::string text;
    for (const char* s = value; *s; ++s) {
        // Leaves s on the closing bracket, and the loop's own step then passes it: "\x1b[K$<3>"
        // gives "\x1b[K". Without a closing bracket the text is kept as it stands.
        if (s[0] == '$' && s[1] == '<' && std::strchr(s, '>')) {
            s = std::strchr(s, '>');
            continue;
        }
        text += *s;
    }
    return text.empty() ? "(absent)" : text;
}

TEST(TerminfoEntry, AnswersAsTheTerminalLibraryDoes) {
    struct Flag {
        int index;
        const char* name;
    };
    const Flag flags[] = {{cap::AutoRightMargin, "am"}, {cap::EatNewlineGlitch, "xenl"}, {cap::BackColorErase, "bce"}};
    const Flag strings[] = {{cap::CarriageReturn, "cr"}, {cap::ChangeScrollRegion, "csr"}, {cap::ClrEol, "el"},
                            {cap::ColumnAddress, "hpa"}, {cap::CursorAddress, "cup"},     {cap::CursorDown, "cud1"},
                            {cap::CursorLeft, "cub1"},   {cap::EnterCaMode, "smcup"},     {cap::EraseChars, "ech"},
                            {cap::RepeatChar, "rep"},    {cap::RowAddress, "vpa"},        {cap::ClrEos, "ed"},
                            {cap::ParmDownCursor, "cud"}, {cap::ParmLeftCursor, "cub"}, {cap::ParmUpCursor, "cuu"}};
    for (const char* term : Terms) {
        SCOPED_TRACE(term);
        int error = 0;
        // The error pointer makes setupterm return on failure; given null it would print a message
        // and end the whole test program.
        ASSERT_EQ(setupterm(const_cast<char*>(term), -1, &error), 0);
        TerminfoEntry entry;
        ASSERT_TRUE(entry.Load(term));
        // tigetflag can also give -1 for a name it does not know as a flag; comparing with 1 turns
        // that and 0 into false.
        for (const Flag& f : flags) EXPECT_EQ(entry.Flag(f.index), tigetflag(const_cast<char*>(f.name)) == 1) << f.name;
        EXPECT_EQ(entry.Number(cap::MaxColors), tigetnum(const_cast<char*>("colors")));
        for (const Flag& s : strings) {
            const char* mine = entry.String(s.index);
            EXPECT_EQ(mine ? std::string(mine) : "(absent)", LibraryString(s.name)) << s.name;
        }
        // setupterm allocates a new terminal on each pass, so it is released before the next one.
        del_curterm(cur_term);
    }
}
#endif

TEST(TerminfoEntry, KnownCapabilitiesOfTheTerminalsTheBenchUses) {
    TerminfoEntry entry;
    ASSERT_TRUE(entry.Load("xterm-256color"));
    EXPECT_EQ(entry.Number(cap::MaxColors), 256);  // stored in the entry form with 32-bit numbers
    // Prints the character once and then asks for one repeat fewer: five times x is sent as
    // "x\x1b[4b".
    EXPECT_TRUE(entry.StringIs(cap::RepeatChar, "%p1%c\x1b[%p2%{1}%-%db"));
    EXPECT_TRUE(entry.Flag(cap::BackColorErase));
    // Loads into the same object on purpose: the 256 colours of the entry before must give way to
    // -1, with nothing of it left behind.
    ASSERT_TRUE(entry.Load("vt100"));
    EXPECT_EQ(entry.Number(cap::MaxColors), -1);
    EXPECT_TRUE(entry.StringIs(cap::ClrEol, "\x1b[K"));  // "\E[K$<3>" without its delay
    EXPECT_EQ(entry.String(cap::EnterCaMode), nullptr);
}

// A database of the test's own holding vt100's entry under another name, in the
// letter folder or (as case-blind file systems keep it) the hexadecimal one.
struct OwnDatabase {
    ScratchFolder folder{"tcrest-terminfo"};
    std::string Add(const std::string& dir, const std::string& name, bool hexFolder) {
        std::string base = folder.path + "/" + dir;
        // mkdir makes one level only, so for "home/.terminfo" the caller has to create home
        // beforehand.
        mkdir(base.c_str(), 0700);
        char hex[3];
        // The folder is the first character's code in two digits, 74 for t. The cast keeps a
        // negative char from printing as eight digits.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
        std::string sub = base + "/" + (hexFolder ? std::string(hex) : name.substr(0, 1));
        mkdir(sub.c_str(), 0700);
        std::vector<uint8_t> bytes = SystemEntry("vt100");
        std::ofstream(sub + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
        return base;
    }
};

TEST(TerminfoEntry, SearchesTheEnvironmentsDatabasesFirst) {
    OwnDatabase db;
    std::string own = db.Add("own", "tcrest-own", false);
    std::string hexed = db.Add("hexed", "tcrest-hexed", true);
    std::string home = db.folder.path + "/home";
    mkdir(home.c_str(), 0700);
    db.Add("home/.terminfo", "tcrest-home", false);
    // The first folder in the list does not exist, so the search must go on to the second. The
    // paths are kept in named strings because the cases below hold pointers into them.
    std::string listed = "/nowhere:" + db.Add("listed", "tcrest-listed", false);
    struct Case {
        const char *terminfo, *home, *dirs, *term;
        bool found;
    };
    const Case cases[] = {
        {own.c_str(), nullptr, nullptr, "tcrest-own", true},
        {hexed.c_str(), nullptr, nullptr, "tcrest-hexed", true},
        {nullptr, home.c_str(), nullptr, "tcrest-home", true},
        {nullptr, nullptr, listed.c_str(), "tcrest-listed", true},
        {own.c_str(), nullptr, nullptr, "vt100", true},                // then the system's
        {nullptr, nullptr, ":/nowhere", "vt100", true},                // an empty entry: the system's
        {nullptr, nullptr, nullptr, "tcrest-own", false},
        {own.c_str(), nullptr, nullptr, "../own/t/tcrest-own", false},  // no climbing out
        {own.c_str(), nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        ScopedEnv terminfo("TERMINFO", c.terminfo);
        // HOME gets a folder that does not exist, so that entries in the home folder of whoever
        // runs the tests cannot answer.
        ScopedEnv homeDir("HOME", c.home ? c.home : "/nonexistent");
        ScopedEnv dirs("TERMINFO_DIRS", c.dirs);
        TerminfoEntry entry;
        EXPECT_EQ(entry.Load(c.term), c.found);
        if (c.found) {
            EXPECT_TRUE(entry.StringIs(cap::CursorAddress, "\x1b[%i%p1%d;%p2%dH"));
        }
    }
}

// The bytes of an entry up to the end of its string table (an extended part may follow).
std::ptrdiff_t StandardPart(const std::vector<uint8_t>& e) {
    // The fields are 16 bits with the low byte first. They are read as unsigned, which will do
    // because only an undamaged entry is passed in.
    auto at = [&](int i) { return e[static_cast<size_t>(i)] | e[static_cast<size_t>(i) + 1] << 8; };
    // This magic, in octal, marks the form that stores numbers in 32 bits; otherwise they take 16.
    int numberBytes = at(0) == 01036 ? 4 : 2;
    int size = 12 + at(2) + at(4);
    // Numbers start at an even offset: 12 header bytes, 20 of names and 7 flags make 39, so one
    // byte of padding brings it to 40.
    size += size & 1;
    return size + at(6) * numberBytes + at(8) * 2 + at(10);
}

TEST(TerminfoEntry, DamagedEntriesAreRefusedOrReadAsAbsent) {
    std::vector<uint8_t> good = SystemEntry("xterm-256color");
    // Stops here if the entry was not found, since the cuts and patches below index into it
    // without checking its length.
    ASSERT_GT(good.size(), 100u);
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = good;
        for (size_t i = 0; i < bytes.size(); ++i) copy[at + i] = bytes[i];
        return copy;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool parses;
    };
    // Patches are low byte first: 0xFF, 0xFF is a size of -1, and 0xFF, 0x7F claims a string table
    // of 32767 bytes. The cut in the string table drops just its last byte, the nearest miss to
    // the entry that ends exactly there and parses.
    const Case cases[] = {
        {"whole", good, true},
        {"empty", {}, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), false},
        {"cut in its string table", std::vector<uint8_t>(good.begin(), good.begin() + StandardPart(good) - 1), false},
        {"without what follows the standard part", std::vector<uint8_t>(good.begin(), good.begin() + StandardPart(good)),
         true},
        {"another magic", with(0, {0x1B, 0x02}), false},
        {"negative name size", with(2, {0xFF, 0xFF}), false},
        {"string table beyond the end", with(10, {0xFF, 0x7F}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminfoEntry entry;
        EXPECT_EQ(entry.Parse(c.bytes.data(), c.bytes.size()), c.parses);
        // After a refusal the object must answer as an empty entry does, not from the part read
        // before the damage was met.
        if (!c.parses) {
            EXPECT_FALSE(entry.Flag(cap::AutoRightMargin));
            EXPECT_EQ(entry.Number(cap::MaxColors), -1);
            EXPECT_EQ(entry.String(cap::CursorAddress), nullptr);
        }
    }
    // Capabilities past the entry's own counts are absent, not read from elsewhere.
    TerminfoEntry entry;
    ASSERT_TRUE(entry.Parse(good.data(), good.size()));
    EXPECT_FALSE(entry.Flag(5000));
    EXPECT_EQ(entry.Number(5000), -1);
    EXPECT_EQ(entry.String(5000), nullptr);
    // A negative index would pass a check against the count alone, so it is a case of its own.
    EXPECT_EQ(entry.String(-1), nullptr);
}

}  // namespace
