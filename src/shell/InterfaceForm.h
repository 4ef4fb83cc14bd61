#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/InstrumentLink.h"

namespace kelvra {

// What the interface dialog shows and what the user left in it, as plain values: the dialog
// window only copies these to and from its controls.
struct InterfaceForm {
    InterfaceKind checkedKind = 0;  // the checked radio button; 0 when none is
    int gpibAddressIndex = -1;      // the selected entry of each list; -1 when none is
    int gpibBoardIndex = -1;
    int hs488Index = -1;
    std::string ipText;
    std::string portText;
    std::string vendorText;
    std::string productText;
    std::string serialText;
};

// The entries of the three lists: addresses "00" to "30", boards "GPIB0" to "GPIB3", and the
// HS488 cable lengths "OFF", then 1 to 15 metres.
std::vector<std::string> gpibAddressEntries();
std::vector<std::string> gpibBoardEntries();
std::vector<std::string> hs488Entries();

// The form as the dialog opens on the current settings. A stored value outside its list
// selects no entry.
InterfaceForm fillInterfaceForm(const InstrumentLink& link, std::int16_t gpibAddress);

// Stores what OK reads from the form: the interface kind (unchanged when no button is
// checked), the list selections (unchanged where none is selected), the IP address normalised
// to four dotted numbers, the port, the hexadecimal IDs (each unchanged when its text does not
// begin with a hexadecimal number) and the serial cut to 16 characters.
void acceptInterfaceForm(const InterfaceForm& form, InstrumentLink& link,
                         std::int16_t& gpibAddress);

// A decimal number as the dialog reads it: leading blanks and a sign accepted, reading stops at
// the first other character, no digits give 0. Values beyond 32 bits saturate.
std::int32_t readDecimal(std::string_view text);

// A hexadecimal number: leading blanks, a sign and a "0x" prefix accepted, reading stops at the
// first character that is not a hexadecimal digit; nothing when the text does not begin with
// one. Values beyond 32 bits saturate.
std::optional<std::uint32_t> readHex(std::string_view text);

// The IP text split at "." into at most four parts, each read as a signed 16-bit decimal,
// missing parts 0, written back as "%d.%d.%d.%d".
std::string normaliseIpText(std::string_view text);

// Upper-case hexadecimal with at least four digits.
std::string formatHexId(std::uint32_t id);

}  // namespace kelvra
