/*
 * Drives the simulator's GPIB bus device directly with encoded frames, without a socket. send
 * encodes a frame and hands it to receive, and produced collects what the device emits and parses
 * it back with FrameReader. The device runs over an Interpreter and a family-one DriveFileSystem
 * on a temporary drive C:, at bus address 6. Talk frames grant a byte allowance; talkOut grants
 * one and drains frames until the device is quiet. Tests use this to check how replies are split,
 * ended, dropped or cleared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BusDevice.h"
#include "BusProtocol.h"
#include "DriveFileSystem.h"
#include "Interpreter.h"
#include "support/TempDir.h"

namespace kelvra::sim::gpibbus {
namespace {

using test::TempDir;

struct Frame {
    FrameKind kind;
    std::string payload;
    bool operator==(const Frame&) const = default;
};

// A frame is the header from frameHeader, built from the kind and payload length, followed by the
// payload bytes.
std::vector<std::uint8_t> encode(FrameKind kind, const std::string& payload) {
    const auto header = frameHeader(kind, static_cast<std::uint32_t>(payload.size()));
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The count goes lowest byte first: 7 becomes the bytes 07 00 00 00.
std::string talkPayload(std::uint32_t count) {
    return std::string{static_cast<char>(count), static_cast<char>(count >> 8),
                       static_cast<char>(count >> 16), static_cast<char>(count >> 24)};
}

// The instrument as a bus device over a temporary drive C:, and the frames it sends, whole.
class BusDeviceTest : public ::testing::Test {
  protected:
    BusDeviceTest()
        : files_({DriveSpec{'C', drive_.path(), {}}}, Family::One),
          interpreter_(config_, files_),
          device_(interpreter_, Faults{}, 6) {
        // The device's first output is a Hello frame carrying its address, 6. Checking it here
        // means every later produced call sees only what follows.
        EXPECT_EQ(produced(), (std::vector<Frame>{{FrameKind::Hello, "\x06"}}));
    }

    bool send(FrameKind kind, const std::string& payload) {
        return device_.receive(encode(kind, payload));
    }
    bool talk(std::uint32_t count) { return send(FrameKind::Talk, talkPayload(count)); }

    std::vector<Frame> produced() {
        std::vector<std::uint8_t> out;
        // The time the device asks to be woken is not used by these tests.
        std::optional<BusDevice::Clock::time_point> wakeAt;
        device_.produce(out, BusDevice::Clock::now(), wakeAt);
        std::vector<Frame> frames;
        FrameReader reader;
        std::span<const std::uint8_t> bytes(out);
        FrameReader::Piece piece;
        bool broken = false;
        // The reader takes whole frames off the front of bytes until none are left or the data is
        // malformed.
        while (reader.next(bytes, piece, broken)) {
            frames.push_back({piece.kind, std::string(piece.payload.begin(), piece.payload.end())});
        }
        EXPECT_FALSE(broken);
        return frames;
    }

    // Everything the device says while it may talk `count` bytes, one frame at a time.
    std::vector<Frame> talkOut(std::uint32_t count) {
        EXPECT_TRUE(talk(count));
        std::vector<Frame> all;
        // The loop stops at the first call that yields no frames.
        for (std::vector<Frame> more = produced(); !more.empty(); more = produced()) {
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    TempDir drive_;
    SimConfig config_;
    DriveFileSystem files_;
    Interpreter interpreter_;
    BusDevice device_;
};

TEST_F(BusDeviceTest, TalksOnlyAsFarAsAllowedWithEndOnTheLastByte) {
    ASSERT_TRUE(send(FrameKind::Data, "FMT0; *IDN?"));
    ASSERT_TRUE(send(FrameKind::DataEnd, "\n"));
    // Nothing is said before a Talk frame grants bytes, even though the reply is ready.
    EXPECT_TRUE(produced().empty());  // not addressed to talk yet
    // With 7 bytes allowed, only "VNASIM," goes out. It is sent as Data, not DataEnd, because more
    // of the reply remains.
    const std::vector<Frame> first = talkOut(7);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (Frame{FrameKind::Data, "VNASIM,"}));
    // The remaining 20 bytes fit in 1000, so they go in one DataEnd frame ending with the line
    // feed.
    const std::vector<Frame> rest = talkOut(1000);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].kind, FrameKind::DataEnd);
    EXPECT_EQ(rest[0].payload, "KT7200,100042,1.0.0\n");
    EXPECT_TRUE(talkOut(10).empty());  // the reply ended: nothing more to say
}

TEST_F(BusDeviceTest, EndWithoutALineFeedEndsTheMessage) {
    // DataEnd alone ends the message, so *ESR? is answered without a trailing line feed.
    ASSERT_TRUE(send(FrameKind::DataEnd, "*ESR?"));
    EXPECT_EQ(talkOut(100), (std::vector<Frame>{{FrameKind::DataEnd, "0\n"}}));
}

TEST_F(BusDeviceTest, ANewMessageDropsTheUnreadReply) {
    ASSERT_TRUE(send(FrameKind::DataEnd, "*IDN?\n"));
    ASSERT_TRUE(send(FrameKind::DataEnd, "*ESR?\n"));
    // The second message replaced the first reply, so only the *ESR? answer "0" is heard.
    EXPECT_EQ(talkOut(100), (std::vector<Frame>{{FrameKind::DataEnd, "0\n"}}));
}

TEST_F(BusDeviceTest, ClearsStopTheTalkingAndDropWhatTheyName) {
    // Interface clear: a message it cut short is dropped, the reply waiting is kept.
    ASSERT_TRUE(send(FrameKind::DataEnd, "*ESR?\n"));
    // Data without an end leaves this DISKWR message unfinished.
    ASSERT_TRUE(send(FrameKind::Data, "DISKWR 'C:\\X.BIN', #15ab"));
    ASSERT_TRUE(talk(100));
    ASSERT_TRUE(send(FrameKind::Clear, std::string(1, '\1')));
    // Cleared is the only frame; the granted allowance was withdrawn.
    EXPECT_EQ(produced(), (std::vector<Frame>{{FrameKind::Cleared, ""}}));  // no talking left
    ASSERT_TRUE(send(FrameKind::DataEnd, "*IDN?\n"));
    const std::vector<Frame> reply = talkOut(100);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].payload.substr(0, 7), "VNASIM,");
    // The DISKWR cut short by the clear never wrote X.BIN.
    EXPECT_FALSE(std::filesystem::exists(drive_.path() / "X.BIN"));

    // Device clear: the reply waiting goes too.
    ASSERT_TRUE(send(FrameKind::DataEnd, "*IDN?\n"));
    ASSERT_TRUE(send(FrameKind::Clear, std::string(1, '\2')));
    EXPECT_EQ(talkOut(100), (std::vector<Frame>{{FrameKind::Cleared, ""}}));
}

TEST_F(BusDeviceTest, WhatIsNotFramesFromAControllerEndsTheConnection) {
    // A Hello from the other side, an unknown kind byte 'Z', or a clear byte other than 1 or 2
    // makes receive return false.
    EXPECT_FALSE(send(FrameKind::Hello, "\x05"));
    EXPECT_FALSE(device_.receive(std::vector<std::uint8_t>{'Z', 0, 0, 0, 0}));
    EXPECT_FALSE(send(FrameKind::Clear, std::string(1, '\7')));
}

}  // namespace
}  // namespace kelvra::sim::gpibbus
