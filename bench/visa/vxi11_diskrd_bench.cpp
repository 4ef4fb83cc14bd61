// DISKRD of a 256 MiB file through the program's link, over VXI-11 (the built-in VISA library
// against vnasim's VXI-11 server) and over the raw socket (against vnasim's socket server),
// both serving the same drive folder. Each iteration reads the file both ways, one after the
// other in alternating order, so that both see the same machine load; the counters give both
// throughputs over all iterations and the VXI-11 share of the socket figure (the target is at
// least 50%).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BuiltinVisa.h"
#include "Simulator.h"
#include "TempFolder.h"
#include "Vxi11Server.h"
#include "link/FileBlockRead.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "link/VisaTransport.h"

namespace {

using namespace kelvra;

constexpr std::size_t kFileBytes = std::size_t{256} << 20;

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
    if (writeCommand(link, 0, "*CLS; DISKRD 'C:\\BIG.BIN'") != LinkDone) {
        throw std::runtime_error("command failed");
    }
    BlockInfo info;
    std::uint64_t delivered = 0;
    std::uint64_t checksum = 0;
    const BlockSink sink = [&checksum](std::span<const char> piece) {
        checksum += static_cast<unsigned char>(piece.back());
        return true;
    };
    const LinkStatus status = readFileBlock(link, 0, sink, info, delivered);
    const auto end = std::chrono::steady_clock::now();
    closeLink(link);
    if (status != LinkDone || delivered != kFileBytes) {
        throw std::runtime_error("read " + std::to_string(delivered) + " bytes");
    }
    benchmark::DoNotOptimize(checksum);
    return std::chrono::duration<double>(end - start).count();
}

void BM_DiskrdVxi11AgainstSocket(benchmark::State& state) {
    sim::TempFolder folder;
    if (!folder.create("visa-bench-")) {
        state.SkipWithError("no temporary folder");
        return;
    }
    writeContent(folder.path() / "BIG.BIN");
    sim::SimConfig config;
    config.drives.push_back(sim::DriveSpec{'C', folder.path(), "Hard Drive"});
    sim::Simulator socketServer(config);
    sim::vxi11::Vxi11Server vxi11Server(config, sim::vxi11::Vxi11Options{0, 1024 * 1024});
    std::string error;
    if (!socketServer.start(error) || !vxi11Server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    visa::BuiltinVisa library(
        visa::BuiltinVisa::Options{"/sys", "/dev", vxi11Server.portmapperPort()});

    InstrumentLink socketLink;
    socketLink.interfaceKind = KindTcpip;
    socketLink.tcpPort = socketServer.port();
    InstrumentLink vxi11Link;
    vxi11Link.interfaceKind = KindVxi11;
    vxi11Link.ipAddress = "127.0.0.1";
    attachVisa(vxi11Link, &library);

    double socketSeconds = 0;
    double vxi11Seconds = 0;
    bool socketFirst = true;
    for (auto _ : state) {
        double total = 0;
        if (socketFirst) {
            const double s = fetch(socketLink);
            const double v = fetch(vxi11Link);
            socketSeconds += s;
            vxi11Seconds += v;
            total = s + v;
        } else {
            const double v = fetch(vxi11Link);
            const double s = fetch(socketLink);
            socketSeconds += s;
            vxi11Seconds += v;
            total = s + v;
        }
        socketFirst = !socketFirst;
        state.SetIterationTime(total);
    }
    destroyLink(socketLink);
    destroyLink(vxi11Link);
    const double mebibytes =
        static_cast<double>(kFileBytes) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["socket_MiBps"] = mebibytes / socketSeconds;
    state.counters["vxi11_MiBps"] = mebibytes / vxi11Seconds;
    state.counters["vxi11_share"] = socketSeconds / vxi11Seconds;
}

BENCHMARK(BM_DiskrdVxi11AgainstSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
