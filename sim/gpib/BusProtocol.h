#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The wire between the simulated GPIB driver (in the program's process) and the instrument
// (vnasim) on a Unix stream socket. The driver plays the bus and its controller and keeps the
// addressing; the instrument only sees what a device on the bus sees: data bytes, some of them
// with END, the chance to talk, and clears.
//
// A frame is a kind byte, the payload length as 4 bytes little-endian, then the payload.
namespace kelvra::sim::gpibbus {

enum class FrameKind : std::uint8_t {
    Hello = 'H',    // instrument to driver on connecting; payload: its primary address
    Data = 'D',     // data bytes, either way, none with END
    DataEnd = 'E',  // data bytes, either way, the last one with END
    Talk = 'T',     // driver to instrument: it may talk this many more bytes (4 bytes LE)
    Clear = 'C',    // driver to instrument: stop talking; payload: one ClearKind byte
    Cleared = 'K',  // instrument to driver: the clear is done; no older data follows it
};

// What a Clear frame clears besides the permission to talk.
enum class ClearKind : std::uint8_t {
    StopTalking = 0,  // the controller stopped a read
    Interface = 1,    // interface clear: a message cut short by it is dropped
    Device = 2,       // device clear: the input and the output queue are dropped
};

inline constexpr std::size_t kHeaderBytes = 5;
// Data goes in frames of at most this many bytes; a longer frame is a broken peer.
inline constexpr std::uint32_t kMaxPayload = std::uint32_t{1} << 20;

// The environment variable that names the endpoint's socket for both sides, and the path used
// without it: "vnasim-gpib.sock" in $XDG_RUNTIME_DIR, else "/tmp/vnasim-gpib-<uid>.sock".
inline constexpr const char* kSocketVariable = "VNASIM_GPIB_SOCKET";
std::string defaultSocketPath();

inline std::array<std::uint8_t, kHeaderBytes> frameHeader(FrameKind kind, std::uint32_t length) {
    return {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 24)};
}

inline std::uint32_t readLength(std::span<const std::uint8_t, 4> bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// True when the header names a known kind with a payload length it may have.
inline bool validHeader(FrameKind kind, std::uint32_t length) {
    switch (kind) {
        case FrameKind::Hello:
        case FrameKind::Clear:
            return length == 1;
        case FrameKind::Talk:
            return length == 4;
        case FrameKind::Cleared:
            return length == 0;
        case FrameKind::Data:
        case FrameKind::DataEnd:
            return length >= 1 && length <= kMaxPayload;
    }
    return false;
}

// Collects frames from a byte stream that arrives in pieces of any size. Payloads of data
// frames are handed out as they arrive, without waiting for the whole frame.
class FrameReader {
  public:
    struct Piece {
        FrameKind kind = FrameKind::Data;
        std::span<const std::uint8_t> payload;  // this much of the frame's payload
        bool frameEnds = false;                 // the frame's last payload byte is in it
    };

    // Takes what it can from `bytes` (advancing it) and returns one piece; false when more
    // bytes are needed, with `broken` set when the stream is not frames.
    bool next(std::span<const std::uint8_t>& bytes, Piece& piece, bool& broken);

  private:
    std::array<std::uint8_t, kHeaderBytes> header_{};
    std::size_t headerHave_ = 0;
    FrameKind kind_ = FrameKind::Data;
    std::uint32_t left_ = 0;  // payload bytes of the current frame still to come
    bool inFrame_ = false;
    // Short payloads of control frames are gathered whole.
    std::array<std::uint8_t, 4> small_{};
    std::size_t smallHave_ = 0;
};

}  // namespace kelvra::sim::gpibbus
