#include "link/FileBlockRead.h"

#include <algorithm>
#include <vector>

#include "link/MessageIo.h"
#include "link/SocketReceiveStep.h"
#include "link/SocketTransport.h"

namespace kelvra {

namespace {

// Hands at most what the header announced to the sink; what follows the data (its line feed)
// is not part of the file.
LinkStatus deliver(const BlockSink& sink, const BlockInfo& info, std::span<const char> bytes,
                   std::uint64_t& delivered) {
    const std::uint64_t wanted = info.announced - delivered;
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), wanted));
    if (take == 0) {
        return LinkDone;
    }
    if (!sink(bytes.first(take))) {
        return LinkFailed;
    }
    delivered += take;
    return LinkDone;
}

LinkStatus readOverSocket(InstrumentLink& link, std::vector<char>& buffer, const BlockSink& sink,
                          BlockInfo& info, std::uint64_t& delivered) {
    LinkStatus status = receiveBlock(link, buffer, info);
    if (!info.isBlock) {
        return status;
    }
    const auto kept = static_cast<std::size_t>(std::max(link.socketCount, 0));
    if (const LinkStatus handed = deliver(sink, info, std::span(buffer).first(kept), delivered);
        handed != LinkDone) {
        return handed;
    }
    // The buffer filled before the data was in: every byte still to come up to the announced
    // length is data, asked for exactly so nothing after it is taken.
    while (status == LinkDone && delivered < info.announced) {
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), info.announced - delivered));
        const ReceiveStep step = waitAndReceive(link, std::span(buffer).first(want));
        status = step.status;
        if (status == LinkDone) {
            status = deliver(sink, info, std::span(buffer).first(step.count), delivered);
        }
    }
    return status;
}

LinkStatus readInPieces(InstrumentLink& link, std::uint16_t address, std::vector<char>& buffer,
                        const BlockSink& sink, BlockInfo& info, std::uint64_t& delivered) {
    std::uint32_t length = 0;
    LinkStatus status = readBlock(link, address, buffer, length, info);
    if (!info.isBlock) {
        return status;
    }
    if (const LinkStatus handed = deliver(sink, info, std::span(buffer).first(length), delivered);
        handed != LinkDone) {
        return handed;
    }
    // The instrument goes on with the same reply until it ends the message with its last byte.
    const std::size_t piece = buffer.size() - 1;
    while (status == LinkDone && delivered < info.announced && length == piece) {
        status = readBytes(link, address, buffer, length);
        if (status == LinkDone) {
            status = deliver(sink, info, std::span(buffer).first(length), delivered);
        }
    }
    return status;
}

}  // namespace

LinkStatus readFileBlock(InstrumentLink& link, std::uint16_t address, const BlockSink& sink,
                         BlockInfo& info, std::uint64_t& delivered) {
    info = BlockInfo{};
    delivered = 0;
    if (link.interfaceKind == KindTcpip) {
        std::vector<char> buffer(kFileBlockPiece);
        return readOverSocket(link, buffer, sink, info, delivered);
    }
    // Read buffers hold one byte more than they take, for the NUL that ends what was read.
    std::vector<char> buffer(kFileBlockPiece + 1);
    return readInPieces(link, address, buffer, sink, info, delivered);
}

}  // namespace kelvra
