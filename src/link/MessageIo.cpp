#include "link/MessageIo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "link/GpibTransport.h"
#include "link/LinkLifecycle.h"
#include "link/PieceBlockReader.h"
#include "link/SocketTransport.h"
#include "link/VisaTransport.h"

namespace kelvra {

namespace {

bool overGpib(const InstrumentLink& link) {
    return link.interfaceKind == KindGpib;
}

bool overSocket(const InstrumentLink& link) {
    return link.interfaceKind == KindTcpip;
}

// USB, VXI-11 and any other kind but GPIB and TCP/IP go through the VISA library.
bool overVisa(const InstrumentLink& link) {
    return link.interfaceKind != KindGpib && link.interfaceKind != KindTcpip;
}

std::string_view upToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The capacity a read buffer offers: everything but the byte for the closing NUL.
std::uint32_t capacityOf(std::span<char> buffer) {
    if (buffer.empty()) {
        return 0;
    }
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(buffer.size() - 1, std::numeric_limits<std::int32_t>::max()));
}

// The pieces of a message. Over GPIB only the terminator carries END: command text and block
// header are sent with end-of-transfer off, and block data keeps the setting the piece before
// it (or the board's open sequence) left, which is off.
enum class Piece { Text, Data };

LinkStatus sendPiece(InstrumentLink& link, std::span<const char> bytes, Piece piece = Piece::Text) {
    if (overGpib(link)) {
        if (piece == Piece::Text) {
            setGpibEndOfTransfer(link, false);
        }
        return sendGpibBytes(link, bytes);
    }
    if (overVisa(link)) {
        return visaWrite(link, bytes);
    }
    return overSocket(link) ? sendBytes(link, bytes) : LinkFailed;
}

LinkStatus sendTerminator(InstrumentLink& link) {
    static constexpr char kLineFeed[] = {'\n'};
    if (overGpib(link)) {
        setGpibEndOfTransfer(link, true);
        return sendGpibBytes(link, kLineFeed);
    }
    if (overVisa(link)) {
        return visaWriteWithEnd(link, kLineFeed);
    }
    return sendPiece(link, kLineFeed);
}

}  // namespace

LinkStatus writeCommand(InstrumentLink& link, std::uint16_t address, std::string_view text) {
    text = upToNul(text);
    if (text.empty()) {
        return LinkDone;
    }
    markStart(link);
    LinkStatus status = addressForWrite(link, address);
    if (status != LinkDone) {
        return status;
    }
    status = sendPiece(link, text);
    if (status != LinkDone) {
        return status;
    }
    return sendTerminator(link);
}

LinkStatus writeCommandWithBlock(InstrumentLink& link, std::uint16_t address,
                                 std::string_view command, std::span<const char> data,
                                 bool withHeader, bool withTerminator) {
    if (data.empty()) {
        return LinkDone;
    }
    if (data.size() > kMaxBlockLength) {
        // The header's count digit holds nine length digits at most.
        return LinkFailed;
    }
    markStart(link);
    command = upToNul(command);
    LinkStatus status = addressForWrite(link, address);
    if (status != LinkDone) {
        return status;
    }
    if (!command.empty()) {
        status = sendPiece(link, command);
        if (status != LinkDone) {
            return status;
        }
    }
    if (withHeader) {
        const std::string header = formatBlockHeader(static_cast<std::uint32_t>(data.size()));
        status = sendPiece(link, header);
        if (status != LinkDone) {
            return status;
        }
    }
    status = sendPiece(link, data, Piece::Data);
    if (status != LinkDone || !withTerminator) {
        return status;
    }
    return sendTerminator(link);
}

LinkStatus readReply(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& count) {
    count = 0;
    markStart(link);
    if (overGpib(link)) {
        LinkStatus status = addressForRead(link, address);
        if (status != LinkDone) {
            return status;
        }
        status = receiveGpibBytes(link, buffer.first(capacityOf(buffer) + std::size_t{1}), count);
        // The last byte received is the line feed that ends the reply; it goes, whatever it is.
        if (status == LinkDone && count > 0) {
            buffer[--count] = '\0';
        }
        return status;
    }
    if (overVisa(link)) {
        const LinkStatus status =
            visaRead(link, buffer.first(capacityOf(buffer) + std::size_t{1}), count);
        // The last byte received is the line feed that ends the reply.
        if (status == LinkDone && count > 0) {
            buffer[--count] = '\0';
        }
        return status;
    }
    if (!overSocket(link)) {
        return LinkFailed;
    }
    const LinkStatus status = receiveLine(link, buffer.first(capacityOf(buffer)));
    count = static_cast<std::uint32_t>(link.socketCount);
    return status;
}

LinkStatus readBytes(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& count) {
    const std::uint32_t maximum = capacityOf(buffer);
    if (maximum == 0) {
        return LinkDone;
    }
    markStart(link);
    count = 0;
    if (overGpib(link)) {
        const LinkStatus status = addressForRead(link, address);
        if (status != LinkDone) {
            return status;
        }
        return receiveGpibBytes(link, buffer.first(maximum + std::size_t{1}), count);
    }
    if (overVisa(link)) {
        return visaRead(link, buffer.first(capacityOf(buffer) + std::size_t{1}), count);
    }
    // A socket reply is read by lines or blocks; this piecewise read is for the other transports.
    return LinkFailed;
}

LinkStatus readBlock(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& length, BlockInfo& info) {
    length = 0;
    info = BlockInfo{};
    if (!overSocket(link)) {
        if (capacityOf(buffer) == 0) {
            return LinkDone;
        }
        markStart(link);
        const PieceReader readPiece = [&link, address](std::span<char> into, std::uint32_t& count) {
            return readBytes(link, address, into, count);
        };
        return readBlockInPieces(readPiece, buffer, length, info);
    }
    const LinkStatus status = receiveBlock(link, buffer.first(capacityOf(buffer)), info);
    // The last byte kept is the line feed after the data (or the end of a plain line).
    const auto count = static_cast<std::uint32_t>(link.socketCount);
    length = count > 0 ? count - 1 : 0;
    if (status == LinkDone) {
        buffer[length] = '\0';
    }
    return status;
}

LinkStatus readBlock(InstrumentLink& link, std::uint16_t address, std::span<char> buffer,
                     std::uint32_t& length) {
    BlockInfo ignored;
    return readBlock(link, address, buffer, length, ignored);
}

}  // namespace kelvra
