#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "BusProtocol.h"

namespace kelvra::sim::gpibbus {

// What the driver reports after a call, as its exported status variables.
struct DriverStatus {
    int ibsta = 0;
    int iberr = 0;
    long ibcntl = 0;
};

// The simulated driver's interface board "GPIB0" and the bus behind it. The board is the
// system controller; the one other device is the instrument that vnasim serves on the bus
// socket, at the primary address its greeting names. The board follows the addressing command
// bytes it sends, so a write reaches the instrument only while it is addressed to listen and a
// read gets bytes only while it is addressed to talk. Transfers are asynchronous: they move on
// whenever the program calls in (ibwait polls them), and complete at END or at their count.
//
// Each method is one entry point; the result is the status word, and status() holds what the
// exported variables show afterwards.
class SimulatedBoard {
  public:
    SimulatedBoard() = default;
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    int find(const char* name);  // the descriptor, -1 when there is no such board
    int online(int ud, int value);
    int primaryAddress(int ud, int value);
    int secondaryAddress(int ud, int value);
    int timeLimit(int ud, int value);
    int endOfString(int ud, int value);
    int endOfTransfer(int ud, int value);
    int configure(int ud, int option, int value);
    int dma(int ud, int value);
    int systemControl(int ud, int value);
    int remoteEnable(int ud, int value);
    int interfaceClear(int ud);
    int command(int ud, const void* bytes, long count);
    int write(int ud, const void* bytes, long count);
    int read(int ud, void* buffer, long count);
    int wait(int ud, int mask);
    int stop(int ud);

    const DriverStatus& status() const { return status_; }

  private:
    enum class Kind { None, Command, Write, Read };
    struct Transfer {
        Kind kind = Kind::None;
        bool pending = false;
        const std::uint8_t* out = nullptr;
        std::uint8_t* in = nullptr;
        long count = 0;
        long done = 0;
        bool endSeen = false;  // a read that ended with END
        int error = -1;        // the error code it ended with; -1 none
    };

    // The status bits that describe the board now (CMPL, CIC, TACS, LACS, END).
    int boardBits() const;
    int succeed();
    int fail(int error, long systemCode = 0);
    int report();  // the transfer's outcome, as ibwait shows it
    // Checks common to calls on the board: a valid descriptor, and no transfer pending for
    // calls that must not overlap one. False after recording the error.
    bool usable(int ud, bool duringTransfer = false);
    void startFailed(Kind kind, int error);
    void finish(int error);
    void abortTransfer();
    void resetConfiguration();

    bool instrumentPresent() const { return bus_ >= 0 && instrument_.has_value(); }
    bool connect();
    void disconnect();
    void queueFrame(FrameKind kind, std::span<const std::uint8_t> payload);
    void queueClear(ClearKind kind);
    // Moves what can move without waiting: queued bytes out, the next piece of a write,
    // incoming frames in. `waitMs` > 0 first waits that long for the socket to be ready.
    void pump(int waitMs = 0);
    void flush();
    void receive();
    void take(const FrameReader::Piece& piece);

    // Board configuration.
    bool online_ = false;
    int pad_ = 0;
    int sad_ = 0;
    int timeLimit_ = 13;
    int eos_ = 0;
    bool eot_ = true;
    bool systemController_ = true;
    bool controllerInCharge_ = false;
    bool remote_ = false;
    int cableMetres_ = 0;

    // Bus addressing as the board's commands left it.
    std::optional<int> talker_;
    std::bitset<31> listeners_;
    bool configureEnabled_ = false;

    Transfer transfer_;
    bool lastReadEnded_ = false;
    DriverStatus status_;

    // The bus socket and the instrument on it.
    int bus_ = -1;
    std::optional<int> instrument_;
    std::vector<std::uint8_t> out_;
    std::size_t outSent_ = 0;
    FrameReader reader_;
    std::vector<std::uint8_t> scratch_;
    int clearsOutstanding_ = 0;  // data is dropped until the instrument acknowledged them
};

}  // namespace kelvra::sim::gpibbus
