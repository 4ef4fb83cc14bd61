/*
 * Helpers for UTF-8 dialog text. Each function scans the bytes and treats any byte of the form
 * 10xxxxxx as part of the character before it. This lets lengths and cuts count characters without
 * decoding them, and a cut never splits a character.
 */
#include "shell/DialogText.h"

namespace kelvra {

namespace {

// True for bytes 0x80 to 0xBF, the bytes that continue a multi-byte UTF-8 character.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool isBlankText(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 and the byte 0x7F count as blank, so an empty text is blank.
        if (byte > 0x20 && byte != 0x7F) {
            return false;
        }
    }
    return true;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The first byte always starts a character, even if it is a continuation byte.
        if (i == 0 || !isContinuationByte(text[i])) {
            ++count;
        }
    }
    return count;
}

// Returns an empty view when maxChars is 0. For "aé" (bytes 61 C3 A9) with maxChars 1, the cut
// happens when the lead byte C3 is reached, which gives "a".
std::string_view cutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0 || !isContinuationByte(text[i])) {
            if (count == maxChars) {
                return text.substr(0, i);
            }
            ++count;
        }
    }
    return text;
}

std::string_view cutToBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // Steps back from the first dropped byte to the lead byte of its character. For "aé" with
    // maxBytes 2, byte A9 is a continuation byte, so end becomes 1 and the result is "a".
    while (end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace kelvra
