/*
 * Tests the bridge between a stored instrument link and the interface settings form.
 * fillInterfaceForm turns an InstrumentLink plus a GPIB address into list indexes and edit texts,
 * and acceptInterfaceForm parses an edited form back into the same link and address. Most tests
 * fill a form first and then change one field, so each case isolates how a single text or index is
 * read back. Stored values outside their lists show as -1 and are left untouched on accept.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/InterfaceForm.h"

namespace kelvra {
namespace {

// Concatenates the piece the given number of times; zero or negative gives an empty string.
std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

TEST(InterfaceForm, ListEntries) {
    // The lists are the two-digit addresses 00 to 30, the boards GPIB0 to GPIB3, and OFF followed
    // by 1 to 15 for HS488.
    const auto addresses = gpibAddressEntries();
    ASSERT_EQ(addresses.size(), 31u);
    EXPECT_EQ(addresses[0], "00");
    EXPECT_EQ(addresses[6], "06");
    EXPECT_EQ(addresses[30], "30");
    EXPECT_EQ(gpibBoardEntries(), (std::vector<std::string>{"GPIB0", "GPIB1", "GPIB2", "GPIB3"}));
    const auto hs488 = hs488Entries();
    ASSERT_EQ(hs488.size(), 16u);
    EXPECT_EQ(hs488[0], "OFF");
    EXPECT_EQ(hs488[1], "1");
    EXPECT_EQ(hs488[15], "15");
}

TEST(InterfaceForm, FillShowsTheSettings) {
    InstrumentLink link;
    link.interfaceKind = KindVxi11;
    link.gpibBoard = 2;
    link.hs488Index = 0;
    link.tcpPort = 65535;
    link.ipAddress = "10.0.0.7";
    link.usbVendorId = 0x1AB;
    link.usbProductId = 0x12345;
    link.usbSerial = "SER-9";
    const InterfaceForm form = fillInterfaceForm(link, 6);
    EXPECT_EQ(form.checkedKind, KindVxi11);
    EXPECT_EQ(form.gpibAddressIndex, 6);
    EXPECT_EQ(form.gpibBoardIndex, 2);
    EXPECT_EQ(form.hs488Index, 0);
    EXPECT_EQ(form.portText, "65535");
    EXPECT_EQ(form.ipText, "10.0.0.7");
    // Ids are shown as upper-case hex with at least four digits, so 0x1AB reads 01AB while 0x12345
    // keeps all five digits.
    EXPECT_EQ(form.vendorText, "01AB");
    EXPECT_EQ(form.productText, "12345");
    EXPECT_EQ(form.serialText, "SER-9");
}

// Board 4, HS488 index 16 and address 31 lie just past their lists, so each shows as -1 and
// KindNone checks no radio button. Accepting the form writes none of them back.
TEST(InterfaceForm, StoredValuesOutsideTheirListsSelectNothingAndSurviveOk) {
    InstrumentLink link;
    link.interfaceKind = KindNone;
    link.gpibBoard = 4;
    link.hs488Index = 16;
    std::int16_t address = 31;
    const InterfaceForm form = fillInterfaceForm(link, address);
    EXPECT_EQ(form.checkedKind, 0);
    EXPECT_EQ(form.gpibAddressIndex, -1);
    EXPECT_EQ(form.gpibBoardIndex, -1);
    EXPECT_EQ(form.hs488Index, -1);

    acceptInterfaceForm(form, link, address);
    EXPECT_EQ(link.interfaceKind, KindNone);
    EXPECT_EQ(address, 31);
    EXPECT_EQ(link.gpibBoard, 4);
    EXPECT_EQ(link.hs488Index, 16);

    // A negative index other than -1 also counts as no selection.
    InterfaceForm negative = form;
    negative.gpibAddressIndex = -5;
    acceptInterfaceForm(negative, link, address);
    EXPECT_EQ(address, 31);
}

TEST(InterfaceForm, OkStoresSelectionsAndKind) {
    InstrumentLink link;
    std::int16_t address = 6;
    InterfaceForm form = fillInterfaceForm(link, address);
    form.checkedKind = KindTcpip;
    form.gpibAddressIndex = 30;
    form.gpibBoardIndex = 3;
    form.hs488Index = 5;
    acceptInterfaceForm(form, link, address);
    EXPECT_EQ(link.interfaceKind, KindTcpip);
    EXPECT_EQ(address, 30);
    EXPECT_EQ(link.gpibBoard, 3);
    EXPECT_EQ(link.hs488Index, 5);
}

// From the cases, up to four dot-separated parts are each read as a signed decimal after leading
// blanks, stopping at the first non-digit. An empty or digitless part becomes 0, and each part is
// kept as a signed 16-bit value: 70000 - 65536 = 4464.
TEST(InterfaceForm, IpTextIsNormalised) {
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        {" 10.1.2.3", "10.1.2.3"},      // leading blanks go
        {"1.2.3.4.5", "1.2.3.4"},       // a fifth part is ignored
        {"", "0.0.0.0"},                // nothing gives four zeros
        {"host", "0.0.0.0"},            // so does a text without digits
        {"192.168", "192.168.0.0"},     // missing parts are 0
        {"300.1.1.1", "300.1.1.1"},     // no range check
        {"1..2.3", "1.0.2.3"},          // an empty part is 0
        {"+7.-1.08.9x", "7.-1.8.9"},    // signs, leading zeros, trailing letters
        {"70000.1.1.1", "4464.1.1.1"},  // each part is kept as 16 bits
        {"1.2.3.4                              .9", "1.2.3.4"},
    };
    for (const Case& c : cases) {
        InstrumentLink link;
        std::int16_t address = 6;
        InterfaceForm form = fillInterfaceForm(link, address);
        form.ipText = c.text;
        acceptInterfaceForm(form, link, address);
        EXPECT_EQ(link.ipAddress, c.stored) << "'" << c.text << "'";
    }
}

// The port is the decimal prefix after leading blanks, reduced to its low 16 bits, so 70000 gives
// 4464 and -1 gives 65535. A text with no digits gives 0, and 99999999999 gives 65535.
TEST(InterfaceForm, PortIsReadAsDecimalLow16Bits) {
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"5025", 5025}, {"5025abc", 5025}, {"abc", 0},    {"", 0},
        {" 80", 80},    {"70000", 4464},   {"-1", 65535}, {"99999999999", 65535},
    };
    for (const Case& c : cases) {
        InstrumentLink link;
        std::int16_t address = 6;
        InterfaceForm form = fillInterfaceForm(link, address);
        form.portText = c.text;
        acceptInterfaceForm(form, link, address);
        EXPECT_EQ(link.tcpPort, c.port) << "'" << c.text << "'";
    }
}

// Vendor and product texts are read as hex after blanks, with an optional 0x prefix, stopping at
// the first non-hex character. A text with no hex digit at all leaves the old value, while 0x
// followed by a non-hex character gives 0. Both -1 and an overlong number give 0xFFFFFFFF.
TEST(InterfaceForm, UsbIdsAreReadAsHexOrLeftAlone) {
    struct Case {
        const char* text;
        std::uint32_t id;
    };
    constexpr std::uint32_t kBefore = 0xFFF0;
    const Case cases[] = {
        {"0x1ab", 0x1AB}, {"1AB", 0x1AB},     {"  2a3Fz", 0x2A3F},
        {"xyz", kBefore}, {"", kBefore},      {"GHI", kBefore},
        {"0xg", 0},       {"-1", 0xFFFFFFFF}, {"123456789ABC", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        InstrumentLink link;
        link.usbVendorId = kBefore;
        link.usbProductId = kBefore;
        std::int16_t address = 6;
        InterfaceForm form = fillInterfaceForm(link, address);
        form.vendorText = c.text;
        form.productText = c.text;
        acceptInterfaceForm(form, link, address);
        EXPECT_EQ(link.usbVendorId, c.id) << "'" << c.text << "'";
        EXPECT_EQ(link.usbProductId, c.id) << "'" << c.text << "'";
    }
    // Shown the next time with at least four digits.
    InstrumentLink link;
    link.usbVendorId = 0x1AB;
    EXPECT_EQ(fillInterfaceForm(link, 6).vendorText, "01AB");
}

// The serial keeps at most 16 characters and at most 31 bytes, and cuts only between whole
// characters. 20 two-byte characters therefore keep 15, which is 30 bytes.
TEST(InterfaceForm, SerialKeepsSixteenCharacters) {
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {"SHORT", "SHORT"},
        {"", ""},
        // Sixteen two-byte characters are more than the 31 bytes the edit gives: whole
        // characters only.
        {repeated("\xC3\xA9", 20), repeated("\xC3\xA9", 15)},
    };
    for (const Case& c : cases) {
        InstrumentLink link;
        std::int16_t address = 6;
        InterfaceForm form = fillInterfaceForm(link, address);
        form.serialText = c.text;
        acceptInterfaceForm(form, link, address);
        EXPECT_EQ(link.usbSerial, c.stored);
    }
}

}  // namespace
}  // namespace kelvra
