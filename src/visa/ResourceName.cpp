/*
 * Splits a resource text at each "::" and checks the fields against the two forms this library
 * serves, filling a ResourceName for a VXI-11 host or for a USB vendor, product and serial. The
 * field count and the first field pick the form, the last field must be INSTR, and anything else
 * gives false. Interface names and INSTR compare without regard to case, while host, device and
 * serial are kept exactly as written.
 */
#include "ResourceName.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace kelvra::visa {

namespace {

// Each "::" ends a field, so empty fields survive: "a::::b" gives "a", "", "b", and a text without
// "::" gives one field holding the whole text.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find("::");
        fields.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return fields;
        }
        text.remove_prefix(end + 2);
    }
}

// The length check comes first because std::equal reads b for as many characters as a has.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "TCPIP", "TCPIP0", "USB3": the interface name followed by an optional board number.
bool isInterface(std::string_view field, std::string_view name) {
    // "TCPIP0" passes with board "0", and bare "TCPIP" passes because all_of is true on an empty
    // board; "TCPIPX" fails on the 'X'.
    if (field.size() < name.size() || !sameText(field.substr(0, name.size()), name)) {
        return false;
    }
    const std::string_view board = field.substr(name.size());
    return std::all_of(board.begin(), board.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// "0x1AB1" is read in base 16; "0x" alone is too short for the prefix, so it stays base 10 and
// fails at the 'x'. Values above 65535 fail with result_out_of_range.
bool parseId(std::string_view text, std::uint16_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    return !text.empty() && error == std::errc() && stop == end;
}

bool printable(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isgraph(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

bool parseResourceName(std::string_view text, ResourceName& name) {
    const std::vector<std::string_view> fields = splitFields(text);
    // At least the interface, one address field and INSTR are needed.
    if (fields.size() < 3 || !sameText(fields.back(), "INSTR")) {
        return false;
    }
    if (isInterface(fields[0], "TCPIP")) {
        // Three fields give a host alone, four give host and device; resetting `name` brings back
        // the "inst0" default when no device is given.
        if (fields.size() > 4 || !printable(fields[1])) {
            return false;
        }
        name = ResourceName{};
        name.kind = ResourceName::Kind::Vxi11;
        name.host = std::string(fields[1]);
        if (fields.size() == 4) {
            if (!printable(fields[2])) {
                return false;
            }
            name.device = std::string(fields[2]);
        }
        return true;
    }
    if (isInterface(fields[0], "USB")) {
        // The interface number, when given, is not needed: the driver's device file is per
        // interface already.
        if (fields.size() != 5 && fields.size() != 6) {
            return false;
        }
        name = ResourceName{};
        name.kind = ResourceName::Kind::Usb;
        // The serial is stored before the checks, so on false `name` may be partly filled.
        name.serial = std::string(fields[3]);
        return parseId(fields[1], name.vendorId) && parseId(fields[2], name.productId) &&
               printable(fields[3]);
    }
    return false;
}

}  // namespace kelvra::visa
