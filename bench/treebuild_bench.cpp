// SPDX-License-Identifier: MIT
// The tree builder on a generated 1,400-directory drive: the whole program
// (walk, sort, file) on the headless machine, whose virtual clock makes the
// one-second pause cost nothing, against `find DIR -type d | sort` on the same tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "library/services/services.h"
#include "platform/headless/headless.h"
#include "treebuild/treebuild.h"

namespace {

// 40 top-level directories with 34 subdirectories each: 1,400 in all.
const headless::TempDir& Drive() {
    static headless::TempDir drive;   // removed at exit
    static bool made = false;
    if (!made) {
        char name[32];
        for (int top = 0; top < 40; ++top) {
            for (int sub = 0; sub < 34; ++sub) {
                std::snprintf(name, sizeof name, "DIR%02d/SUB%02d", top, sub);
                drive.MakeDir(name);
            }
        }
        made = true;
    }
    return drive;
}

void RunTreeBuilder() {
    headless::Setup setup;
    setup.driveRoot = Drive().path();
    setup.clockStepCs = 25;
    headless::Boot(setup);
    int code = headless::RunToEnd([] { TreeMain(); });
    if (code != 0 || EntryCount != 1400) std::abort();
}

void RunFindSort() {
    std::string command = "find '" + Drive().path() + "' -type d | sort";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) std::abort();
    char buffer[4096];
    size_t bytes = 0;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) bytes += n;
    benchmark::DoNotOptimize(bytes);
    pclose(pipe);
}

double Seconds(void (*run)()) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TreeBuilder(benchmark::State& state) {
    Drive();
    for (auto _ : state) RunTreeBuilder();
    state.counters["dirs"] = 1400;
}
BENCHMARK(BM_TreeBuilder)->Unit(benchmark::kMillisecond);

void BM_FindSort(benchmark::State& state) {
    Drive();
    for (auto _ : state) RunFindSort();
}
BENCHMARK(BM_FindSort)->Unit(benchmark::kMillisecond);

// Both in each iteration, so that the ratio comes from one run on one machine state.
void BM_TreeBuilderAgainstFindSort(benchmark::State& state) {
    Drive();
    double tree = 0, find = 0;
    for (auto _ : state) {
        tree += Seconds(RunTreeBuilder);
        find += Seconds(RunFindSort);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["tree_ms"] = tree / n * 1e3;
    state.counters["find_sort_ms"] = find / n * 1e3;
    state.counters["ratio"] = tree / find;
}
BENCHMARK(BM_TreeBuilderAgainstFindSort)->Unit(benchmark::kMillisecond);

// The bubble sort at its worst: 1,400 paths stored in descending order.
void BM_SortReversedTable(benchmark::State& state) {
    headless::Boot();
    headless::Run([] { StartLibrary(1, 1); });
    char path[32];
    for (auto _ : state) {
        PoolUsed = 0;
        EntryCount = 0;
        for (int n = 1399; n >= 0; --n) {
            std::snprintf(path, sizeof path, "C:\\DIR%02d\\SUB%02d", n / 34, n % 34);
            EntryCount += 1;
            StorePath(path, EntryCount);
        }
        SortTree();
        benchmark::DoNotOptimize(SortOrder[1]);
    }
}
BENCHMARK(BM_SortReversedTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
