// DISKRD of a 256 MiB file from vnasim, read by a plain socket client, against the same
// exchange served by a bare loopback server that sends the same bytes from memory. Each
// iteration runs both, one after the other in alternating order, so that both see the same
// machine load; the counters give both throughputs over all iterations and the simulator's share
// of the raw figure (the target is at least 80%).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "TempFolder.h"
#include "platform/TcpSocket.h"

namespace {

using kelvra::IoResult;
using kelvra::IoStatus;
using kelvra::PollEvent;
using kelvra::PollResult;
using kelvra::TcpListener;
using kelvra::TcpSocket;

constexpr std::size_t kFileBytes = std::size_t{256} << 20;
constexpr std::string_view kGreeting = "100 Connection accepted\n";
constexpr std::string_view kCommand = "DISKRD 'C:\\BIG.BIN'\n";

std::vector<std::uint8_t> makeContent() {
    std::vector<std::uint8_t> bytes(kFileBytes);
    std::uint32_t seed = 99;
    for (std::uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

bool sendAll(TcpSocket& socket, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (socket.poll(PollEvent::Writable, 30000) != PollResult::Ready) {
            return false;
        }
        const IoStatus status = socket.send(std::span(data, size));
        if (status.result == IoResult::Done) {
            data += status.count;
            size -= status.count;
        } else if (status.result != IoResult::WouldBlock) {
            return false;
        }
    }
    return true;
}

bool sendText(TcpSocket& socket, std::string_view text) {
    return sendAll(socket, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The client side, the same for both servers: read the greeting, ask for the file, read the
// block by its announced length and the line feed after it into one reused buffer. Returns the
// number of data bytes.
std::uint64_t fetch(std::uint16_t port, std::vector<std::uint8_t>& buffer) {
    TcpSocket socket;
    if (!socket.create()) {
        throw std::runtime_error("socket");
    }
    socket.connectTo("127.0.0.1", port);
    std::string text;  // the greeting, then the block header and whatever came with it
    bool asked = false;
    std::uint64_t dataAndEnd = 0;  // bytes of data and line feed, once the header is known
    std::uint64_t received = 0;
    for (;;) {
        if (socket.poll(PollEvent::Readable, 30000) != PollResult::Ready) {
            throw std::runtime_error("no answer");
        }
        const IoStatus got = socket.receive(buffer);
        if (got.result == IoResult::WouldBlock) {
            continue;
        }
        if (got.result != IoResult::Done) {
            throw std::runtime_error("connection ended early");
        }
        if (dataAndEnd > 0) {
            received += got.count;
        } else {
            text.append(reinterpret_cast<const char*>(buffer.data()), got.count);
            if (!asked) {
                const std::size_t end = text.find('\n');
                if (end == std::string::npos) {
                    continue;
                }
                text.erase(0, end + 1);
                sendText(socket, kCommand);
                asked = true;
            }
            if (text.size() < 2 || text.size() < 2 + static_cast<std::size_t>(text[1] - '0')) {
                continue;
            }
            const auto digits = static_cast<std::size_t>(text[1] - '0');
            dataAndEnd = std::stoull(text.substr(2, digits)) + 1;
            received = text.size() - 2 - digits;
        }
        if (dataAndEnd > 0 && received >= dataAndEnd) {
            return dataAndEnd - 1;
        }
    }
}

// A bare server for the same exchange: greeting, one command line, then the block from memory.
class RawServer {
  public:
    explicit RawServer(const std::vector<std::uint8_t>& content) : content_(content) {
        listener_.listen("127.0.0.1", 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stopping_ = true;
        TcpSocket wake;
        wake.create();
        wake.connectTo("127.0.0.1", listener_.port());
        thread_.join();
    }
    std::uint16_t port() const { return listener_.port(); }

  private:
    void serve() {
        while (!stopping_) {
            TcpSocket client = listener_.accept(-1);
            if (stopping_ || !client.isOpen() || !sendText(client, kGreeting)) {
                continue;
            }
            std::uint8_t byte = 0;
            while (byte != '\n') {
                if (client.poll(PollEvent::Readable, 30000) != PollResult::Ready) {
                    break;
                }
                const IoStatus got = client.receive(std::span(&byte, 1));
                if (got.result == IoResult::Closed || got.result == IoResult::Error) {
                    break;
                }
            }
            const std::string length = std::to_string(content_.size());
            sendText(client, "#" + std::to_string(length.size()) + length);
            sendAll(client, content_.data(), content_.size());
            sendText(client, "\n");
        }
    }

    const std::vector<std::uint8_t>& content_;
    TcpListener listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void BM_DiskrdAgainstRawLoopback(benchmark::State& state) {
    const std::vector<std::uint8_t> content = makeContent();
    kelvra::sim::TempFolder drive;
    drive.create("vnasim-bench-");
    {
        std::ofstream out(drive.path() / "BIG.BIN", std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
    }
    kelvra::sim::SimConfig config;
    config.port = 0;
    config.drives = {{'C', drive.path(), ""}};
    kelvra::sim::Simulator sim(config);
    std::string error;
    if (!sim.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RawServer raw(content);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);

    using Clock = std::chrono::steady_clock;
    double simSeconds = 0;
    double rawSeconds = 0;
    bool simFirst = false;
    for (auto _ : state) {
        // Alternate which server goes first, so that neither always meets a warmer machine.
        double seconds[2] = {0, 0};
        std::uint64_t bytes[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn == 0) == simFirst ? 1 : 0;  // 1: the simulator
            const auto start = Clock::now();
            bytes[which] = fetch(which == 1 ? sim.port() : raw.port(), buffer);
            seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        simFirst = !simFirst;
        rawSeconds += seconds[0];
        simSeconds += seconds[1];
        state.SetIterationTime(seconds[1]);
        if (bytes[0] != kFileBytes || bytes[1] != kFileBytes) {
            state.SkipWithError("short read");
            return;
        }
    }
    const double mib =
        static_cast<double>(kFileBytes) / (1 << 20) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(kFileBytes) * state.iterations());
    state.counters["sim_MiB_per_s"] = mib / simSeconds;
    state.counters["raw_MiB_per_s"] = mib / rawSeconds;
    state.counters["sim_share_pct"] = 100.0 * rawSeconds / simSeconds;
}

BENCHMARK(BM_DiskrdAgainstRawLoopback)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
