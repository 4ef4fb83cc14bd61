#include "link/GpibTransport.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/LinkWait.h"

namespace kelvra {

namespace {

bool failed(const GpibDriver& driver) {
    return (driver.ibsta & gpib::kStatusErr) != 0;
}

// The board's configuration at every open, in order; each step is checked before the next.
// The board is primary address 0 with no secondary address, has no driver time-out (the link
// times out itself), no end-of-string features and no automatic END, standard handshake timing;
// it takes system control, clears the interface, turns autopoll off and asserts remote enable.
using ConfigurationStep = void (*)(GpibDriver& driver, int board);
constexpr ConfigurationStep kConfiguration[] = {
    [](GpibDriver& d, int board) { d.ibpad(board, 0); },
    [](GpibDriver& d, int board) { d.ibsad(board, 0); },
    [](GpibDriver& d, int board) { d.ibtmo(board, 0); },
    [](GpibDriver& d, int board) { d.ibeos(board, 0); },
    [](GpibDriver& d, int board) { d.ibeot(board, 0); },
    [](GpibDriver& d, int board) { d.ibconfig(board, gpib::kOptionTiming, 1); },
    [](GpibDriver& d, int board) { d.ibrsc(board, 1); },
    [](GpibDriver& d, int board) { d.ibsic(board); },
    [](GpibDriver& d, int board) { d.ibconfig(board, gpib::kOptionAutopoll, 0); },
    [](GpibDriver& d, int board) { d.ibsre(board, 1); },
};

// The command bytes that make `instrument` listener or talker and the board (primary address 0)
// the other, preceded by the HS488 configuration when it is pending.
LinkStatus address(InstrumentLink& link, std::uint16_t instrument, bool forWrite) {
    if (link.interfaceKind != KindGpib) {
        return LinkDone;
    }
    constexpr unsigned char kBoardAddress = 0;
    std::array<unsigned char, 6> bytes{};
    std::size_t n = 0;
    bytes[n++] = gpib::kUnlisten;
    bytes[n++] = gpib::kUntalk;
    if (link.hs488Pending != 0) {
        bytes[n++] = gpib::kConfigureEnable;
        bytes[n++] = static_cast<unsigned char>(gpib::kSecondaryBase + link.hs488Index);
        link.hs488Pending = 0;
    }
    // The sums are taken in 8 bits; the caller's address is not range-checked.
    const auto instrumentByte = static_cast<unsigned char>(instrument);
    if (forWrite) {
        bytes[n++] = static_cast<unsigned char>(gpib::kListenBase + instrumentByte);
        bytes[n++] = static_cast<unsigned char>(gpib::kTalkBase + kBoardAddress);
    } else {
        bytes[n++] = static_cast<unsigned char>(gpib::kTalkBase + instrumentByte);
        bytes[n++] = static_cast<unsigned char>(gpib::kListenBase + kBoardAddress);
    }
    link.gpib.ibcmda(link.gpibDescriptor, bytes.data(), static_cast<long>(n));
    return waitGpib(link, static_cast<std::int32_t>(n));
}

}  // namespace

LinkStatus openGpib(InstrumentLink& link) {
    GpibDriver& driver = link.gpib;
    std::array<char, 16> boardName{};
    std::snprintf(boardName.data(), boardName.size(), "GPIB%d", static_cast<int>(link.gpibBoard));
    if (link.gpibDescriptor < 0) {
        link.gpibDescriptor = static_cast<std::int16_t>(driver.ibfindA(boardName.data()));
        if (link.gpibDescriptor < 0) {
            return LinkFailed;
        }
    }
    for (const ConfigurationStep step : kConfiguration) {
        step(driver, link.gpibDescriptor);
        if (checkGpib(link) != LinkDone) {
            return LinkFailed;
        }
    }
    // Interrupts and DMA only speed the board up; it works without them, so these go unchecked.
    driver.ibconfig(link.gpibDescriptor, gpib::kOptionInterrupts, 1);
    driver.ibdma(link.gpibDescriptor, 1);
    return LinkDone;
}

LinkStatus checkGpib(InstrumentLink& link) {
    GpibDriver& driver = link.gpib;
    if (!failed(driver)) {
        return LinkDone;
    }
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%x", static_cast<unsigned>(driver.ibsta));
    link.statusText = text.data();
    // The interface clear overwrites the copies; they keep telling why the transfer failed.
    const std::array<std::int32_t, 4> failure = {driver.ibsta, driver.iberr, driver.ibcnt,
                                                 driver.ibcntl};
    driver.ibsic(link.gpibDescriptor);
    driver.ibsta = failure[0];
    driver.iberr = failure[1];
    driver.ibcnt = failure[2];
    driver.ibcntl = failure[3];
    return LinkFailed;
}

LinkStatus waitGpib(InstrumentLink& link, std::int32_t expected) {
    GpibDriver& driver = link.gpib;
    const int ud = link.gpibDescriptor;
    // Mask 0 returns the status at once: the wait spins, dispatching one frame event a round.
    // A status with ERR and without CMPL means the poll itself failed (no driver, no such
    // board): the transfer can never be seen complete, so the wait ends there.
    const WaitOutcome outcome = runLinkWait(link, [&driver, ud] {
        const int status = driver.ibwait(ud, 0);
        if ((status & gpib::kStatusCmpl) != 0) {
            return PollStep::Complete;
        }
        return (status & gpib::kStatusErr) != 0 ? PollStep::Failed : PollStep::Pending;
    });
    if (outcome != WaitCompleted) {
        // Stopped, so that nothing writes into the caller's buffer after this returns.
        const std::array<std::int32_t, 2> failedPoll = {driver.iberr, driver.ibcntl};
        driver.ibstop(ud);
        if (outcome == WaitFailed) {
            driver.iberr = failedPoll[0];
            driver.ibcnt = driver.ibcntl = failedPoll[1];
        } else {
            driver.iberr = outcome;
        }
        driver.ibsta |= gpib::kStatusErr;
        checkGpib(link);
        return LinkFailed;
    }
    // From here the counts and codes decide; checkGpib only records and clears after an error.
    LinkStatus status = LinkDone;
    if (expected > 1) {
        driver.ibwait(ud, 0);
        if (driver.ibcntl != expected) {
            driver.ibsta |= gpib::kStatusErr;
            if (driver.iberr == 0) {
                driver.iberr = WaitShortTransfer;
            }
            status = LinkFailed;
        }
    } else if (expected == 1 && driver.iberr == gpib::kErrorNoListeners) {
        driver.ibsta |= gpib::kStatusErr;
        status = LinkFailed;
    }
    checkGpib(link);
    return status;
}

LinkStatus addressForWrite(InstrumentLink& link, std::uint16_t address) {
    return kelvra::address(link, address, true);
}

LinkStatus addressForRead(InstrumentLink& link, std::uint16_t address) {
    return kelvra::address(link, address, false);
}

void setGpibEndOfTransfer(InstrumentLink& link, bool on) {
    link.gpib.ibeot(link.gpibDescriptor, on ? 1 : 0);
}

LinkStatus sendGpibBytes(InstrumentLink& link, std::span<const char> bytes) {
    link.gpib.ibwrta(link.gpibDescriptor, bytes.data(), static_cast<long>(bytes.size()));
    return waitGpib(link, static_cast<std::int32_t>(bytes.size()));
}

LinkStatus receiveGpibBytes(InstrumentLink& link, std::span<char> buffer, std::uint32_t& count) {
    count = 0;
    if (buffer.empty()) {
        return LinkDone;
    }
    const std::size_t maximum = buffer.size() - 1;
    link.gpib.ibrda(link.gpibDescriptor, buffer.data(), static_cast<long>(maximum));
    const LinkStatus status = waitGpib(link, 0);
    // The driver's count is trusted only as far as the buffer goes.
    count = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(link.gpib.ibcntl, 0, static_cast<std::int64_t>(maximum)));
    buffer[count] = '\0';
    return status;
}

}  // namespace kelvra
