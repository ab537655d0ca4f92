// SPDX-License-Identifier: MIT
// The help pages with their paging and captions, and the about box.
#include "tests/viewer/viewer_fixture.h"

namespace viewtest {
namespace {

using headless::Char;

// Opens the help pages and the about box by scripted keys and checks them in two ways: cell by
// cell while they are open, and by comparing the whole display with an earlier copy once they are
// closed. WindowCount tells how many windows are stacked, the page window counting as one.
// Before() boots and runs the viewer itself, so it has to be called ahead of the run under test
// and its result kept. Outside the monochrome test the scripts begin with PgDn, so that a return
// to the wrong page position would be noticed.
class Screens : public ViewerTest {
protected:
    // 80 * 25 cells of two bytes are 4000 bytes, attributes included. The length is given because
    // a zero byte would otherwise end the string.
    std::string DisplayCopy() { return std::string(reinterpret_cast<const char*>(headless::Display()), 4000); }

    // The screen with the page at line 16, before any window.
    std::string Before() {
        // EXPECT is needed here: the ASSERT macros return without a value, which a method
        // returning a string cannot do.
        EXPECT_EQ(View(NumberedLines(40), {keys::PgDn}).how, headless::Outcome::Starved);
        return DisplayCopy();
    }
};

// A help window's frame row with its caption: the marks B5h and C6h around it.
std::string CaptionRow(char left, char right, int width, int captionCol, const std::string& caption) {
    std::string row = std::string(1, left) + std::string(static_cast<size_t>(width - 2), '\xCD') + right;
    // The caption column counts from 1 at the left corner. For column 22 the caption starts at
    // index 21 and the opening mark is at index 20.
    row[static_cast<size_t>(captionCol - 2)] = '\xB5';
    row.replace(static_cast<size_t>(captionCol - 1), caption.size(), caption);
    // The caption replaces as many cells as it has, so the row keeps its width. With 26 characters
    // from index 21 the closing mark falls on index 47, which is screen column 53 for a window
    // starting at column 6.
    row[static_cast<size_t>(captionCol - 1) + caption.size()] = '\xC6';
    return row;
}

TEST_F(Screens, HelpPageOne) {
    ASSERT_EQ(View(NumberedLines(40), {keys::PgDn, keys::F1}).how, headless::Outcome::Starved);
    // Window rows 4-21, columns 6-74: caption at 27-52 and 22-56 (window columns 22 and 17).
    EXPECT_EQ(headless::RowText(4, 6, 74), CaptionRow('\xC9', '\xBB', 69, 22, " VIEW FILES - Page 1 of 2 "));
    EXPECT_EQ(headless::RowText(21, 6, 74),
              CaptionRow('\xC8', '\xBC', 69, 17, " <<< press any key to continue >>> "));
    EXPECT_EQ(headless::RowText(5, 6, 74),
              FramedRow(69, 2, "TALLOWCREST allows you to view the first 30,000 characters of    "));
    EXPECT_EQ(headless::RowText(10, 6, 74), FramedRow(69, 2, ""));
    EXPECT_EQ(headless::RowText(11, 6, 74),
              FramedRow(69, 2, "Text mode will display the file contents in a line-by-line format"));
    EXPECT_EQ(headless::RowText(20, 6, 74),
              FramedRow(69, 2, "and ASCII (character) on the right side of the screen.           "));
    EXPECT_EQ(headless::CellAttr(4, 26), 0x1F);   // the mark
    EXPECT_EQ(headless::CellAttr(4, 27), 0x70);   // the caption
    EXPECT_EQ(headless::CellAttr(4, 52), 0x70);
    EXPECT_EQ(headless::CellAttr(4, 53), 0x1F);
    EXPECT_EQ(headless::CellAttr(21, 22), 0x70);
    EXPECT_EQ(headless::CellAttr(21, 56), 0x70);
    EXPECT_EQ(headless::CellAttr(21, 57), 0x1F);
    // A cell inside the window has the same attribute as the frame.
    EXPECT_EQ(headless::CellAttr(12, 40), 0x1F);
    EXPECT_EQ(headless::CellAttr(22, 7), 0x07);   // the shadow
    EXPECT_EQ(headless::CellAttr(12, 75), 0x07);
}

TEST_F(Screens, HelpPageTwoOverPageOne) {
    ASSERT_EQ(View(NumberedLines(40), {keys::PgDn, keys::F1, Char('x')}).how, headless::Outcome::Starved);
    // The second page lies two rows lower and three columns further right than the first, in rows
    // 6-23 and columns 9-77, so the top of page 1 stays in sight.
    EXPECT_EQ(headless::RowText(6, 9, 77), CaptionRow('\xC9', '\xBB', 69, 22, " VIEW FILES - Page 2 of 2 "));
    EXPECT_EQ(headless::RowText(23, 9, 77),
              CaptionRow('\xC8', '\xBC', 69, 17, " <<< press any key to continue >>> "));
    EXPECT_EQ(headless::RowText(6, 30, 55), " VIEW FILES - Page 2 of 2 ");
    EXPECT_EQ(headless::RowText(23, 25, 59), " <<< press any key to continue >>> ");
    EXPECT_EQ(headless::RowText(7, 9, 77),
              FramedRow(69, 2, "The hex mode display is normally used for looking at files       "));
    EXPECT_EQ(headless::RowText(22, 9, 77),
              FramedRow(69, 2, "since one hex line is only 16 bytes and text can be 80 bytes.    "));
    EXPECT_EQ(headless::RowText(4, 27, 52), " VIEW FILES - Page 1 of 2 ");   // page 1 beneath
    // The page window and both help pages are open, since page 2 is laid over page 1 and does not
    // replace it.
    EXPECT_EQ(WindowCount, 3);
}

TEST_F(Screens, HelpPaging) {
    const std::string before = Before();
    struct Case {
        std::vector<Key> keys;
        int windows;   // page window plus open help pages
        const char* what;
    };
    // In the last case PgDn opens page 2, Esc turns back, Down opens page 2 again and F1 leaves.
    // If the viewer's main loop also got PgDn or Down, the top line would move away from 16.
    const Case cases[] = {
        {{keys::F1, keys::Esc}, 1, "Esc on page 1 leaves"},
        {{keys::F1, keys::Enter, keys::Enter}, 1, "any key on page 2 leaves"},
        {{keys::F1, keys::Enter, keys::Esc}, 2, "Esc on page 2 turns back to page 1"},
        {{keys::F1, keys::Enter, keys::Esc, keys::Esc}, 1, "F1, key, Esc, Esc"},
        {{keys::F1, keys::PgDn, keys::Esc, keys::Down, keys::F1}, 1, "keys on the pages are not the loop's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Key> script = {keys::PgDn};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        ASSERT_EQ(View(NumberedLines(40), script).how, headless::Outcome::Starved);
        EXPECT_EQ(WindowCount, c.windows);
        EXPECT_EQ(TopLine, 16);
        if (c.windows == 1) {
            // Equal display bytes show that text, attributes and the cells under the shadows have
            // all been put back.
            EXPECT_EQ(DisplayCopy(), before);
        } else {
            EXPECT_EQ(headless::RowText(4, 27, 52), " VIEW FILES - Page 1 of 2 ");
            // Page 1 ends at row 21 and its shadow at row 22, so row 23 was covered by page 2
            // alone and must show the key help again.
            EXPECT_EQ(headless::RowText(23).substr(0, 13), "  ESC to exit");   // page 2 gone
        }
    }
}

TEST_F(Screens, AboutBox) {
    const std::string before = Before();
    ASSERT_EQ(View(NumberedLines(40), {keys::PgDn, keys::AltA}).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::RowText(9, 15, 60), "\xC9" + std::string(44, '\xCD') + "\xBB");
    EXPECT_EQ(headless::RowText(10, 15, 60), FramedRow(46, 2, "TALLOWCREST - VIEW FILE Function"));
    // The version is spelled out here and in the title row of page_test.cpp, so a new version text
    // has to be entered in both places.
    EXPECT_EQ(headless::RowText(11, 15, 60), FramedRow(46, 2, "Version 1.0         July 1989"));
    EXPECT_EQ(headless::RowText(12, 15, 60), FramedRow(46, 2, ""));
    EXPECT_EQ(headless::RowText(14, 15, 60), FramedRow(46, 2, "Castellux   "));
    EXPECT_EQ(headless::RowText(16, 15, 60), FramedRow(46, 2, "Press any key to continue..."));
    EXPECT_EQ(headless::RowText(17, 15, 60), "\xC8" + std::string(44, '\xCD') + "\xBC");
    EXPECT_EQ(headless::CellAttr(14, 17), 0x2F);
    EXPECT_EQ(headless::CellAttr(10, 40), 0x2F);
    EXPECT_EQ(headless::CellAttr(18, 16), 0x07);   // shadow

    ASSERT_EQ(View(NumberedLines(40), {keys::PgDn, keys::AltA, keys::Esc}).how, headless::Outcome::Starved);
    // Esc closes the about box like any other key and must not go on to open the exit prompt.
    EXPECT_EQ(DisplayCopy(), before);
    EXPECT_EQ(WindowCount, 1);
}

TEST_F(Screens, MonochromeHelpAndAbout) {
    // The argument list is repeated only because the video mode comes after it in the parameters.
    ASSERT_EQ(View(NumberedLines(40), {keys::F1}, {"FILE.TXT"}, 7).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::CellAttr(12, 40), 0x70);
    // Frame mark and caption share one attribute in monochrome, unlike the colour run, where they
    // differ.
    EXPECT_EQ(headless::CellAttr(4, 26), 0x70);
    EXPECT_EQ(headless::CellAttr(4, 27), 0x70);
    ASSERT_EQ(View(NumberedLines(40), {keys::AltA}, {"FILE.TXT"}, 7).how, headless::Outcome::Starved);
    EXPECT_EQ(headless::CellAttr(10, 40), 0x70);
    EXPECT_EQ(headless::CellAttr(5, 2), 0x0F);   // the page
}

}  // namespace
}  // namespace viewtest
