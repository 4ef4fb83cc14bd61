#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpSocket.h"

namespace kelvra::test {

// One step of what a scripted peer does on its connection.
struct PeerStep {
    enum class Kind {
        Send,          // send `bytes` (with as many send calls as the socket needs)
        AwaitDrained,  // wait until the client has read everything sent so far
        Expect,        // read exactly `bytes.size()` bytes and compare them with `bytes`
        Hold,          // keep the connection open and silent until release() or the end
        Close,         // close the connection
    };
    Kind kind = Kind::Close;
    std::string bytes;
};

PeerStep sendStep(std::string bytes);
PeerStep awaitDrainedStep();
PeerStep expectStep(std::string bytes);
PeerStep holdStep();
PeerStep closeStep();

// Sends each piece on its own once the client has read everything sent before it, so the
// client's receives see exactly these pieces.
std::vector<PeerStep> sendInPieces(const std::vector<std::string>& pieces);

// A loopback server for link tests: listens on 127.0.0.1 on a free port, accepts one connection
// and plays its script on it from a thread of its own. Every step that waits gives up after a
// generous safety limit and records that as a problem, so a broken client cannot hang a test.
//
// AwaitDrained needs the client's side: the test's pump calls observeClient() with the client's
// socket on every wait round, which is how the peer learns that a piece has been read.
class ScriptedPeer {
  public:
    explicit ScriptedPeer(std::vector<PeerStep> script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // Called on the client's thread with the client's socket descriptor (-1 when none).
    void observeClient(int clientFd);
    // Ends a Hold step.
    void release();

    // Waits for the script to end (a Hold waits for release()) and returns the problems it met,
    // one per line; empty when everything went as written.
    std::string finish();
    // Everything the Expect steps read so far.
    std::string received();

  private:
    void run();
    void play(TcpSocket& connection, const PeerStep& step);
    void sendAll(TcpSocket& connection, const std::string& bytes);
    void expect(TcpSocket& connection, const std::string& bytes);
    void problem(const std::string& text);
    bool stopping();

    std::vector<PeerStep> script_;
    TcpListener listener_;
    std::uint16_t port_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool released_ = false;
    std::uint64_t sentPieces_ = 0;     // sends made
    std::uint64_t arrivedPieces_ = 0;  // sends seen waiting unread at the client
    std::uint64_t drainedPieces_ = 0;  // sends the client has read completely
    std::string problems_;
    std::string received_;

    std::thread thread_;
};

}  // namespace kelvra::test
