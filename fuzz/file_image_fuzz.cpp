// SPDX-License-Identifier: MIT
// The viewer's loader and indexer on any file content, then a few keys of the
// key loop. Properties: the block holds the file's first 30,001 bytes; text lines
// start at 0 and after each CR LF, in order, never past the block; without the NUL
// fix there is one line per CR LF (4,999 at most); hex lines are the 16-byte rows
// of the block; the top line stays within the lines.
#include <algorithm>

#include "fuzz/viewer_run.h"
#include "library/window/window.h"

namespace {

const fuzz::Key LoopKeys[] = {fuzz::keys::PgDn,  fuzz::keys::PgUp, fuzz::keys::Up,    fuzz::keys::Down,
                              fuzz::keys::Home,  fuzz::keys::End,  fuzz::keys::AltH,  fuzz::keys::AltT,
                              fuzz::keys::Enter, fuzz::keys::F1,   fuzz::keys::AltA,  fuzz::keys::Esc,
                              headless::Char('n')};

// The content: the input's bytes, or repeated up to a length it names (to reach the
// block's size and the line table's end with short inputs).
std::string Content(fuzz::Input& in, uint8_t flags) {
    size_t length = in.Word() % 40000;
    std::string unit = in.Text(512, 0xFF);
    if ((flags & 1) == 0 || unit.empty()) return unit;
    std::string content;
    content.reserve(length);
    while (content.size() < length) content.append(unit, 0, std::min(unit.size(), length - content.size()));
    return content;
}

void CheckTextLines(const std::string& content) {
    const FileImageRecord& image = FileImage;
    const uint16_t lines = image.LineCount;
    fuzz::Require(lines <= MaxTextLines, "more text lines than the table holds");
    for (uint16_t k = 1; k <= lines; ++k) {
        uint16_t start = image.LineStart[k];
        uint16_t next = image.LineStart[k + 1];
        if (start >= next) fuzz::Fail("line starts out of order at " + std::to_string(k));
        const bool afterCrLf = start >= 2 && image.Bytes[start - 2] == 0x0D && image.Bytes[start - 1] == 0x0A;
        if (FixedForDisplay == 0 && k > 1 && !afterCrLf)
            fuzz::Fail("text line " + std::to_string(k) + " does not follow CR LF");
    }
    if (lines >= 1) fuzz::Require(image.LineStart[1] == 0, "the first line does not start the block");
    fuzz::Require(image.LineStart[lines + 1] <= image.ByteCount, "the end entry lies past the block");
    if (FixedForDisplay != 0 || content.find('\0') < image.ByteCount) return;
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < image.ByteCount; ++i) pairs += content[i] == '\r' && content[i + 1] == '\n';
    fuzz::Require(lines == std::min<size_t>(pairs, MaxTextLines), "the text lines are not the CR LF count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t flags = in.Byte();
    const std::string content = Content(in, flags);
    fuzz::PutFile("FILE.TXT", content);
    // Enter first, for the NUL dialog or the too-big message if either comes.
    std::vector<fuzz::Key> script = {fuzz::keys::Enter};
    for (const fuzz::Key& key : fuzz::KeysFrom(in, LoopKeys, 10)) script.push_back(key);
    headless::Outcome outcome = fuzz::RunViewerOn({"FILE.TXT"}, script);
    if (outcome.how == headless::Outcome::Ended) return 0;   // Esc then Y, or a key that ended it

    const FileImageRecord& image = FileImage;
    fuzz::Require(image.ByteCount == std::min<size_t>(content.size(), ImageBytes), "the block's size");
    // The block is the file's start; only the NUL fix may have made NULs blanks.
    fuzz::Require(std::equal(content.begin(), content.begin() + image.ByteCount, image.Bytes,
                             [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b || (!c && b == 0x20); }),
                  "the block differs from the file's start");
    if (HexMode == 1) {
        fuzz::Require(image.LineCount == (image.ByteCount + 15) / 16, "the hex lines are not the block's rows");
    } else {
        CheckTextLines(content);
    }
    if (WindowCount == 1) {   // back in the key loop
        uint16_t most = image.LineCount == 0 ? 1 : image.LineCount;
        fuzz::Require(TopLine >= 1 && TopLine <= most, "the top line lies outside the file");
    }
    return 0;
}
