#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TcpSocket.h"

namespace kelvra::sim::test {

// A plain socket client for the simulator: the bytes of a command go out as given, and the
// answer is read back by line, by length or as a definite-length block. Every read has a
// deadline, so a missing answer fails the test instead of hanging it.
class SimClient {
  public:
    static constexpr std::chrono::milliseconds kPatience{20000};

    // Connects and reads the greeting line; false when either fails.
    bool connect(std::uint16_t port) {
        if (!socket_.create()) {
            return false;
        }
        socket_.connectTo("127.0.0.1", port);
        if (socket_.poll(PollEvent::Writable, 20000) != PollResult::Ready ||
            socket_.pendingError() != 0) {
            return false;
        }
        const std::optional<std::string> line = readLine();
        greeting_ = line.value_or("");
        return line.has_value();
    }

    const std::string& greeting() const { return greeting_; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            if (socket_.poll(PollEvent::Writable, 20000) != PollResult::Ready) {
                return false;
            }
            const IoStatus status = socket_.send(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            if (status.result == IoResult::Done) {
                bytes.remove_prefix(status.count);
            } else if (status.result != IoResult::WouldBlock) {
                return false;
            }
        }
        return true;
    }

    // Up to the next line feed, without it; nullopt when none comes.
    std::optional<std::string> readLine(std::chrono::milliseconds patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (!fill(deadline)) {
                return std::nullopt;
            }
        }
    }

    std::optional<std::string> readExactly(std::size_t count,
                                           std::chrono::milliseconds patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (pending_.size() < count) {
            if (!fill(deadline)) {
                return std::nullopt;
            }
        }
        std::string bytes = pending_.substr(0, count);
        pending_.erase(0, count);
        return bytes;
    }

    // A block answer ("#", count digit, length, data) with its line feed: the data. nullopt
    // when the answer is not a block or is cut short.
    std::optional<std::string> readBlock() {
        const std::optional<std::string> mark = readExactly(2);
        if (!mark || (*mark)[0] != '#' || (*mark)[1] < '1' || (*mark)[1] > '9') {
            if (mark) {
                pending_.insert(0, *mark);
            }
            return std::nullopt;
        }
        const std::optional<std::string> digits = readExactly(std::size_t((*mark)[1] - '0'));
        if (!digits) {
            return std::nullopt;
        }
        std::optional<std::string> data = readExactly(std::stoull(*digits));
        const std::optional<std::string> end = readExactly(1);
        if (!data || !end || *end != "\n") {
            return std::nullopt;
        }
        return data;
    }

    std::optional<std::string> query(std::string_view command) {
        if (!send(std::string(command) + "\n")) {
            return std::nullopt;
        }
        return readLine();
    }

    // Reads until the server closes; what arrived before the close is in `rest`. False when the
    // connection stays open past the patience.
    bool waitForClose(std::string* rest = nullptr, std::chrono::milliseconds patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (fill(deadline)) {
        }
        if (rest != nullptr) {
            *rest = pending_;
        }
        return closed_;
    }

    // Whether nothing at all arrives within `quiet` (for answers that must not come).
    bool silentFor(std::chrono::milliseconds quiet) {
        return pending_.empty() && !fill(std::chrono::steady_clock::now() + quiet) &&
               pending_.empty() && !closed_;
    }

    void close() { socket_.close(); }

  private:
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (closed_) {
            return false;
        }
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 ||
                socket_.poll(PollEvent::Readable, static_cast<int>(left.count())) !=
                    PollResult::Ready) {
                return false;
            }
            std::uint8_t buffer[65536];
            const IoStatus status = socket_.receive(buffer);
            if (status.result == IoResult::Done) {
                pending_.append(reinterpret_cast<const char*>(buffer), status.count);
                return true;
            }
            if (status.result != IoResult::WouldBlock) {
                closed_ = true;
                return false;
            }
        }
    }

    TcpSocket socket_;
    std::string pending_;
    std::string greeting_;
    bool closed_ = false;
};

}  // namespace kelvra::sim::test
