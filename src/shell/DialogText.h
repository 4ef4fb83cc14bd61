#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvra {

// Texts of the dialogs are UTF-8; their limits count characters, not bytes.

// 1 when no character of the text is visible (only blanks and control characters, or nothing).
// Bytes of multi-byte characters count as visible.
bool isBlankText(std::string_view text);

// Number of characters of a UTF-8 text (a stray continuation byte belongs to the character
// before it).
std::size_t utf8Length(std::string_view text);

// The first `maxChars` characters of the text.
std::string_view cutToChars(std::string_view text, std::size_t maxChars);

// The longest start of the text of at most `maxBytes` bytes that does not split a character.
std::string_view cutToBytes(std::string_view text, std::size_t maxBytes);

}  // namespace kelvra
