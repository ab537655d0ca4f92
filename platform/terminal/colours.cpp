// SPDX-License-Identifier: MIT
#include "platform/terminal/colours.h"

#include "platform/terminal/sequences.h"

namespace terminal {
namespace {

// Turns a PC attribute byte into a CellStyle for the terminal's colour depth, and styles into SGR
// sequences. StyleOf takes its colours from the ANSI order, from a table of nearest palette
// entries worked out at compile time, or straight from the PC palette. AppendStyleChange writes
// only what differs between two styles, and falls back to AppendStyle, which resets first, when
// something must go off. Both get their parameters from AppendParams.
constexpr uint32_t PcPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// Bits 0 and 2 trade places: PC 4 (red, 100b) becomes ANSI 1 (001b).
constexpr int PcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The square of the distance is enough, as results are only compared; the largest, 3 * 255 * 255,
// fits an int.
constexpr int Distance(uint32_t a, uint32_t b) {
    int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Colour parameters: 0-7 normal ANSI, 8-15 bright ANSI (90-97 / 100-107),
// 16-255 palette entries, 256 = 24-bit (rgb field).
constexpr int16_t TrueColourParam = 256;

// Red, green and blue of an entry 16-255 of the 256-colour palette.
constexpr uint32_t Palette256(int index) {
    if (index >= 232) {
        auto level = static_cast<uint32_t>(8 + 10 * (index - 232));
        return level << 16 | level << 8 | level;
    }
    // The index must be at least 16, or the cube lookups go negative. Entry 208 gives i = 192: red
    // level 5, green 32 % 6 = 2, blue 0, so 0xFF8700.
    int i = index - 16;
    auto r = static_cast<uint32_t>(CubeLevels[i / 36]);
    auto g = static_cast<uint32_t>(CubeLevels[(i / 6) % 6]);
    auto b = static_cast<uint32_t>(CubeLevels[i % 6]);
    return r << 16 | g << 8 | b;
}

// The palette entries 16-255 nearest to the 16 PC colours, found when the program is compiled.
struct NearestTable {
    int entry[16] = {};
    constexpr NearestTable() {
        for (int c = 0; c < 16; ++c) {
            int best = 16;
            // Strictly nearer, so the lowest index wins a tie. PC colour 8 (0x555555) ends at 240,
            // the grey 0x585858, not at the cube's 0x5F5F5F.
            for (int index = 17; index < 256; ++index)
                if (Distance(Palette256(index), PcPalette[c]) < Distance(Palette256(best), PcPalette[c])) best = index;
            entry[c] = best;
        }
    }
};
constexpr NearestTable NearestEntries{};

void AppendColour(std::string& out, bool background, int16_t colour, uint32_t rgb) {
    // Every parameter brings its own leading ';', which the callers count on.
    out += ';';
    if (colour == TrueColourParam) {
        out += background ? "48;2;" : "38;2;";
        seq::AppendDecimal(out, static_cast<int>((rgb >> 16) & 0xFF));
        out += ';';
        seq::AppendDecimal(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        seq::AppendDecimal(out, static_cast<int>(rgb & 0xFF));
    } else if (colour >= 16) {
        out += background ? "48;5;" : "38;5;";
        seq::AppendDecimal(out, colour);
    } else if (colour >= 8) {
        seq::AppendDecimal(out, (background ? 100 : 90) + colour - 8);
    } else if (colour >= 0) {
        seq::AppendDecimal(out, (background ? 40 : 30) + colour);
    } else {
        out += background ? "49" : "39";
    }
}

// Can only switch attributes on, so a caller must reset first if one has to go off. `invisible`
// adds nothing here.
void AppendParams(std::string& out, const CellStyle& from, const CellStyle& to) {
    if (to.bold && !from.bold) out += ";1";
    if (to.underline && !from.underline) out += ";4";
    if (to.blink && !from.blink) out += ";5";
    if (to.reverse && !from.reverse) out += ";7";
    // At TrueColour the parameter stays 256 for every colour, so only the RGB value shows a
    // change.
    if (to.fg != from.fg || to.fgRgb != from.fgRgb) AppendColour(out, false, to.fg, to.fgRgb);
    if (to.bg != from.bg || to.bgRgb != from.bgRgb) AppendColour(out, true, to.bg, to.bgRgb);
}

}  // namespace

uint32_t PcColourRgb(int pcColour) { return PcPalette[pcColour & 15]; }

int AnsiOfPc(int pcColour) { return PcToAnsi[pcColour & 7]; }

uint32_t Rgb256(int index) { return Palette256(index); }

int Nearest256(int pcColour) { return NearestEntries.entry[pcColour & 15]; }

CellStyle StyleOf(uint8_t attr, ColourDepth depth) {
    CellStyle style;
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    style.blink = (attr & 0x80) != 0;
    switch (depth) {
    case ColourDepth::Monochrome:
        // The monochrome adapter knows only these looks, in the terminal's own colours.
        if ((fg & 7) == 0 && bg == 0) {
            // Starts afresh to drop the blink set above: attributes 00h, 08h and 80h all give the
            // same style.
            style = CellStyle{};
            style.invisible = true;
        } else if ((fg & 7) == 0 && bg == 7) {
            style.reverse = true;
        } else {
            style.bold = (fg & 8) != 0;
            style.underline = (fg & 7) == 1;
        }
        break;
    case ColourDepth::Colours8:
        style.fg = static_cast<int16_t>(AnsiOfPc(fg));
        style.bold = (fg & 8) != 0;
        style.bg = static_cast<int16_t>(AnsiOfPc(bg));
        break;
    case ColourDepth::Colours16:
        // The intensity bit moves the foreground into the bright range: PC 12 becomes 1 + 8 = 9,
        // sent as 91.
        style.fg = static_cast<int16_t>(AnsiOfPc(fg) + (fg & 8));
        style.bg = static_cast<int16_t>(AnsiOfPc(bg));
        break;
    case ColourDepth::Colours256:
        style.fg = static_cast<int16_t>(Nearest256(fg));
        style.bg = static_cast<int16_t>(Nearest256(bg));
        break;
    case ColourDepth::TrueColour:
        style.fg = style.bg = TrueColourParam;
        style.fgRgb = PcColourRgb(fg);
        style.bgRgb = PcColourRgb(bg);
        break;
    }
    return style;
}

void AppendStyleChange(std::string& out, const CellStyle& from, const CellStyle& to, ColourDepth depth) {
    if (from == to) return;
    // A colour going back to the terminal's default counts as turning off too.
    bool turnsOff = (from.bold && !to.bold) || (from.underline && !to.underline) || (from.blink && !to.blink) ||
                    (from.reverse && !to.reverse) || (from.fg >= 0 && to.fg < 0) || (from.bg >= 0 && to.bg < 0);
    if (turnsOff) {
        AppendStyle(out, to, depth);
        return;
    }
    size_t start = out.size();
    out += seq::Csi;
    AppendParams(out, from, to);
    // Just the two characters of the CSI were added, as when only `invisible` differs. They are
    // taken back, since a CSI closed without parameters means a full reset.
    if (out.size() == start + 2) {  // only what does not show changed
        out.resize(start);
        return;
    }
    out.erase(start + 2, 1);  // the first parameter's ';'
    out += seq::SelectGraphicRendition;
}

void AppendStyle(std::string& out, const CellStyle& style, ColourDepth /*depth*/) {
    // SGR: 0 (every attribute off) and then those the style has.
    out += seq::Csi;
    // No ';' is needed after the 0, as AppendParams puts one before each parameter.
    out += '0';
    AppendParams(out, CellStyle{}, style);
    out += seq::SelectGraphicRendition;
}

}  // namespace terminal
