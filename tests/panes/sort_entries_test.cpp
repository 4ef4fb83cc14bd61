#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "panes/SortEntries.h"

namespace kelvra {
namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

struct CompareCase {
    std::string a;
    std::string b;
    int expected;  // sign of compareNoCase(a, b)
};

class CompareNoCaseTable : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareNoCaseTable, OrdersFoldedSignedBytes) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(compareNoCase(c.b, c.a)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CompareNoCaseTable,
    testing::Values(CompareCase{"Readme", "README", 0}, CompareCase{"", "", 0},
                    CompareCase{"a.txt", "b.txt", -1}, CompareCase{"abc", "abcd", -1},
                    CompareCase{"abc\xE9", "abc", -1},     // a high byte orders before the end
                    CompareCase{"\xC4pfel", "Apfel", -1},  // and before every ASCII character
                    CompareCase{"a_b", "aZb", 1},          // '_' orders after the letters
                    CompareCase{"a_b", "azb", 1},          // also after folded lower case
                    CompareCase{"[x]", "zz", 1},           // only a-z fold: '[' stays above 'Z'
                    CompareCase{"file10", "file9", -1}));

// The neighbour-exchanging sort that the list's order is defined by: each pass compares
// neighbours from the top, swaps a pair out of order, and stops before the last swap of the
// previous pass.
void bubbleSort(std::vector<FileEntry>& rows) {
    std::size_t end = rows.size();
    while (end > 1) {
        std::size_t lastSwap = 0;
        for (std::size_t i = 1; i < end; ++i) {
            const auto k0 = static_cast<std::uint16_t>(rows[i - 1].kind);
            const auto k1 = static_cast<std::uint16_t>(rows[i].kind);
            if (k0 > k1 || (k0 == k1 && compareNoCase(rows[i - 1].name, rows[i].name) > 0)) {
                std::swap(rows[i - 1], rows[i]);
                lastSwap = i;
            }
        }
        end = lastSwap;
    }
}

TEST(SortRows, GivesTheSameOrderAsTheNeighbourExchangeSort) {
    // Few distinct names in mixed case, high bytes and every kind, so that many rows compare
    // equal and the order among equals decides.
    const std::vector<std::string> names = {"a",     "A",      "b",         "B",  "a_", "aZ",
                                            "ab",    "AB",     "\xE9t\xE9", "",   "z",  "_",
                                            "a\xE9", "Readme", "README",    "[1]"};
    const std::vector<RowKind> kinds = {RowKind::Path, RowKind::Folder, RowKind::File,
                                        RowKind::File, RowKind::Drive,  RowKind::Empty};
    std::mt19937 random(20240611);
    for (int round = 0; round < 20; ++round) {
        std::vector<FileEntry> rows(300);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].kind = kinds[random() % kinds.size()];
            rows[i].name = names[random() % names.size()];
            rows[i].size = static_cast<std::uint32_t>(i);  // tells equal rows apart
        }
        std::vector<FileEntry> expected = rows;
        bubbleSort(expected);
        sortRows(rows);
        ASSERT_EQ(rows, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace kelvra
