#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/InstrumentLink.h"
#include "link/LinkLifecycle.h"
#include "support/LinkTestPump.h"
#include "support/ScriptedPeer.h"

namespace kelvra::test {

inline constexpr char kTestGreeting[] = "100 Connection accepted\r\n";

// A TCP/IP link with a manual clock and a test pump, talking to a scripted peer on loopback.
struct LoopbackSession {
    LoopbackSession() {
        link.interfaceKind = KindTcpip;
        link.ipAddress = "127.0.0.1";
        pump.clock = &clock;
        pump.stopFlag = &stop;
        // A safety net only: a wait that never ends is stopped instead of hanging the test.
        pump.stopAtRound = 600;
        pump.link = &link;
        attachLink(link, &clock, &pump, &stop);
    }
    ~LoopbackSession() {
        if (peer != nullptr) {
            peer->release();
        }
    }
    LoopbackSession(const LoopbackSession&) = delete;
    LoopbackSession& operator=(const LoopbackSession&) = delete;

    // Starts a peer that plays `script` on the link's connection.
    void startPeer(std::vector<PeerStep> script) {
        peer = std::make_unique<ScriptedPeer>(std::move(script));
        link.tcpPort = peer->port();
        pump.peer = peer.get();
    }

    // Starts a peer that greets and then plays `script`, and opens the link to it.
    LinkStatus openTo(std::vector<PeerStep> script) {
        std::vector<PeerStep> all{sendStep(kTestGreeting)};
        all.insert(all.end(), script.begin(), script.end());
        startPeer(std::move(all));
        return openLink(link);
    }

    // Lets a holding peer go and returns the problems it met.
    std::string finishPeer() {
        peer->release();
        return peer->finish();
    }

    InstrumentLink link;
    ManualTickClock clock;
    LinkTestPump pump;
    bool stop = false;
    std::unique_ptr<ScriptedPeer> peer;
};

// The pieces as separate sends the client reads one by one, then `tail` (for example a hold or
// a close).
inline std::vector<PeerStep> piecesThen(const std::vector<std::string>& pieces, PeerStep tail) {
    std::vector<PeerStep> steps = sendInPieces(pieces);
    steps.push_back(std::move(tail));
    return steps;
}

}  // namespace kelvra::test
