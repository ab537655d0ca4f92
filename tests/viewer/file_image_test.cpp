// SPDX-License-Identifier: MIT
// Loading the block, the text line index, the hex line count, the NUL fix and
// the too-big message.
#include <cstring>

#include "tests/viewer/viewer_fixture.h"

namespace viewtest {
namespace {

// Starts the library and the viewer's texts and colours, as ViewerMain does before loading.
void StartViewerState() {
    StartLibrary(1, 1);
    SetTitleStrings();
    PickColourSet();
    // These flags are globals that keep their values after headless::Run, and IndexTextLines acts
    // on FixedForDisplay, so the start state is spelled out: text mode, no fix made yet. A test
    // that wants the fix already in force must set FixedForDisplay after this call, or the 1 is
    // overwritten here.
    TextMode = 1;
    HexMode = 0;
    FixedForDisplay = 0;
}

// Puts content straight into the block without a file or a DOS read, so the index can be tested
// apart from loading. The block is cleared first so that a shorter content leaves no tail of the
// last one, and content beyond ImageBytes is cut before the copy so that it stays inside the
// block.
void SetImage(const std::string& content) {
    ClearFileImage();
    const size_t n = std::min<size_t>(content.size(), ImageBytes);
    std::memcpy(FileImage.Bytes, content.data(), n);
    FileImage.ByteCount = static_cast<uint16_t>(n);
}

// LineStart counts from 1, and the entry after the last line holds where the next line would
// begin, so the result has LineCount + 1 values. For "ab\r\ncd" there is one line and the result
// is {0, 4}: 4 is where the open rest starts.
std::vector<uint16_t> Starts() {
    std::vector<uint16_t> starts;
    for (unsigned n = 1; n <= FileImage.LineCount + 1u; ++n) starts.push_back(FileImage.LineStart[n]);
    return starts;
}

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// `n` bytes of `fill` with NUL bytes at the given positions.
std::string WithNuls(size_t n, char fill, std::initializer_list<size_t> at) {
    std::string s(n, fill);
    // The count form of replace writes one NUL character; a string literal "\0" would be taken as
    // an empty C string and delete the byte instead, moving all later positions.
    for (size_t p : at) s.replace(p, 1, 1, '\0');
    return s;
}

// Line starts 79 apart from `from`, `count` of them.
std::vector<uint16_t> Every79(std::vector<uint16_t> starts, uint16_t from, int count) {
    // The starts passed in stay in front, so Every79({0}, 92, 3) gives {0, 92, 171, 250}. The step
    // is 79 because a cut line shows 77 bytes and the two after them are skipped.
    for (int k = 0; k < count; ++k) starts.push_back(static_cast<uint16_t>(from + 79 * k));
    return starts;
}

// Every case boots its own machine. One without a dialog gets no key, so a dialog that comes up
// unasked waits for input and the run does not end as Returned.
TEST(IndexTextLines, Table) {
    struct Case {
        const char* what;
        std::string content;
        // Value of FixedForDisplay before the call. With 1 the fix is already in force: cuts
        // replace CR LF from the first byte on, and no dialog is expected.
        uint8_t fixedBefore;
        std::vector<uint16_t> starts;   // LineStart[1 .. LineCount + 1]
        bool dialog;                    // the NUL dialog comes up (answered with Enter)
    };
    const std::string tens = Repeat("abcdefgh\r\n", 10);   // 10 lines filling positions 0-99
    // Two cases worth tracing. With the NUL at 100 the open line starts there, so cuts fall at
    // 177, 256 and 335 and the next starts are 179, 258 and 337; the 400 bytes end before another
    // cut. With the NUL at 90 in a line begun at 0, the line is already longer than 77 bytes when
    // the fix starts, so it is cut at 90 itself and the next start is 92.
    const Case cases[] = {
        {"empty block", "", 0, {0}, false},
        {"one byte", "A", 0, {0}, false},
        {"one CR LF", "\r\n", 0, {0, 2}, false},
        {"two CR LF lines", "ab\r\ncd\r\n", 0, {0, 4, 8}, false},
        {"last line without CR LF", "ab\r\ncd", 0, {0, 4}, false},
        {"lone CR and LF are text", "a\rb\nc\r\n", 0, {0, 7}, false},
        {"LF-only file has no lines", "a\nb\nc\n", 0, {0}, false},
        {"CR before CR LF", "\r\r\n", 0, {0, 3}, false},
        {"LF CR is no line end", "ab\n\rcd\r\n", 0, {0, 8}, false},
        {"empty lines", "\r\n\r\n\r\n", 0, {0, 2, 4, 6}, false},
        {"NUL in the last byte is never examined", "ab\r\n\0", 0, {0, 4}, false},
        {"fixed: cut every 77 bytes, starts 79 apart", std::string(200, 'x'), 1, {0, 79, 158}, false},
        {"fixed: CR LF no longer ends lines", Repeat("abc\r\n", 40), 1, {0, 79, 158}, false},
        {"NUL at 100 after ten CR LF lines", tens + WithNuls(300, 'y', {0}), 0,
         Every79({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 100, 4), true},
        {"first cut after the fix runs from the open line's start", WithNuls(300, 'z', {90}), 0,
         Every79({0}, 92, 3), true},
        {"a second NUL asks no more", WithNuls(200, 'q', {10, 150}), 0,
         {0, 79, 158}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::Setup setup;
        if (c.dialog) setup.keys = {keys::Enter};
        headless::Boot(setup);
        headless::Outcome outcome = headless::Run([&] {
            StartViewerState();
            // Must follow StartViewerState, which sets the flag to 0.
            FixedForDisplay = c.fixedBefore;
            SetImage(c.content);
            IndexTextLines();
        });
        ASSERT_EQ(outcome.how, headless::Outcome::Returned) << outcome.waitedIn;
        EXPECT_EQ(FileImage.LineCount, c.starts.size() - 1);
        EXPECT_EQ(Starts(), c.starts);
        // One beep is logged as three tones, so this also shows that the dialog came up once and
        // not again for a second NUL.
        EXPECT_EQ(headless::ToneLog().size(), c.dialog ? 3u : 0u);
        EXPECT_EQ(FixedForDisplay, c.dialog || c.fixedBefore ? 1 : 0);
        // The page window is not opened in this test, so 0 means the dialog has closed its own
        // window.
        EXPECT_EQ(WindowCount, 0);
    }
}

TEST(IndexTextLines, StopsAt4999Lines) {
    struct Case {
        int lines;
        std::string tail;
        uint16_t count;
    };
    const Case cases[] = {
        {4998, "", 4998},
        {4999, "", 4999},
        {5000, "", 4999},
        {6000, "", 4999},
        {4999, std::string("\0 no dialog past the table\r\n", 28), 4999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines");
        headless::Boot();
        std::string content = Repeat("x\r\n", c.lines) + c.tail;
        ASSERT_EQ(headless::Run([&] {
                      StartViewerState();
                      SetImage(content);
                      IndexTextLines();
                  }).how,
                  headless::Outcome::Returned);
        EXPECT_EQ(FileImage.LineCount, c.count);
        EXPECT_EQ(FileImage.LineStart[c.count], 3 * (c.count - 1));
        EXPECT_EQ(FileImage.LineStart[c.count + 1], 3 * c.count);
        EXPECT_EQ(FixedForDisplay, 0);
    }
}

// With the fix in force the line from 0 is cut at 77 and the next begins at 79, but reading goes
// on at 80. A NUL at 78 or 79 therefore stays in the block, although 79 is the first byte of a
// line, while the one at 80 becomes a blank.
TEST(IndexTextLines, TheTwoBytesAfterACutAreNotExamined) {
    headless::Boot();
    std::string content(200, 'x');
    content[78] = content[79] = content[80] = '\0';   // the cut at 77 skips 78 and 79
    ASSERT_EQ(headless::Run([&] {
                  StartViewerState();
                  FixedForDisplay = 1;
                  SetImage(content);
                  IndexTextLines();
              }).how,
              headless::Outcome::Returned);
    EXPECT_EQ(FileImage.Bytes[78], 0);
    EXPECT_EQ(FileImage.Bytes[79], 0);
    EXPECT_EQ(FileImage.Bytes[80], ' ');
}

// The first pass ends lines at CR LF until it meets the NUL at 150, and cuts from then on. A
// second pass finds FixedForDisplay already 1, so it cuts from byte 0 and the ten CR LF lines are
// gone from the index. It also needs no key, since nothing is asked again.
TEST(IndexTextLines, ReindexAfterTheFixCutsFromTheStart) {
    headless::Setup setup;
    setup.keys = {keys::Enter};
    headless::Boot(setup);
    std::string content = Repeat("abcdefgh\r\n", 10) + std::string(100, 'y');
    content[150] = '\0';
    ASSERT_EQ(headless::Run([&] {
                  StartViewerState();
                  SetImage(content);
                  IndexTextLines();
              }).how,
              headless::Outcome::Returned);
    // Ten CR LF lines, then one line cut 77 bytes after the start of the line the NUL was in.
    EXPECT_EQ(FileImage.LineCount, 11);
    EXPECT_EQ(FileImage.LineStart[11], 100);
    IndexTextLines();                     // as after switching back from hex mode
    EXPECT_EQ(Starts(), (std::vector<uint16_t>{0, 79, 158}));
}

// The index as one reading of the block a byte at a time: the last byte never
// examined, a line per CR LF, at the first NUL the fix (NULs made blanks, a cut
// every 77 bytes, the two bytes after a cut skipped), at most 4,999 lines.
struct ByteReading {
    std::vector<uint16_t> starts;   // LineStart[1 .. LineCount + 1]
    std::string bytes;              // the block afterwards
    bool asked = false;             // the NUL dialog came up
};

// The model that IndexTextLines is checked against. It takes the bytes by value because it turns
// NULs into blanks in its own copy, which is handed back for comparison with the block.
ByteReading ReadByteByByte(std::string bytes, bool fixed) {
    ByteReading out;
    size_t start = 0;
    // Writing i + 1 < size instead of i < size - 1 keeps an empty block from wrapping round to a
    // huge bound. The limit counts finished lines; the push after the loop adds one more entry, so
    // a full table gives 5,000 starts.
    for (size_t i = 0; i + 1 < bytes.size() && out.starts.size() < MaxTextLines; ++i) {
        if (bytes[i] == '\0') {
            out.asked = out.asked || !fixed;
            fixed = true;
            bytes[i] = ' ';
        }
        // After a CR LF, start is one past the next i. The subtraction in the branch below would
        // wrap there, but it is not evaluated: that next byte is the LF, which cannot switch the
        // fix on.
        if (!fixed && bytes[i] == '\r' && bytes[i + 1] == '\n') {
            out.starts.push_back(static_cast<uint16_t>(start));
            start = i + 2;
        } else if (fixed && i - start >= 77) {
            // From start 0 the cut comes at i = 77: the new start is 79, and i += 2 with the
            // loop's own step resumes at 80. The next cut is at 156, with start 158. A NUL blanked
            // just above can itself be the byte where the cut falls.
            out.starts.push_back(static_cast<uint16_t>(start));
            start = i + 2;
            i += 2;
        }
    }
    // Start of the open rest, pushed even when nothing is left, so an empty block gives {0}, as
    // Starts() does.
    out.starts.push_back(static_cast<uint16_t>(start));
    out.bytes = bytes;
    return out;
}

// Blocks drawn from `alphabet` (one NUL in `nulOneIn` bytes when not 0), the same every run.
std::string DrawnBlock(uint32_t& seed, const std::string& alphabet, size_t length, uint32_t nulOneIn) {
    std::string block;
    for (size_t k = 0; k < length; ++k) {
        // The seed is passed by reference and runs on from block to block, so changing the order
        // or number of cases changes the blocks after them. The unsigned product wraps by
        // definition, and the shift drops the low bits, which repeat soonest in such a generator.
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        // The same r decides on the NUL and picks the letter. The alphabet must not be empty, or
        // the remainder would divide by zero.
        block += nulOneIn != 0 && r % nulOneIn == 0 ? '\0' : alphabet[r % alphabet.size()];
    }
    return block;
}

TEST(IndexTextLines, AgreesWithTheByteByByteReading) {
    struct Case {
        const char* what;
        std::string alphabet;
        uint32_t nulOneIn;
    };
    // A letter that appears more often in the alphabet is drawn more often. The NUL alphabet is
    // built by count, since a literal "\0" would make an empty string.
    const Case cases[] = {
        {"prose lines", "abcdefghij    \r\n", 0},
        {"CR and LF in every order", "a\r\n\r\r\n\n", 0},
        {"lines without CR LF", "abcdefghijklmnopqrstuvwxyz", 0},
        {"a rare NUL", "abcdefghij \r\n", 400},
        {"NULs among CR LF", "x\r\n", 7},
        {"NULs only", std::string(1, '\0'), 0},
        {"CR LF only: the table fills", "\r\n", 0},
    };
    // The short lengths sit around the cuts. As the last byte is not examined, a cut at 77 needs
    // at least 79 bytes and one at 156 needs 158, so 78 and 79, and 157 and 158, fall on either
    // side.
    const size_t lengths[] = {0, 1, 2, 3, 76, 77, 78, 79, 80, 81, 157, 158, 159, 160, 1000, 9998, 10001, 30001};
    uint32_t seed = 19;
    for (const Case& c : cases) {
        for (size_t length : lengths) {
            for (const uint8_t fixedBefore : {uint8_t{0}, uint8_t{1}}) {
                const std::string block = DrawnBlock(seed, c.alphabet, length, c.nulOneIn);
                // The seed shown is the one left after this block was drawn, not the one it was
                // drawn from.
                SCOPED_TRACE(testing::Message() << c.what << ", " << length << " bytes, fixed before "
                                                << int{fixedBefore} << ", seed " << seed);
                // Worked out before the boot because it tells whether the dialog will need an
                // Enter.
                const ByteReading expected = ReadByteByByte(block, fixedBefore != 0);
                headless::Setup setup;
                if (expected.asked) setup.keys = {keys::Enter};
                headless::Boot(setup);
                ASSERT_EQ(headless::Run([&] {
                              StartViewerState();
                              FixedForDisplay = fixedBefore;
                              SetImage(block);
                              IndexTextLines();
                          }).how,
                          headless::Outcome::Returned);
                EXPECT_EQ(Starts(), expected.starts);
                // Built with the length, since NULs may remain in the block and would end a plain
                // C string.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileImage.Bytes), FileImage.ByteCount),
                          expected.bytes);
                EXPECT_EQ(headless::ToneLog().empty(), !expected.asked);
                EXPECT_EQ(FixedForDisplay, fixedBefore != 0 || expected.asked ? 1 : 0);
            }
        }
    }
}

// A hex line holds 16 bytes and a started line counts as a whole one: 17 bytes give 2 lines, and
// 30001 give 1875 full lines and one more for the last byte.
TEST(CountHexLines, Table) {
    struct Case {
        uint16_t bytes;
        uint16_t lines;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 1}, {17, 2}, {20, 2}, {32, 2}, {30000, 1875}, {30001, 1876}};
    for (const Case& c : cases) {
        FileImage.ByteCount = c.bytes;
        CountHexLines();
        EXPECT_EQ(FileImage.LineCount, c.lines) << c.bytes << " bytes";
    }
}

class Loading : public ViewerTest {};

// Each line is 28 bytes with its CR LF, and the last one is cut to reach the exact size. At 30001
// bytes that is 1071 whole lines (29988 bytes) and 13 bytes of the next.
std::string TextOfSize(size_t size) {
    std::string s;
    int n = 0;
    while (s.size() < size) {
        char line[40];
        std::snprintf(line, sizeof line, "Line %05d of the big file\r\n", ++n);
        s += line;
    }
    s.resize(size);
    return s;
}

// With no keys in the script, Starved means that the viewer came through loading and is waiting
// for its first key.
TEST_F(Loading, ExactlyTheBlockIsNotTooBig) {
    ASSERT_EQ(View(TextOfSize(30001), {}).how, headless::Outcome::Starved);
    EXPECT_EQ(WindowCount, 1);   // the page window only
    EXPECT_EQ(FileImage.ByteCount, 30001);
    EXPECT_EQ(headless::RowText(5), PageRow("Line 00001 of the big file"));
    EXPECT_EQ(headless::RowText(3), StatusRow(1, FileImage.LineCount, 30001));
}

// The first run stops at the message, with its window on top of the page window. The second
// answers it and reaches the page: the block holds 30001 bytes, so the last byte of the file is
// missing from it.
TEST_F(Loading, OneByteMoreShowsTheTooBigMessage) {
    ASSERT_EQ(View(TextOfSize(30002), {}).how, headless::Outcome::Starved);
    EXPECT_EQ(WindowCount, 2);
    EXPECT_EQ(headless::RowText(10, 10, 70), FramedRow(61, 2, "Text file too big. Could not load entire file into memory."));
    EXPECT_EQ(headless::RowText(11, 10, 70), FramedRow(61, 2, "Press any key to view what could be loaded."));
    EXPECT_EQ(headless::CellAttr(10, 12), 0x2F);
    EXPECT_EQ(headless::ToneLog().size(), 3u);

    ASSERT_EQ(View(TextOfSize(30002), {keys::Enter}).how, headless::Outcome::Starved);
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(FileImage.ByteCount, 30001);
    EXPECT_EQ(headless::RowText(5), PageRow("Line 00001 of the big file"));
    EXPECT_EQ(headless::RowText(10), PageRow("Line 00006 of the big file"));
}

TEST_F(Loading, NulAtHundredIsFixedInMemoryOnly) {
    std::string content = Repeat("abcdefgh\r\n", 10) + std::string(300, 'y');
    content[100] = '\0';
    ASSERT_EQ(View(content, {keys::Enter}).how, headless::Outcome::Starved);
    EXPECT_EQ(FixedForDisplay, 1);
    EXPECT_EQ(FileImage.Bytes[100], ' ');
    EXPECT_EQ(headless::RowText(14), PageRow("abcdefgh"));                           // line 10
    EXPECT_EQ(headless::RowText(15), PageRow(" " + std::string(76, 'y')));           // line 11: 77 bytes
    EXPECT_EQ(headless::RowText(16), PageRow(std::string(77, 'y')));
    EXPECT_EQ(headless::RowText(3), StatusRow(1, 13, 400));
    EXPECT_EQ(drive.Read("FILE.TXT"), content);
}

// Both runs use the same global block, so the 300 bytes of the first would show up behind the 7 of
// the second if loading did not clear them.
TEST_F(Loading, AShorterFileLeavesNothingOfTheLastBlock) {
    ASSERT_EQ(View(std::string(300, 'x'), {}).how, headless::Outcome::Starved);
    ASSERT_EQ(View("short\r\n", {}).how, headless::Outcome::Starved);
    EXPECT_EQ(FileImage.ByteCount, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileImage.Bytes), 7), "short\r\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileImage.Bytes) + 7, ImageBytes - 7), std::string(ImageBytes - 7, '\0'));
    EXPECT_EQ(FileImage.LineCount, 1);
    EXPECT_EQ(Starts(), (std::vector<uint16_t>{0, 7}));
}

// With the drive at the host's root, the device can be named like a file. It supplies NULs without
// end, so loading has to stop by the block's size and not by the end of the file.
TEST_F(Loading, DeviceThatNeverEndsGivesOneBlockAndTheNulDialog) {
    headless::Setup setup;
    setup.driveRoot = "/";
    setup.args = {"/dev/zero"};
    headless::Boot(setup);
    ASSERT_EQ(headless::Run([] { ViewerMain(); }).how, headless::Outcome::Starved);
    EXPECT_EQ(FileImage.ByteCount, 30001);
    EXPECT_EQ(headless::RowText(8, 11, 46), " Invalid text file characters found.");
}

TEST(ReadingMessage, StaysOnTheDisplayOnly) {
    headless::Boot();
    ASSERT_EQ(headless::Run([] {
                  StartViewerState();
                  ShowReadingMessage();
              }).how,
              headless::Outcome::Returned);
    EXPECT_EQ(headless::RowText(11, 18, 62), FramedRow(45, 1, " Reading file into memory. Please wait... "));
    EXPECT_EQ(headless::CellAttr(11, 20), 0x2F);
    EXPECT_EQ(ShowWrites, 0);
    EXPECT_EQ(WindowCount, 0);
    // Each cell takes two bytes, the character first, so row 11, column 20 is at (800 + 19) * 2 =
    // 1638. That is where the R of "Reading" stands on the display; the buffer must not have it.
    EXPECT_NE(ScreenBuffer[((11 - 1) * 80 + (20 - 1)) * 2], 'R');
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// LoadFileImage ends the program on a failed read, so the outcome is Ended and not Returned. If an
// assertion inside the lambda fails, it leaves the lambda early and the check for Ended fails as
// well.
TEST(ReadError, EndsWithTheErrorLineAndExitCodeOne) {
    headless::TempDir drive;
    drive.MakeFile("FILE.TXT", "some text\r\n");
    headless::Setup setup;
    setup.driveRoot = drive.path();
    headless::Boot(setup);
    headless::Outcome outcome = headless::Run([] {
        StartViewerState();
        std::strcpy(FileName, "FILE.TXT");
        ASSERT_EQ(OpenViewedFile(), 1);
        // The handle goes away behind the viewer's back, so its read fails.
        ViewerRegs.AX = 0x3E00;
        // DOS function 3Eh, in the high byte of AX, closes the handle given in BX. FileHandle
        // keeps its number, so the later read uses a closed handle and gets DOS error 6, invalid
        // handle.
        ViewerRegs.BX = FileHandle;
        ASSERT_EQ(ViewerDos(), 1);
        LoadFileImage();
    });
    ASSERT_EQ(outcome.how, headless::Outcome::Ended);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(headless::ConsoleOutput().find("TCRESTVW: DOS error 6 while reading FILE.TXT\r\n"), std::string::npos)
        << headless::ConsoleOutput();
}

}  // namespace
}  // namespace viewtest
