// Receives one 256 MiB definite-length block over loopback through readBlock, and the same bytes
// with a plain poll-and-recv loop, in the same run; prints the throughput of both and the peak
// memory the process needed on top of the receive buffer.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/InstrumentLink.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "platform/TcpSocket.h"

namespace {

using namespace kelvra;
using Clock = std::chrono::steady_clock;

// The block is sent as 256 repeats of the 1 MiB pattern; with 7 runs the median is the fourth
// sorted rate.
constexpr std::size_t kBlock = std::size_t{256} << 20;
constexpr std::size_t kPattern = std::size_t{1} << 20;
constexpr int kRuns = 7;
constexpr char kGreeting[] = "100 Connection accepted\n";
constexpr char kCommand[] = "DISKRD 'bench'";

// The i >> 8 term shifts each 256-byte stretch, so the pattern does not repeat every 256 bytes:
// byte 0 is 0 but byte 256 is (7936 + 1) & 0xFF = 1.
std::vector<char> makePattern() {
    std::vector<char> pattern(kPattern);
    for (std::size_t i = 0; i < kPattern; ++i) {
        pattern[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
    }
    return pattern;
}

std::span<const std::uint8_t> bytesOf(const char* data, std::size_t size) {
    return {reinterpret_cast<const std::uint8_t*>(data), size};
}

// A poll timeout only retries, so this waits as long as the peer stays connected; any send result
// other than Done or WouldBlock returns false.
bool sendAll(TcpSocket& socket, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (socket.poll(PollEvent::Writable, 1000) != PollResult::Ready) {
            continue;
        }
        const IoStatus sent = socket.send(bytes);
        if (sent.result == IoResult::Done) {
            bytes = bytes.subspan(sent.count);
        } else if (sent.result != IoResult::WouldBlock) {
            return false;
        }
    }
    return true;
}

// Serves `connections` clients: greets, reads one command line, sends the block, then waits
// for the client to close.
void serve(TcpListener& listener, int connections, const std::vector<char>& pattern) {
    // 256 MiB is 268435456, nine digits, so "#9" announces a length field of exactly nine digits.
    const std::string header = "#9" + std::to_string(kBlock);
    for (int i = 0; i < connections; ++i) {
        TcpSocket client = listener.accept(-1);
        if (!client.isOpen()) {
            return;
        }
        sendAll(client, bytesOf(kGreeting, std::strlen(kGreeting)));
        // The command is read one byte at a time until its line feed, so nothing after it is
        // consumed.
        std::uint8_t c = 0;
        bool commandEnded = false;
        while (!commandEnded) {
            if (client.poll(PollEvent::Readable, 1000) != PollResult::Ready) {
                continue;
            }
            const IoStatus got = client.receive({&c, 1});
            if (got.result == IoResult::Done) {
                commandEnded = c == '\n';
            } else if (got.result != IoResult::WouldBlock) {
                return;
            }
        }
        sendAll(client, bytesOf(header.data(), header.size()));
        for (std::size_t sent = 0; sent < kBlock; sent += kPattern) {
            sendAll(client, bytesOf(pattern.data(), pattern.size()));
        }
        sendAll(client, bytesOf("\n", 1));
        std::uint8_t rest[64];
        IoStatus got{};
        // Drains until the client closes, so the next accept only starts after the previous client
        // has finished.
        do {
            client.poll(PollEvent::Readable, 1000);
            got = client.receive(rest);
        } while (got.result == IoResult::Done || got.result == IoResult::WouldBlock);
    }
}

bool dataIsRight(const char* data, const std::vector<char>& pattern) {
    for (std::size_t at = 0; at < kBlock; at += kPattern) {
        if (std::memcmp(data + at, pattern.data(), kPattern) != 0) {
            return false;
        }
    }
    return true;
}

// The baseline: greeting read untimed, then the command and a poll-and-recv loop that moves
// the header, the data and the line feed.
double plainLoop(std::uint16_t port, std::span<char> buffer, const std::vector<char>& pattern) {
    // The greeting is read before the clock starts, as the link's open is also left out of its
    // timing.
    TcpSocket socket;
    socket.create();
    socket.connectTo("127.0.0.1", port);
    char greeting[64];
    IoStatus got{};
    do {
        socket.poll(PollEvent::Readable, 1000);
        got = socket.receive({reinterpret_cast<std::uint8_t*>(greeting), sizeof greeting});
    } while (got.result == IoResult::WouldBlock);

    const std::string header = "#9" + std::to_string(kBlock);
    // Header, data and line feed: "#9268435456" is 11 bytes, so total is 11 + 268435456 + 1 =
    // 268435468.
    const std::size_t total = header.size() + kBlock + 1;
    const auto start = Clock::now();
    const std::string command = std::string(kCommand) + "\n";
    sendAll(socket, bytesOf(command.data(), command.size()));
    // The header lands in front of the data; the data is checked from its own offset below.
    std::size_t received = 0;
    while (received < total) {
        if (socket.poll(PollEvent::Readable, 50) != PollResult::Ready) {
            continue;
        }
        const IoStatus step = socket.receive(
            {reinterpret_cast<std::uint8_t*>(buffer.data()) + received, total - received});
        if (step.result == IoResult::Done) {
            received += step.count;
        } else if (step.result != IoResult::WouldBlock) {
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (received != total || !dataIsRight(buffer.data() + header.size(), pattern)) {
        std::printf("plain loop: wrong data (%zu of %zu bytes)\n", received, total);
        return 0;
    }
    return seconds;
}

// Opening and closing the link are left out of the timing; success needs a definite-length block
// of exactly kBlock bytes whose content matches the pattern.
double throughLink(std::uint16_t port, std::span<char> buffer, const std::vector<char>& pattern) {
    InstrumentLink link;
    link.interfaceKind = KindTcpip;
    link.ipAddress = "127.0.0.1";
    link.tcpPort = port;
    link.timeoutMs = 60000;
    if (openLink(link) != LinkDone) {
        std::printf("link: open failed\n");
        return 0;
    }
    const auto start = Clock::now();
    std::uint32_t length = 0;
    BlockInfo info;
    const LinkStatus wrote = writeCommand(link, 17, kCommand);
    const LinkStatus read = readBlock(link, 17, buffer, length, info);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    closeLink(link);
    if (wrote != LinkDone || read != LinkDone || length != kBlock || !info.isBlock ||
        !dataIsRight(buffer.data(), pattern)) {
        std::printf("link: wrong result (length %u)\n", length);
        return 0;
    }
    return seconds;
}

// Returns the number after a /proc/self/status field whose line starts with the given name (rfind
// at 0 tests the prefix); stol skips the leading spaces and stops before " kB". Returns −1 when
// the field is absent.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return -1;
}

}  // namespace

int main() {
    const std::vector<char> pattern = makePattern();
    TcpListener listener;
    if (!listener.listen("127.0.0.1", 0)) {
        std::printf("cannot listen\n");
        return 1;
    }
    // Two connections per run, one for the plain loop and one for the link.
    std::thread server(serve, std::ref(listener), 2 * kRuns, std::cref(pattern));

    // VmHWM is the peak resident size; reading it before the buffer exists gives the baseline for
    // the growth printed at the end.
    const long baseKb = statusKb("VmHWM:");
    // One buffer for both: room for the header, the data, the line feed and the closing NUL.
    const std::size_t bufferSize = kBlock + 32;
    // The buffer is left uninitialised here; the fill below touches every page.
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    const std::span<char> all(buffer.get(), bufferSize);
    // Fault the pages in once, untimed, so neither contender pays for them.
    std::fill(all.begin(), all.end(), '\0');

    std::vector<double> plainRates;
    std::vector<double> linkRates;
    for (int run = 0; run < kRuns; ++run) {
        // Alternating who goes first keeps the order from favouring either.
        double plain = 0;
        double viaLink = 0;
        // Even runs start with the plain loop, odd runs with the link.
        if (run % 2 == 0) {
            plain = plainLoop(listener.port(), all, pattern);
        }
        // readBlock's buffer: the data, its line feed, and the NUL.
        viaLink = throughLink(listener.port(), all.first(kBlock + 2), pattern);
        if (run % 2 != 0) {
            plain = plainLoop(listener.port(), all, pattern);
        }
        if (plain <= 0 || viaLink <= 0) {
            // The server thread would still wait in accept for the remaining connections, so
            // joining it would hang; detaching lets main return.
            server.detach();
            return 1;
        }
        const double mib = static_cast<double>(kBlock) / (1 << 20);
        std::printf("run %d: plain loop %.0f MiB/s, readBlock %.0f MiB/s\n", run + 1, mib / plain,
                    mib / viaLink);
        plainRates.push_back(mib / plain);
        linkRates.push_back(mib / viaLink);
    }
    server.join();
    const long peakKb = statusKb("VmHWM:");
    // The block alone in KiB (262144), subtracted from the growth so that only the memory needed
    // beyond it is reported.
    const long blockKb = static_cast<long>(kBlock >> 10);
    std::sort(plainRates.begin(), plainRates.end());
    std::sort(linkRates.begin(), linkRates.end());
    // Index 3 of the 7 ascending rates is the median.
    const double plainMedian = plainRates[kRuns / 2];
    const double linkMedian = linkRates[kRuns / 2];
    std::printf("median: plain loop %.0f MiB/s, readBlock %.0f MiB/s, ratio %.1f%%\n", plainMedian,
                linkMedian, 100.0 * linkMedian / plainMedian);
    // After the ascending sort, back() holds each contender's fastest run.
    std::printf("best: plain loop %.0f MiB/s, readBlock %.0f MiB/s, ratio %.1f%%\n",
                plainRates.back(), linkRates.back(), 100.0 * linkRates.back() / plainRates.back());
    std::printf(
        "peak memory: %ld KiB at start, %ld KiB at the end; growth %ld KiB = block + %ld "
        "KiB\n",
        baseKb, peakKb, peakKb - baseKb, peakKb - baseKb - blockKb);
    return 0;
}
