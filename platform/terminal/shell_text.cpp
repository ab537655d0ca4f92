// SPDX-License-Identifier: MIT
#include "platform/terminal/shell_text.h"

#include "platform/terminal/glyphs.h"

namespace terminal {
namespace {

// The length of the whole UTF-8 character at the front of `text` whose code point
// is U+00A0 or above (no C1 control), or 0.
size_t PrintableUtf8Length(std::string_view text) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t len = b(0) >= 0xC2 && b(0) <= 0xDF ? 2 : b(0) >= 0xE0 && b(0) <= 0xEF ? 3 : b(0) >= 0xF0 && b(0) <= 0xF4 ? 4 : 0;
    if (len == 0 || text.size() < len) return 0;
    uint32_t cp = b(0) & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are no characters.
    static const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[len] || cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return len;
}

}  // namespace

std::string ConsoleCharForShell(uint8_t ch, bool utf8) {
    if (ch == 0x07) return "";    // the bell: no character of its own
    if (ch == 0x08) return "?";   // a Backspace would move the shell's cursor
    return utf8 ? GlyphUtf8(ch) : std::string(1, GlyphAscii(ch));
}

std::string TranscriptForShell(const std::string& transcript, bool utf8) {
    std::string text;
    bool lineHasText = false;
    for (char c : transcript) {
        auto ch = static_cast<uint8_t>(c);
        if (ch == 0x0D) continue;
        if (ch == 0x0A) {
            if (lineHasText) text += '\n';
            lineHasText = false;
            continue;
        }
        std::string shown = ConsoleCharForShell(ch, utf8);
        text += shown;
        lineHasText = lineHasText || !shown.empty();
    }
    if (lineHasText) text += '\n';
    return text;
}

std::string TextForShell(std::string_view text, bool utf8) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        size_t len = b >= 0x80 && utf8 ? PrintableUtf8Length(text.substr(i)) : 0;
        if (len > 0) {
            shown.append(text.substr(i, len));
            i += len;
            continue;
        }
        bool control = b < 0x20 || b == 0x7F || (b >= 0x80 && (utf8 || b <= 0x9F));
        shown += control ? '?' : static_cast<char>(b);
        ++i;
    }
    return shown;
}

}  // namespace terminal
