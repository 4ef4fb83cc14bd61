#include "link/FileBlockRead.h"

#include <algorithm>
#include <span>

#include "link/MessageIo.h"
#include "link/SocketReceiveStep.h"
#include "link/SocketTransport.h"

namespace kelvra {

namespace {

constexpr std::size_t kSmallestFirstBuffer = 64 * 1024;
constexpr std::size_t kLargestFirstBuffer = 64 * 1024 * 1024;
constexpr std::size_t kSmallestGrowth = 1024 * 1024;

std::size_t firstBufferSize(std::uint32_t sizeHint) {
    return std::clamp<std::size_t>(std::size_t{sizeHint} + 16, kSmallestFirstBuffer,
                                   kLargestFirstBuffer);
}

// Room for more data: grows by what is there already (at least 1 MiB), never past `limit`, so
// a header that announces much more than ever comes costs no more than what arrived.
void growTowards(std::vector<char>& data, std::size_t used, std::size_t limit) {
    if (data.size() < limit && data.size() - used == 0) {
        data.resize(std::min(limit, used + std::max(used, kSmallestGrowth)));
    }
}

LinkStatus readOverSocket(InstrumentLink& link, std::vector<char>& data, BlockInfo& info) {
    LinkStatus status = receiveBlock(link, data, info);
    std::size_t received = static_cast<std::size_t>(std::max(link.socketCount, 0));
    if (status != LinkDone || !info.isBlock) {
        // A plain line ends with its line feed; a failed read keeps what arrived.
        if (status == LinkDone && received > 0) {
            --received;
        }
        data.resize(received);
        return status;
    }
    // The buffer filled before the data and its line feed were in: the rest is still in the
    // socket, and every byte kept so far is data.
    const std::size_t whole = info.announced + 1;
    while (received < whole) {
        growTowards(data, received, whole);
        const std::size_t room = std::min(data.size(), whole) - received;
        const ReceiveStep step =
            waitAndReceive(link, std::span<char>(data.data() + received, room));
        if (step.status != LinkDone) {
            status = step.status;
            break;
        }
        received += step.count;
    }
    data.resize(std::min<std::size_t>(received, info.announced));
    return status;
}

LinkStatus readInPieces(InstrumentLink& link, std::uint16_t address, std::vector<char>& data,
                        BlockInfo& info) {
    const std::size_t capacity = data.size() - 1;
    std::uint32_t length = 0;
    LinkStatus status = readBlock(link, address, data, length, info);
    std::size_t received = length;
    if (status == LinkDone && info.isBlock && info.announced > capacity) {
        // The instrument goes on with the same reply: read the rest of the data and its line
        // feed, until the instrument ends the message.
        const std::size_t whole = info.announced + 1;
        received = capacity;
        while (received < whole) {
            growTowards(data, received, whole + 1);
            const std::size_t room = std::min(data.size() - 1, whole) - received;
            std::uint32_t n = 0;
            status = readBytes(link, address, std::span<char>(data.data() + received, room + 1), n);
            received += n;
            if (status != LinkDone || n < room) {
                break;
            }
        }
    }
    data.resize(info.isBlock ? std::min<std::size_t>(received, info.announced) : received);
    return status;
}

}  // namespace

LinkStatus readFileBlock(InstrumentLink& link, std::uint16_t address, std::vector<char>& data,
                         BlockInfo& info, std::uint32_t sizeHint) {
    info = BlockInfo{};
    data.assign(firstBufferSize(sizeHint) + 1, '\0');
    if (link.interfaceKind == KindTcpip) {
        data.pop_back();  // the socket receive needs no room for a NUL
        return readOverSocket(link, data, info);
    }
    return readInPieces(link, address, data, info);
}

}  // namespace kelvra
