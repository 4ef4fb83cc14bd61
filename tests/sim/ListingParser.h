#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::sim::test {

// How the program reads a "DIR" answer, so the tests can show that the simulator's answers list
// through it: skip the prefix up to the first comma; take every field that is followed by a
// comma and does not begin with a space; a "<" at column 13 or later marks a folder.
// Short names: the base name from column 0 to the first space, a point and the extension from
// column 9 when column 9 is not a space; a folder's name is cut after 13 characters; the size is
// read from columns 17 to 22. Long names (family 3): the name from column 39 and the size from
// columns 25 to 37, as this simulator lays them out. "." and ".." are dropped.
struct ListedRow {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;

    bool operator==(const ListedRow&) const = default;
};

inline std::uint64_t leadingNumber(std::string_view field, std::size_t from, std::size_t count) {
    if (from >= field.size()) {
        return 0;
    }
    const std::string columns(field.substr(from, count));
    return std::strtoull(columns.c_str(), nullptr, 10);
}

inline std::vector<ListedRow> parseListing(std::string_view reply, bool longNames) {
    std::vector<ListedRow> rows;
    std::size_t comma = reply.find(',');
    while (comma != std::string_view::npos) {
        const std::size_t next = reply.find(',', comma + 1);
        const std::string_view field = reply.substr(comma + 1, next - comma - 1);
        if (next == std::string_view::npos || field.empty() || field[0] == ' ') {
            break;
        }
        comma = next;
        ListedRow row;
        row.folder = field.size() > 13 && field.find('<', 13) != std::string_view::npos;
        if (longNames) {
            row.name = field.size() > 39 ? std::string(field.substr(39)) : std::string();
        } else {
            row.name = std::string(field.substr(0, field.find(' ')));
            if (field.size() > 9 && field[9] != ' ') {
                const std::string_view extension = field.substr(9);
                row.name += "." + std::string(extension.substr(0, extension.find(' ')));
            }
            if (row.folder && row.name.size() > 13) {
                row.name.resize(13);
            }
        }
        if (row.folder && row.name.starts_with(".")) {
            continue;
        }
        if (!row.folder) {
            row.size = longNames ? leadingNumber(field, 25, 13) : leadingNumber(field, 17, 6);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace kelvra::sim::test
