// DISKRD of a 64 MiB file through the program's link, over the simulated GPIB bus (the
// simulated driver library against vnasim's bus endpoint) and over the raw socket (against
// vnasim's socket server), both serving the same drive folder. Each iteration reads the file
// both ways, one after the other in alternating order, so that both see the same machine load;
// the counters give both throughputs over all iterations and the ratio of the GPIB time to the
// socket time.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BusProtocol.h"
#include "GpibBusServer.h"
#include "Simulator.h"
#include "TempFolder.h"
#include "link/FileBlockRead.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"

namespace {

using namespace kelvra;

constexpr std::size_t kFileBytes = std::size_t{64} << 20;
constexpr std::uint16_t kGpibAddress = 6;

void writeContent(const std::filesystem::path& file) {
    std::vector<char> bytes(kFileBytes);
    std::uint32_t seed = 99;
    for (char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One DISKRD through the link as the transfer engine does it; returns the seconds from the
// command to the end of the block (opening and closing the link are not counted: the socket's
// close pauses on purpose).
double fetch(InstrumentLink& link) {
    link.timeoutMs = 60000;
    if (openLink(link) != LinkDone) {
        throw std::runtime_error("open failed: " + link.statusText);
    }
    const auto start = std::chrono::steady_clock::now();
    if (writeCommand(link, kGpibAddress, "*CLS; DISKRD 'C:\\BIG.BIN'") != LinkDone) {
        throw std::runtime_error("command failed");
    }
    BlockInfo info;
    std::uint64_t delivered = 0;
    std::uint64_t checksum = 0;
    const BlockSink sink = [&checksum](std::span<const char> piece) {
        checksum += static_cast<unsigned char>(piece.back());
        return true;
    };
    const LinkStatus status = readFileBlock(link, kGpibAddress, sink, info, delivered);
    const auto end = std::chrono::steady_clock::now();
    closeLink(link);
    if (status != LinkDone || delivered != kFileBytes) {
        throw std::runtime_error("read " + std::to_string(delivered) + " bytes");
    }
    benchmark::DoNotOptimize(checksum);
    return std::chrono::duration<double>(end - start).count();
}

void BM_DiskrdGpibAgainstSocket(benchmark::State& state) {
    sim::TempFolder folder;
    if (!folder.create("gpib-bench-")) {
        state.SkipWithError("no temporary folder");
        return;
    }
    writeContent(folder.path() / "BIG.BIN");
    sim::SimConfig config;
    config.drives.push_back(sim::DriveSpec{'C', folder.path(), "Hard Drive"});
    config.gpibAddress = kGpibAddress;
    config.gpibSocket = (folder.path() / "bus.sock").string();
    sim::Simulator socketServer(config);
    sim::GpibBusServer gpibServer(config);
    std::string error;
    if (!socketServer.start(error) || !gpibServer.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ::setenv(sim::gpibbus::kSocketVariable, gpibServer.socketPath().c_str(), 1);

    InstrumentLink socketLink;
    socketLink.interfaceKind = KindTcpip;
    socketLink.tcpPort = socketServer.port();
    InstrumentLink gpibLink;
    gpibLink.interfaceKind = KindGpib;
    gpibLink.gpib.useLibrary(KELVRA_SIMULATED_GPIB_DRIVER);

    double socketSeconds = 0;
    double gpibSeconds = 0;
    bool socketFirst = true;
    for (auto _ : state) {
        double s = 0;
        double g = 0;
        if (socketFirst) {
            s = fetch(socketLink);
            g = fetch(gpibLink);
        } else {
            g = fetch(gpibLink);
            s = fetch(socketLink);
        }
        socketFirst = !socketFirst;
        socketSeconds += s;
        gpibSeconds += g;
        state.SetIterationTime(s + g);
    }
    destroyLink(socketLink);
    destroyLink(gpibLink);
    const double mebibytes =
        static_cast<double>(kFileBytes) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["socket_MiBps"] = mebibytes / socketSeconds;
    state.counters["gpib_MiBps"] = mebibytes / gpibSeconds;
    state.counters["gpib_to_socket_time"] = gpibSeconds / socketSeconds;
}

BENCHMARK(BM_DiskrdGpibAgainstSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
