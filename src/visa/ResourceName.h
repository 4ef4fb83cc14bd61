#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::visa {

// An instrument resource text taken apart: "TCPIP[board]::host[::device]::INSTR" or
// "USB[board]::vendor::product::serial[::interface]::INSTR", without regard to case. Numbers
// are decimal or hexadecimal with "0x".
struct ResourceName {
    enum class Kind { Vxi11, Usb };
    Kind kind = Kind::Vxi11;
    std::string host;
    std::string device = "inst0";  // the VXI-11 device name
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
};

// False when the text is no resource this library serves.
bool parseResourceName(std::string_view text, ResourceName& name);

}  // namespace kelvra::visa
