#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class FileEntryList;

// Moves past a definite-length block header at the start of `text`: "#", a digit d, then d
// more characters (2 + d in all, "#0" only 2). Anything else stays where it is.
std::string_view skipBlockHeader(std::string_view text);

// A short reply read as a number the way text-to-integer conversion reads it: leading blanks
// skipped, an optional sign, digits up to the first non-digit; 0 when there are none.
std::int64_t replyNumber(std::string_view text);

// The model and the serial number of an identification reply "maker,model,serial,version".
struct Identity {
    std::string model;
    std::string serial;
};

// Parses the identification reply as read (without its line feed): the last character is
// dropped, then everything from the last comma on; the first comma ends the maker, the next
// the model, the serial follows. nullopt when a comma is missing.
std::optional<Identity> parseIdentification(std::string_view reply);

// The VNA window title of an identified instrument: "%s #%s Files", cut at 63 characters.
std::string vnaTitleFor(const Identity& identity);

// Appends one Drive row "[X:] description" per pair of the drive-list reply (an optional
// block header, then drive field and description, all separated by commas), in reply order.
void appendDriveRows(FileEntryList& list, std::string_view reply);

}  // namespace kelvra
