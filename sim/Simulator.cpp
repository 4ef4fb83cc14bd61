/*
 * Runs the simulated instrument. start validates the configuration, prepares the drives, builds
 * the interpreter, listens and makes a stop pipe, then starts a thread in serve. That thread
 * accepts one client at a time and serves it to the end in serveConnection, which greets it,
 * frames incoming bytes into messages, runs each through the interpreter and sends the reply.
 * setFaults posts new faults to the mailbox; a connection takes the current set when it begins and
 * checks for a newer one before each message. stop writes to the pipe, which both serve and the
 * connection's waiter watch, then joins the thread.
 */
#include "Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "MessageFramer.h"
#include "ReplySender.h"
#include "SampleFiles.h"

namespace kelvra::sim {

namespace {

constexpr std::string_view kGreeting = "100 Connection accepted\n";
// Each receive takes up to 256 KiB.
constexpr std::size_t kReceiveChunk = 256 * 1024;

}  // namespace

// faults_ is seeded from config_.faults, which already holds the moved configuration because
// config_ is declared before faults_.
Simulator::Simulator(SimConfig config) : config_(std::move(config)), faults_(config_.faults) {}

Simulator::~Simulator() {
    stop();
}

std::filesystem::path Simulator::driveFolder(char letter) const {
    // files_ exists only once a start has prepared the drives, so before that every letter gives
    // an empty path.
    if (files_) {
        for (const DriveSpec& drive : files_->drives()) {
            if (drive.letter == letter) {
                return drive.folder;
            }
        }
    }
    return {};
}

void Simulator::setFaults(const Faults& faults) {
    faults_.post(faults);
}

bool Simulator::prepareDrives(std::string& error) {
    std::vector<DriveSpec> drives = config_.drives;
    for (DriveSpec& drive : drives) {
        std::error_code ignored;
        // A folder that cannot be made absolute keeps the path as given.
        const std::filesystem::path absolute = std::filesystem::absolute(drive.folder, ignored);
        if (!absolute.empty()) {
            drive.folder = absolute;
        }
    }
    // With sample set, the temporary C: is added next to any configured drives; with no drives and
    // no sample, it is the only drive.
    if (config_.sample || drives.empty()) {
        const char* prefix = config_.sample ? "vnasim-sample-" : "vnasim-drive-";
        if (!temporaryDrive_.create(prefix)) {
            error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
            return false;
        }
        if (config_.sample && !writeSampleFiles(temporaryDrive_.path(), error)) {
            return false;
        }
        drives.push_back(DriveSpec{'C', temporaryDrive_.path(), {}});
    }
    files_.emplace(std::move(drives), family());
    return true;
}

bool Simulator::start(std::string& error) {
    // A joinable thread means an earlier start succeeded; a second call is refused instead of
    // starting a second server.
    if (thread_.joinable()) {
        error = "already started";
        return false;
    }
    error = validateConfig(config_);
    if (!error.empty() || !prepareDrives(error)) {
        return false;
    }
    interpreter_.emplace(config_, *files_);
    if (!listener_.listen(config_.listenAddress, config_.port)) {
        error = "cannot listen on " + config_.listenAddress + ":" + std::to_string(config_.port) +
                ": " + std::strerror(errno);
        return false;
    }
    // Read after listen so that a configured port of 0 reports the port actually chosen.
    port_ = listener_.port();
    int ends[2] = {-1, -1};
    // Non-blocking ends keep the stop write from blocking, and close-on-exec keeps them out of
    // child processes.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot make the stop pipe: ") + std::strerror(errno);
        listener_.close();
        return false;
    }
    stopRead_ = hostfile::Descriptor(ends[0]);
    stopWrite_ = hostfile::Descriptor(ends[1]);
    // The thread uses this object, so it must end before the object does; the destructor calls
    // stop for that.
    thread_ = std::thread([this] { serve(); });
    return true;
}

void Simulator::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        // The byte is never read back, so the pipe stays readable and every later wait or pause on
        // it sees the stop.
        while (::write(stopWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    listener_.close();
}

void Simulator::serve() {
    for (;;) {
        pollfd fds[2] = {{stopRead_.get(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        // A failed accept yields a closed socket, and the loop simply waits again.
        TcpSocket client = listener_.accept(0);
        if (client.isOpen()) {
            serveConnection(std::move(client));
        }
    }
}

void Simulator::serveConnection(TcpSocket socket) {
    // Each connection starts with the latest posted faults and fresh interpreter state.
    Faults faults = faults_.take();
    interpreter_->startConnection();
    interpreter_->setFaults(faults);
    // The waiter also watches the listener, so a newly connecting client ends this connection
    // while it waits; serve then accepts the newcomer.
    const ConnectionWaiter waiter(listener_.fd(), stopRead_.get());
    ReplySender sender(socket, waiter, faults);
    // The greeting goes out unpaced and is not counted against the close limit.
    if (!sender.sendPlain(
            std::span(reinterpret_cast<const std::uint8_t*>(kGreeting.data()), kGreeting.size()))) {
        return;
    }
    MessageFramer framer;
    std::vector<Message> messages;
    std::vector<std::uint8_t> buffer(kReceiveChunk);
    for (;;) {
        if (waiter.wait(socket.fd(), POLLIN) != WaitResult::Ready) {
            return;
        }
        const IoStatus received = socket.receive(buffer);
        if (received.result == IoResult::WouldBlock) {
            continue;
        }
        if (received.result != IoResult::Done) {
            return;  // the client closed or the connection broke
        }
        // One receive may complete several messages or none; partial data stays in the framer for
        // the next receive.
        framer.feed(std::span(buffer.data(), received.count), messages);
        for (const Message& message : messages) {
            // Checking before each message puts new faults in force from the next message, even
            // within one receive.
            if (faults_.takeIfChanged(faults)) {
                interpreter_->setFaults(faults);
                sender.setFaults(faults);
            }
            Reply reply = interpreter_->run(message);
            // An empty reply sends nothing, not even a line feed.
            if (!reply.empty() && !sender.send(reply)) {
                return;
            }
        }
        messages.clear();
    }
}

}  // namespace kelvra::sim
