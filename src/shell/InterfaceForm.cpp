/*
 * Translates between the link settings and the text and indexes of the interface dialog. It builds
 * the three combo lists and fills a form from the current values. It writes an accepted form back,
 * keeping the old value wherever an index or a hex id is invalid. readDecimal, readHex and
 * normaliseIpText parse the edits themselves, without locale dependence, and clamp values rather
 * than overflow.
 */
#include "shell/InterfaceForm.h"

#include <cstdio>
#include <limits>

#include "shell/DialogText.h"

namespace kelvra {

namespace {

// Addresses 00 to 30, boards GPIB0 to GPIB3, and HS488 as OFF followed by 1 to 15.
constexpr int kAddressCount = 31;
constexpr int kBoardCount = 4;
constexpr int kHs488Count = 16;
// The edits are read into 32-byte buffers; the serial keeps 16 characters of that.
constexpr std::size_t kEditReadMax = 31;
// The serial is counted in characters, after the byte cut.
constexpr std::size_t kSerialMaxChars = 16;

// The six C whitespace characters, tested directly so the result does not depend on the locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Out of range gives -1; fill shows that as no selection, and accept then keeps the old value.
int indexInList(int value, int count) {
    return value >= 0 && value < count ? value : -1;
}

std::string formatInt(const char* format, int value) {
    char buffer[16];
    // snprintf truncates into the 16-byte buffer and always terminates it.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Cuts to 31 bytes without splitting a UTF-8 character.
std::string editText(std::string_view text) {
    return std::string(cutToBytes(text, kEditReadMax));
}

}  // namespace

std::vector<std::string> gpibAddressEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i < kAddressCount; ++i) {
        // Two digits with a leading zero: 5 becomes "05".
        entries.push_back(formatInt("%2.2d", i));
    }
    return entries;
}

std::vector<std::string> gpibBoardEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i < kBoardCount; ++i) {
        entries.push_back(formatInt("GPIB%d", i));
    }
    return entries;
}

std::vector<std::string> hs488Entries() {
    std::vector<std::string> entries{"OFF"};
    for (int i = 1; i < kHs488Count; ++i) {
        entries.push_back(formatInt("%d", i));
    }
    return entries;
}

InterfaceForm fillInterfaceForm(const InstrumentLink& link, std::int16_t gpibAddress) {
    InterfaceForm form;
    form.gpibAddressIndex = indexInList(gpibAddress, kAddressCount);
    form.gpibBoardIndex = indexInList(link.gpibBoard, kBoardCount);
    form.hs488Index = indexInList(link.hs488Index, kHs488Count);
    // An unknown stored kind becomes 0, which checks no radio button.
    switch (link.interfaceKind) {
        case KindGpib:
        case KindTcpip:
        case KindUsb:
        case KindVxi11:
            form.checkedKind = link.interfaceKind;
            break;
        default:
            form.checkedKind = 0;
    }
    form.portText = std::to_string(link.tcpPort);
    form.ipText = link.ipAddress;
    // Vendor and product ids are shown as hex with at least four digits.
    form.vendorText = formatHexId(link.usbVendorId);
    form.productText = formatHexId(link.usbProductId);
    form.serialText = link.usbSerial;
    return form;
}

void acceptInterfaceForm(const InterfaceForm& form, InstrumentLink& link,
                         std::int16_t& gpibAddress) {
    // An unknown kind keeps the link's current one.
    switch (form.checkedKind) {
        case KindGpib:
        case KindTcpip:
        case KindUsb:
        case KindVxi11:
            link.interfaceKind = form.checkedKind;
            break;
        default:
            break;
    }
    if (indexInList(form.gpibAddressIndex, kAddressCount) >= 0) {
        gpibAddress = static_cast<std::int16_t>(form.gpibAddressIndex);
    }
    if (indexInList(form.gpibBoardIndex, kBoardCount) >= 0) {
        link.gpibBoard = static_cast<std::int16_t>(form.gpibBoardIndex);
    }
    if (indexInList(form.hs488Index, kHs488Count) >= 0) {
        link.hs488Index = static_cast<std::int16_t>(form.hs488Index);
    }
    // The IP address and the port are always replaced. Text with no number gives 0, and the cast
    // keeps the low 16 bits, so 70000 becomes 4464.
    link.ipAddress = normaliseIpText(editText(form.ipText));
    link.tcpPort = static_cast<std::uint16_t>(readDecimal(editText(form.portText)));
    // A vendor or product text with no hex digit keeps the old id.
    if (const auto vendor = readHex(editText(form.vendorText))) {
        link.usbVendorId = *vendor;
    }
    if (const auto product = readHex(editText(form.productText))) {
        link.usbProductId = *product;
    }
    // Cut first to 31 bytes, then to 16 characters.
    link.usbSerial = std::string(cutToChars(editText(form.serialText), kSerialMaxChars));
}

// Skips leading blanks, takes an optional sign, then digits until the first non-digit; no digits
// gives 0. The value is capped at 2^31 while reading, so "-99999999999" gives INT32_MIN and a
// large positive number gives INT32_MAX. "  -12x" gives -12.
std::int32_t readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit + 1) {
            value = kLimit + 1;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-value);
    }
    return static_cast<std::int32_t>(value > kLimit ? kLimit : value);
}

std::optional<std::uint32_t> readHex(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" counts as a prefix only when a digit follows; otherwise the "0" is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    // There is no number if no hex digit follows the blanks, the sign and the prefix.
    if (i >= text.size() || hexDigit(text[i]) < 0) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint64_t>(hexDigit(text[i]));
        // Capped at 0xFFFFFFFF while reading, so long input cannot overflow.
        if (value > 0xFFFFFFFFu) {
            value = 0xFFFFFFFFu;
        }
    }
    const auto result = static_cast<std::uint32_t>(value);
    // A minus sign wraps modulo 2^32: "-1" gives 0xFFFFFFFF.
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

std::string normaliseIpText(std::string_view text) {
    std::int16_t parts[4] = {0, 0, 0, 0};
    std::size_t start = 0;
    for (int p = 0; p < 4 && start <= text.size(); ++p) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        parts[p] = static_cast<std::int16_t>(readDecimal(text.substr(start, end - start)));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return buffer;
}

std::string formatHexId(std::uint32_t id) {
    char buffer[16];
    // At least four uppercase hex digits: 0x1A gives "001A". Eight digits fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%.4X", id);
    return buffer;
}

}  // namespace kelvra
