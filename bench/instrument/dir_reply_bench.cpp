// Parsing speed of a directory reply of 1,000,000 bytes, in both field layouts.
#include <benchmark/benchmark.h>

#include <string>

#include "instrument/DirReply.h"
#include "panes/FileEntryList.h"

namespace {

// Builds the short-name reply: the leading field 9999, then one entry per file whose name is
// padded with spaces to eight characters and followed by fixed size, date and time fields, then
// the closing free-space field. Appending stops once the reply reaches 1,000,000 − 64 bytes, so
// the last entry ends it just past that mark.
std::string shortReply() {
    std::string reply = "9999";
    for (int i = 0; reply.size() < 1'000'000 - 64; ++i) {
        std::string base = "F" + std::to_string(i);
        base.resize(8, ' ');
        reply += "," + base + " S2P      48213 01-05-24  12:00";
    }
    return reply + ",0 bytes free";
}

// Each long-layout entry is a 39-character field with the date at its start and the size 48213
// written into columns 33 to 37, followed by a free-form name that contains spaces.
std::string longReply() {
    std::string reply = "9999";
    for (int i = 0; reply.size() < 1'000'000 - 128; ++i) {
        std::string field = "2024-01-05 12:00";
        field.resize(39, ' ');
        field.replace(33, 5, "48213");
        reply += "," + field + "Trace of filter " + std::to_string(i) + ".s2p";
    }
    return reply + ",0 bytes free";
}

// A fresh list per iteration makes every parse start from an empty list; stop stays false, so no
// parse is cut short.
void parse(benchmark::State& state, const std::string& reply, kelvra::InstrumentFamily family) {
    const bool stop = false;
    for (auto _ : state) {
        kelvra::FileEntryList list(false);
        kelvra::parseDirReply(list, reply, family, stop);
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.size()));
}

void BM_ShortNames(benchmark::State& state) {
    // Static, so the reply is built once on the first call and never inside the timed loop.
    static const std::string reply = shortReply();
    parse(state, reply, 1);
}

void BM_LongNames(benchmark::State& state) {
    static const std::string reply = longReply();
    parse(state, reply, 3);
}

}  // namespace

BENCHMARK(BM_ShortNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNames)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
