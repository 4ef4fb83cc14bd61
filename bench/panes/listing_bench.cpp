// Listing and sorting large folders. The "per_row" counter is the time per listed row; it
// should stay about flat from 1,000 to 50,000 rows (the list grows in fixed steps and sorts in
// O(n log n), so no part of a listing may cost more per row as the folder grows).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "panes/FileEntryList.h"
#include "panes/PcListing.h"
#include "tests/support/TempDir.h"

namespace kelvra {
namespace {

// Names in no particular order, mixed case, so the sort has real work to do.
std::vector<std::string> shuffledNames(std::int64_t count) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    std::mt19937 random(7);
    for (std::int64_t i = 0; i < count; ++i) {
        std::string name = (random() % 2 ? "Trace_" : "trace_") + std::to_string(random() % 100000);
        names.push_back(name + "_" + std::to_string(i) + ".s2p");
    }
    return names;
}

// One folder of `count` empty files per size, made once and kept for the whole run.
class FolderOfFiles {
  public:
    explicit FolderOfFiles(std::int64_t count) {
        for (const std::string& name : shuffledNames(count)) {
            std::ofstream(dir_.path() / name);
        }
        drives_.add(DriveMapping{'C', dir_.path().string(), DriveType::Fixed, "BENCH", true});
    }
    const DriveTable& drives() const { return drives_; }

  private:
    test::TempDir dir_;
    DriveTable drives_;
};

const FolderOfFiles& folderOf(std::int64_t count) {
    static std::map<std::int64_t, std::unique_ptr<FolderOfFiles>> folders;
    auto& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<FolderOfFiles>(count);
    }
    return *folder;
}

void setPerRow(benchmark::State& state, std::int64_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole PC listing of a folder: enumeration, rows, growth and sort.
void BM_ListPcFolder(benchmark::State& state) {
    const FolderOfFiles& folder = folderOf(state.range(0));
    FileEntryList list(true);
    bool stop = false;
    for (auto _ : state) {
        listPcFolder(list, folder.drives(), "C:\\", "", true, stop);
        benchmark::DoNotOptimize(list.rowCount());
    }
    if (list.rowCount() != state.range(0) + 1) {
        state.SkipWithError("the folder did not list whole");
    }
    setPerRow(state, list.rowCount());
}

// The enumeration alone, for comparison: what the platform's folder search costs per entry.
void BM_FolderSearch(benchmark::State& state) {
    const FolderOfFiles& folder = folderOf(state.range(0));
    std::int64_t entries = 0;
    for (auto _ : state) {
        FolderSearch search;
        FoundEntry entry;
        entries = 0;
        for (bool found = search.findFirst(folder.drives(), "C:\\*", entry); found;
             found = search.findNext(entry)) {
            ++entries;
        }
        benchmark::DoNotOptimize(entries);
    }
    setPerRow(state, entries);
}

// The list alone: writing the rows with growth, then the sort.
void BM_FillAndSortList(benchmark::State& state) {
    const std::vector<std::string> names = shuffledNames(state.range(0));
    FileEntryList list(true);
    for (auto _ : state) {
        list.resetList();
        list.appendText("C:\\data\\*", kRowCodePath);
        list.finishRow();
        for (const std::string& name : names) {
            list.appendText(name, kRowCodeFile);
            list.setFillRowSize(1234);
            list.finishRow();
        }
        list.sortEntries();
        benchmark::DoNotOptimize(list.rowCount());
    }
    setPerRow(state, list.rowCount());
}

BENCHMARK(BM_ListPcFolder)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderSearch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndSortList)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra

BENCHMARK_MAIN();
