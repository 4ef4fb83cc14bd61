/*
 * Fills the link for the command line. The desktop program's settings are read first, then the
 * command-line interface is laid over them, with host names resolved to a dotted IPv4 address
 * through getaddrinfo, and then any timeout override is applied. describeConnection formats the
 * resulting link for messages.
 */
#include "cli/Connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>

namespace kelvra::cli {

namespace {

// The dotted IPv4 address of a host name (or of a dotted address itself).
bool resolveIpv4(const std::string& host, std::string& address, std::string& error) {
    addrinfo hints{};
    // AF_INET limits the results to IPv4, and only the first result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        error = "cannot find the IPv4 address of " + host + ": " + ::gai_strerror(status);
        return false;
    }
    std::array<char, INET_ADDRSTRLEN> text{};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool converted =
        ::inet_ntop(AF_INET, &ipv4->sin_addr, text.data(), text.size()) != nullptr;
    ::freeaddrinfo(found);
    if (!converted) {
        error = "cannot find the IPv4 address of " + host;
        return false;
    }
    address = text.data();
    return true;
}

}  // namespace

std::string desktopProgramBeside(std::string_view ownPath) {
    // "/opt/k/kelvra-cli" gives "/opt/k/kelvra"; a path with no slash gives the bare name.
    const std::size_t slash = ownPath.rfind('/');
    if (slash == std::string_view::npos) {
        return "kelvra";
    }
    return std::string(ownPath.substr(0, slash + 1)) + "kelvra";
}

bool configureConnection(const CliOptions& options, std::string_view ownPath, ProgramState& state,
                         std::string& error) {
    InstrumentLink& link = state.link;
    // An empty own path skips the settings file, leaving the link as it was.
    if (!ownPath.empty()) {
        readSettings(state.settings, desktopProgramBeside(ownPath), link, state.gpibAddress);
    }
    if (options.connection) {
        const ConnectionChoice& choice = *options.connection;
        link.interfaceKind = choice.kind;
        switch (choice.kind) {
            case KindTcpip:
            case KindVxi11:
                // Both TCP/IP and VXI-11 store the resolved address; only TCP/IP can carry a port.
                if (!resolveIpv4(choice.host, link.ipAddress, error)) {
                    return false;
                }
                if (choice.port) {
                    link.tcpPort = *choice.port;
                }
                break;
            case KindUsb:
                link.usbVendorId = choice.usbVendorId;
                link.usbProductId = choice.usbProductId;
                link.usbSerial = choice.usbSerial;
                break;
            // Parsing produces no other kind here, so this branch is GPIB.
            default:
                state.gpibAddress = choice.gpibAddress;
                link.gpibBoard = choice.gpibBoard;
                break;
        }
    }
    if (options.timeoutSeconds) {
        // The product fits in 32 bits because parsing caps the seconds at kMaxTimeoutSeconds.
        link.timeoutOverrideMs = *options.timeoutSeconds * 1000;
    }
    return true;
}

std::string describeConnection(const ProgramState& state) {
    const InstrumentLink& link = state.link;
    // snprintf truncates a long host or serial so that the text fits in 95 characters.
    std::array<char, 96> text{};
    switch (link.interfaceKind) {
        case KindTcpip:
            std::snprintf(text.data(), text.size(), "TCP/IP at %s:%u", link.ipAddress.c_str(),
                          static_cast<unsigned>(link.tcpPort));
            break;
        case KindVxi11:
            std::snprintf(text.data(), text.size(), "VXI-11 at %s", link.ipAddress.c_str());
            break;
        case KindUsb:
            std::snprintf(text.data(), text.size(), "USB %04X:%04X:%s",
                          static_cast<unsigned>(link.usbVendorId),
                          static_cast<unsigned>(link.usbProductId), link.usbSerial.c_str());
            break;
        case KindGpib:
            std::snprintf(text.data(), text.size(), "GPIB address %d on board %d",
                          static_cast<int>(state.gpibAddress), static_cast<int>(link.gpibBoard));
            break;
        default:
            std::snprintf(text.data(), text.size(), "interface %d",
                          static_cast<int>(link.interfaceKind));
            break;
    }
    return text.data();
}

}  // namespace kelvra::cli
