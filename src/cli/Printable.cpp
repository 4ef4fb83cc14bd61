/*
 * Replaces every byte below 0x20 and DEL with '?'; other bytes, UTF-8 sequences included, pass
 * unchanged.
 */
#include "cli/Printable.h"

namespace kelvra::cli {

std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

}  // namespace kelvra::cli
