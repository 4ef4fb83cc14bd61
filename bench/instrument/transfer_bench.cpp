// Whole-file transfer speed over loopback against the raw loopback throughput of the same
// bytes in the same run, and the cost per file of many small files beyond the prescribed pauses.
//
//   transfer_bench [MiB]      (default 256)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "instrument/TransferEngine.h"
#include "link/LinkLifecycle.h"
#include "link/SocketTransport.h"
#include "panes/FileEntryList.h"
#include "platform/TcpSocket.h"
#include "shell/ProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempDir.h"

using namespace kelvra;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds elapsed on the steady clock since the given time point.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Plain sockets, one thread sending and one receiving the same number of bytes.
double rawLoopbackMiBps(std::size_t bytes) {
    // Port 0 lets the system pick a free loopback port, which is read back for the client; the
    // accept waits up to 5000 ms for that client.
    TcpListener listener;
    listener.listen("127.0.0.1", 0);
    TcpSocket client;
    client.create();
    client.connectTo("127.0.0.1", listener.port());
    TcpSocket server = listener.accept(5000);
    std::thread sender([&server, bytes] {
        std::vector<std::uint8_t> chunk(1 << 20, 0x5A);
        std::size_t sent = 0;
        while (sent < bytes) {
            server.poll(PollEvent::Writable, 1000);
            const IoStatus s = server.send(
                std::span<const std::uint8_t>(chunk).first(std::min(chunk.size(), bytes - sent)));
            if (s.result == IoResult::Error) {
                return;
            }
            sent += s.count;
        }
    });
    std::vector<std::uint8_t> buffer(1 << 20);
    const auto start = Clock::now();
    std::size_t received = 0;
    while (received < bytes) {
        client.poll(PollEvent::Readable, 1000);
        const IoStatus s = client.receive(buffer);
        // A closed or failed connection ends the loop early, so the rate below is computed from
        // the bytes that actually arrived.
        if (s.result == IoResult::Closed || s.result == IoResult::Error) {
            break;
        }
        received += s.count;
    }
    const double elapsed = seconds(start);
    sender.join();
    // MiB per second from the received count, e.g. 256 MiB in 0.5 s gives 512.
    return static_cast<double>(received) / (1024.0 * 1024.0) / elapsed;
}

// Members are built in declaration order, so both temporary folders exist before state takes its
// drive table from pc and the simulator takes its config from vna; ui is built from state's
// dialogs, so it must stay declared after state.
struct Bench {
    test::TempDir pc;
    test::TempDir vna;
    ProgramState state;
    test::ScriptedUserInterface ui;
    sim::Simulator simulator;

    Bench() : state(drives(pc.path())), ui(state.dialogs), simulator(config(vna.path())) {
        std::string error;
        // Without a running simulator no transfer can be measured, so the program ends here.
        if (!simulator.start(error)) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            std::exit(1);
        }
        state.link.interfaceKind = KindTcpip;
        state.link.tcpPort = simulator.port();
        // The identification flags are set directly, so transfers start without asking the
        // instrument who it is.
        attachLink(state.link, nullptr, &ui, &state.stopRequested);
        state.instrumentIdentified = true;
        state.vnaTitleSet = true;
        state.instrumentFamily = 3;
    }

    static DriveTable drives(const std::filesystem::path& root) {
        DriveTable table;
        table.add(DriveMapping{'C', root.string(), DriveType::Fixed, "PC", true});
        return table;
    }
    static sim::SimConfig config(const std::filesystem::path& root) {
        sim::SimConfig c;
        // Port 0 lets the simulator choose a free port, which the constructor reads back through
        // port().
        c.port = 0;
        c.model = "KT7357A";
        c.drives.push_back(sim::DriveSpec{'C', root, "Hard Drive"});
        return c;
    }

    std::uint32_t copy(TransferKind kind, const std::vector<std::string>& names) {
        FileEntryList rows(false);
        for (const std::string& name : names) {
            rows.appendText(name, kRowCodeFile);
            rows.finishRow();
        }
        return transferTree(state, ui, rows, kind, "C:\\", "C:\\", true);
    }
};

// Writes size bytes as 1 MiB chunks of one repeating pattern, trimming the last write, so 1024
// bytes is a single write of 1024.
void writeFile(const std::filesystem::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<char>(i * 7);
    }
    for (std::size_t done = 0; done < size; done += chunk.size()) {
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The size comes from the first argument, defaulting to 256 MiB; strtoul gives 0 for text that
    // is not a number.
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t bytes = mib * 1024 * 1024;

    // The raw figure is measured before the fixture exists, so the simulator adds no load to it.
    const double raw = rawLoopbackMiBps(bytes);
    std::printf("raw loopback:             %8.1f MiB/s\n", raw);

    Bench bench;
    writeFile(bench.pc.path() / "big.bin", bytes);
    auto start = Clock::now();
    const std::uint32_t upFailed = bench.copy(TransferKind::PcToInstrument, {"big.bin"});
    const double up = static_cast<double>(mib) / seconds(start);
    // Removing the PC copy makes the download write a fresh file from the copy just uploaded.
    std::filesystem::remove(bench.pc.path() / "big.bin");
    start = Clock::now();
    const std::uint32_t downFailed = bench.copy(TransferKind::InstrumentToPc, {"big.bin"});
    const double down = static_cast<double>(mib) / seconds(start);
    std::printf("PC to instrument %4zu MiB: %8.1f MiB/s (%.0f%% of raw)%s\n", mib, up,
                100.0 * up / raw, upFailed ? "  FAILED" : "");
    std::printf("instrument to PC %4zu MiB: %8.1f MiB/s (%.0f%% of raw)%s\n", mib, down,
                100.0 * down / raw, downFailed ? "  FAILED" : "");

    // 200 files of 1 KB: each file is one connection, and each close of an open socket is
    // followed by a prescribed pause of kSocketClosePauseMs.
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("small" + std::to_string(i) + ".bin");
        writeFile(bench.pc.path() / names.back(), 1024);
    }
    start = Clock::now();
    const std::uint32_t smallFailed = bench.copy(TransferKind::PcToInstrument, names);
    // Average per file over the 200 files; subtracting the prescribed close pause leaves the
    // link's own cost.
    const double perFileMs = seconds(start) * 1000.0 / 200.0;
    std::printf("200 files of 1 KB:        %8.2f ms per file, %.2f ms beyond the %u ms pause%s\n",
                perFileMs, perFileMs - kSocketClosePauseMs, kSocketClosePauseMs,
                smallFailed ? "  FAILED" : "");
    // Exit status 1 if any of the three transfers reported failures.
    return upFailed || downFailed || smallFailed ? 1 : 0;
}
