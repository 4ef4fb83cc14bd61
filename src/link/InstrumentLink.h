#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/GpibDriver.h"
#include "platform/MessagePump.h"
#include "platform/TcpSocket.h"
#include "platform/TickClock.h"

namespace kelvra {

class VisaLibrary;

// Transport codes; also the interface dialog's radio button ids and the stored setting.
using InterfaceKind = std::int16_t;
inline constexpr InterfaceKind KindGpib = 73;
inline constexpr InterfaceKind KindTcpip = 74;
inline constexpr InterfaceKind KindUsb = 76;
inline constexpr InterfaceKind KindVxi11 = 77;
inline constexpr InterfaceKind KindNone = 70;

// Result of every link operation: 0 done, 1 failed; the reason stays in the link.
using LinkStatus = std::uint16_t;
inline constexpr LinkStatus LinkDone = 0;
inline constexpr LinkStatus LinkFailed = 1;

// Why a transport wait ended badly.
using WaitOutcome = std::int16_t;
inline constexpr WaitOutcome WaitCompleted = 0;  // the wait ended by completion
inline constexpr WaitOutcome WaitTimedOut = 128;
inline constexpr WaitOutcome WaitAborted = 129;
inline constexpr WaitOutcome WaitShortTransfer = 130;
inline constexpr WaitOutcome WaitFailed = 131;

// Defaults of the connection settings, used until a settings file says otherwise.
inline constexpr const char* kDefaultIpAddress = "127.0.0.1";  // where vnasim listens by default
inline constexpr std::uint16_t kDefaultTcpPort = 5000;
// Vendor and product IDs from the top of the 16-bit range, which no vendor has been given.
inline constexpr std::uint32_t kDefaultUsbVendorId = 0xFFF0;
inline constexpr std::uint32_t kDefaultUsbProductId = 0x7357;
inline constexpr const char* kInitialUsbSerial = "12345";

// Longest text of the IP address and the USB serial (their buffers hold 32 bytes with the NUL).
inline constexpr std::size_t kLinkTextMax = 31;
// Longest `statusText` (256 bytes with the NUL).
inline constexpr std::size_t kStatusTextMax = 255;

// The address a TCP/IP connect uses: family IPv4, port and address in network byte order.
struct SocketAddress {
    std::uint16_t family = 0;
    std::uint16_t port = 0;
    std::uint32_t address = 0;
};

// The one connection to the instrument: the user's interface choice and addresses, the handles of
// whichever transport is open, the operation timer and time-out, and the detail of the last
// failure. The operations on it live beside this file, one transport per file.
struct InstrumentLink {
    std::string statusText;
    std::int16_t gpibDescriptor = -1;
    std::int16_t gpibBoard = 0;
    std::int16_t hs488Index = 3;
    std::int16_t hs488Pending = 1;
    InterfaceKind interfaceKind = KindGpib;
    std::uint16_t tcpPort = kDefaultTcpPort;
    std::string ipAddress = kDefaultIpAddress;
    std::uint32_t usbVendorId = kDefaultUsbVendorId;
    std::uint32_t usbProductId = kDefaultUsbProductId;
    std::string usbSerial = kInitialUsbSerial;
    std::uint32_t visaCount = 0;
    std::int16_t visaStatus = 0;
    std::int16_t visaError = 0;
    std::int16_t visaManagerOpen = 0;
    std::int16_t visaSessionOpen = 0;
    InterfaceKind connectedKind = KindNone;
    std::uint32_t visaManager = 0;
    std::uint32_t visaSession = 0;
    TcpSocket socketHandle;
    SocketAddress socketAddress;
    std::int32_t socketCount = 0;
    std::int16_t socketWaitStatus = 0;
    std::int16_t winsockStarted = 0;
    std::uint32_t startTick = 0;
    std::uint32_t timeoutMs = 0;
    std::uint32_t timeoutOverrideMs = 0;  // when not 0, the time-out of every exchange
    std::int16_t waiting = 0;
    // The GPIB driver library, loaded on first use, with the copies of its status variables.
    GpibDriver gpib;

    // What the waits reach outside the link, set by attachLink. Not owned; null means the
    // default: the system clock, no event loop (nothing dispatched), the link's own stop flag.
    TickClock* clock = nullptr;
    MessagePump* pump = nullptr;
    bool* stopRequested = nullptr;
    bool ownStopRequested = false;
    // The VISA library for USB and VXI-11, set by attachVisa; null means the system's choice
    // (a VISA library installed on the system, else the built-in one).
    VisaLibrary* visaLibrary = nullptr;
};

// The clock the link times its operations with.
inline TickClock& linkClock(const InstrumentLink& link) {
    return link.clock != nullptr ? *link.clock : systemTickClock();
}

// The program-wide stop request as the link sees it.
inline bool& linkStopFlag(InstrumentLink& link) {
    return link.stopRequested != nullptr ? *link.stopRequested : link.ownStopRequested;
}

}  // namespace kelvra
