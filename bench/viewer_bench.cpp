// SPDX-License-Identifier: MIT
// The viewer's loading and drawing on the headless machine: reading a full
// 30,001-byte block and indexing its lines, indexing alone, and drawing a page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "library/screen/screen.h"
#include "library/services/services.h"
#include "library/window/window.h"
#include "platform/headless/headless.h"
#include "viewer/viewer.h"

namespace {

// A text file of exactly 30,001 bytes: lines of 20 to 76 characters with CR LF.
std::string BlockOfText() {
    std::string text;
    for (int n = 1; text.size() < ImageBytes; ++n) {
        char line[96];
        std::snprintf(line, sizeof line, "%05d %.*s\r\n", n, 14 + (n * 37) % 57,
                      "the quick brown fox jumps over the lazy dog and runs far away into the night");
        text += line;
    }
    text.resize(ImageBytes);
    return text;
}

// A machine with the file open and the view screen drawn, as the key loop finds it.
struct OpenViewer {
    std::unique_ptr<headless::TempDir> drive = std::make_unique<headless::TempDir>();
    OpenViewer() {
        drive->MakeFile("BLOCK.TXT", BlockOfText());
        headless::Setup setup;
        setup.driveRoot = drive->path();
        headless::Boot(setup);
        headless::Run([] {
            StartLibrary(1, 1);
            SetTitleStrings();
            PickColourSet();
            std::strcpy(FileName, "BLOCK.TXT");
            TextMode = 1;
            HexMode = 0;
            FixedForDisplay = 0;
            TopLine = 1;
            DrawViewScreen();
            OpenViewedFile();
            MeasureFileSize();
        });
    }
};

void Rewind() {
    ViewerRegs.AX = 0x4200;
    ViewerRegs.BX = FileHandle;
    ViewerRegs.CX = 0;
    ViewerRegs.DX = 0;
    ViewerDos();
}

void BM_LoadAndIndexFullBlock(benchmark::State& state) {
    OpenViewer viewer;
    for (auto _ : state) {
        Rewind();
        LoadFileImage();
        benchmark::DoNotOptimize(FileImage.LineCount);
    }
    if (FileImage.ByteCount != ImageBytes) state.SkipWithError("the block was not read whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes);
    state.counters["lines"] = FileImage.LineCount;
}
BENCHMARK(BM_LoadAndIndexFullBlock);

void BM_IndexTextLines(benchmark::State& state) {
    OpenViewer viewer;
    Rewind();
    LoadFileImage();
    for (auto _ : state) {
        IndexTextLines();
        benchmark::DoNotOptimize(FileImage.LineCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes);
}
BENCHMARK(BM_IndexTextLines);

void BM_IndexFixedForDisplay(benchmark::State& state) {
    OpenViewer viewer;
    Rewind();
    LoadFileImage();
    FixedForDisplay = 1;   // 77-byte lines from position 0
    for (auto _ : state) {
        IndexTextLines();
        benchmark::DoNotOptimize(FileImage.LineCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes);
}
BENCHMARK(BM_IndexFixedForDisplay);

void BM_DrawPage(benchmark::State& state) {
    OpenViewer viewer;
    Rewind();
    LoadFileImage();
    if (state.range(0) == 1) {
        HexMode = 1;
        TextMode = 0;
        CountHexLines();
    }
    for (auto _ : state) DrawPage(100);
    state.SetLabel(state.range(0) == 1 ? "hex" : "text");
}
BENCHMARK(BM_DrawPage)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
