/*
 * Models the instrument's side of one bus connection. receive() splits the controller's bytes into
 * frames with FrameReader, feeds data to MessageFramer, runs each finished message on the
 * Interpreter and keeps any reply as a ReplyStream. produce() later sends that reply in
 * Data/DataEnd frames, but only as far as the Talk credit allows. Clear frames reset the credit
 * and, depending on their kind, the framer and the output; each clear owes a Cleared frame, which
 * produce() sends before any later data. Faults are applied at construction and refreshed before
 * each message. They set a stall before a reply, a byte pace, and a byte count after which the
 * device leaves.
 */
#include "BusDevice.h"

#include <algorithm>
#include <utility>

namespace kelvra::sim::gpibbus {

BusDevice::BusDevice(Interpreter& interpreter, const Faults& faults, std::uint8_t address,
                     FaultSource newFaults)
    : interpreter_(interpreter),
      faults_(faults),
      address_(address),
      newFaults_(std::move(newFaults)) {
    // Each device restarts the interpreter's connection state before any message runs, then gives
    // it the faults in force at construction.
    interpreter_.startConnection();
    interpreter_.setFaults(faults_);
}

// Drains every piece the reader can take from these bytes; a frame split across calls continues on
// the next call because the reader keeps its state. Returns false at once on an unknown Clear kind
// or an instrument-only frame, and at the end reports whether a header was rejected.
bool BusDevice::receive(std::span<const std::uint8_t> bytes) {
    FrameReader::Piece piece;
    bool broken = false;
    while (reader_.next(bytes, piece, broken)) {
        switch (piece.kind) {
            case FrameKind::Data:
            case FrameKind::DataEnd:
                // Only the piece that closes a DataEnd frame carries END; earlier pieces of the
                // same frame are plain data.
                takeData(piece.payload, piece.kind == FrameKind::DataEnd && piece.frameEnds);
                break;
            case FrameKind::Talk:
                // Talk grants add up: two grants of 100 before any reply byte allow 200.
                credit_ += readLength(piece.payload.first<4>());
                break;
            case FrameKind::Clear:
                // ClearKind runs from 0 to 2, so any byte above Device is a broken peer;
                // validHeader already guaranteed the one-byte payload.
                if (piece.payload[0] > static_cast<std::uint8_t>(ClearKind::Device)) {
                    return false;
                }
                clear(static_cast<ClearKind>(piece.payload[0]));
                break;
            case FrameKind::Hello:
            case FrameKind::Cleared:
                return false;  // only the instrument sends these
        }
    }
    return !broken;
}

void BusDevice::takeData(std::span<const std::uint8_t> bytes, bool end) {
    // The check comes before feeding, so bytes that continue a partly framed message leave the
    // reply alone.
    if (output_ && !framer_.midMessage()) {
        // A new message while the last reply is unread: the reply is dropped.
        output_.reset();
    }
    framer_.feed(bytes, messages_);
    if (end && framer_.midMessage()) {
        // END ends the message even without its line feed; a block that END cut short is
        // dropped whole.
        static constexpr std::uint8_t kLineFeed[] = {'\n'};
        // Feeding a line feed lets the framer close the message by its own rule, so END goes
        // through the same path as '\n'.
        framer_.feed(kLineFeed, messages_);
        // Still being mid-message after the line feed means the framer is inside a block whose
        // announced length was not reached.
        if (framer_.midMessage()) {
            framer_.reset();
        }
    }
    for (const Message& message : messages_) {
        // Faults set before the controller sent this message are in force for it.
        if (newFaults_) {
            // The source is asked per message, so faults posted between two messages of the same
            // write apply to the second one.
            if (std::optional<Faults> faults = newFaults_()) {
                faults_ = *faults;
                interpreter_.setFaults(faults_);
            }
        }
        Reply reply = interpreter_.run(message);
        // An empty reply leaves any stored reply and its timing as they were.
        if (!reply.empty()) {
            output_.emplace(std::move(reply));
            // The stall counts from when the message ran; pacedBytes_ restarts so that produce()
            // measures the pace from readyAt_.
            readyAt_ = Clock::now() + std::chrono::milliseconds(faults_.stallMs);
            pacedBytes_ = 0;
        }
    }
    // messages_ is reused as the framer's output buffer on the next call.
    messages_.clear();
}

void BusDevice::clear(ClearKind kind) {
    // Every kind withdraws permission to talk, including a grant not yet used.
    credit_ = 0;
    // StopTalking keeps both the partly received message and the reply.
    if (kind == ClearKind::Interface || kind == ClearKind::Device) {
        framer_.reset();
    }
    if (kind == ClearKind::Device) {
        output_.reset();
    }
    // Only counted here; produce() emits one Cleared frame for each, ahead of any data, so the
    // driver can tell where older bytes end.
    ++acknowledgements_;
}

void BusDevice::produce(std::vector<std::uint8_t>& out, Clock::time_point now,
                        std::optional<Clock::time_point>& wakeAt) {
    // Hello goes out once, before anything else, carrying the address.
    if (!greeted_) {
        const std::uint8_t payload[1] = {address_};
        const auto header = frameHeader(FrameKind::Hello, 1);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), payload, payload + 1);
        greeted_ = true;
    }
    for (; acknowledgements_ > 0; --acknowledgements_) {
        const auto header = frameHeader(FrameKind::Cleared, 0);
        out.insert(out.end(), header.begin(), header.end());
    }
    // Without credit and a reply there is nothing to send. Once leaving, no further reply bytes
    // go, even if credit remains.
    if (credit_ == 0 || !output_ || leaving_) {
        return;
    }
    // During a stall, wakeAt is the stall's end, so the caller can sleep until then.
    if (now < readyAt_) {
        wakeAt = readyAt_;
        return;
    }
    // The frame is the smallest of credit, frame limit and bytes left. For example, credit 10 with
    // 300 bytes left gives a 10-byte frame.
    std::uint64_t size = std::min<std::uint64_t>({credit_, kMaxPayload, output_->left()});
    // At 2000 bytes per second the steps are 100 bytes. After 300 paced bytes, the next step is
    // due 0.15 s after readyAt_.
    if (faults_.bytesPerSecond > 0) {
        // Small steps at the given pace: each waits until the bytes so far are due.
        size =
            std::min<std::uint64_t>(size, std::max<std::uint64_t>(1, faults_.bytesPerSecond / 20));
        const auto due =
            readyAt_ +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                static_cast<double>(pacedBytes_) / static_cast<double>(faults_.bytesPerSecond)));
        if (due > now) {
            wakeAt = due;
            return;
        }
    }
    // Caps the frame so the count that makes the instrument leave is reached exactly: a limit of
    // 50 with 40 already sent allows 10 more bytes.
    if (faults_.closeAfterReplyBytes) {
        size = std::min<std::uint64_t>(size, *faults_.closeAfterReplyBytes - replyBytes_);
    }
    // Header space is reserved first and filled in once the real count is known, since read() may
    // return fewer bytes than asked.
    const std::size_t start = out.size();
    out.resize(start + kHeaderBytes + size);
    bool failed = false;
    const std::size_t got = output_->read(
        std::span(out.data() + start + kHeaderBytes, static_cast<std::size_t>(size)), failed);
    if (failed || got == 0) {
        // The rest of this reply cannot come: the instrument falls silent.
        out.resize(start);
        output_.reset();
        return;
    }
    out.resize(start + kHeaderBytes + got);
    // END goes on the frame that empties the reply.
    const bool last = output_->left() == 0;
    const auto header =
        frameHeader(last ? FrameKind::DataEnd : FrameKind::Data, static_cast<std::uint32_t>(got));
    std::copy(header.begin(), header.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
    // The last frame zeroes any remaining credit, so the next reply needs a new Talk grant.
    credit_ = last ? 0 : credit_ - got;
    replyBytes_ += got;
    pacedBytes_ += got;
    if (last) {
        output_.reset();
    }
    if (faults_.closeAfterReplyBytes && replyBytes_ >= *faults_.closeAfterReplyBytes) {
        leaving_ = true;
    }
}

}  // namespace kelvra::sim::gpibbus
