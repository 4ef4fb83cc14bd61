#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/DirReply.h"
#include "panes/FileEntryList.h"

namespace kelvra {
namespace {

struct Row {
    RowKind kind;
    std::string name;
    std::uint32_t size;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << static_cast<int>(row.kind) << ":" << row.name << ":" << row.size;
}

std::vector<Row> parse(std::string_view reply, InstrumentFamily family, bool stop = false) {
    FileEntryList list(false);
    parseDirReply(list, reply, family, stop);
    std::vector<Row> rows;
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        rows.push_back(Row{list.kindAt(i), list.nameAt(i), list.sizeAt(i)});
    }
    return rows;
}

// Short-name fields, one per case, between a prefix and a trailer.
TEST(DirReply, ShortNameFields) {
    struct Case {
        const char* field;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"TRACE1   S2P      48213 01-05-24  12:00", {{RowKind::File, "TRACE1.S2P", 48213}}},
        {"DATA         <DIR>      01-05-24  12:00", {{RowKind::Folder, "DATA", 0}}},
        {"README            12", {{RowKind::File, "README", 12}}},  // blank extension
        {"A", {{RowKind::File, "A", 0}}},                           // ends before the extension
        {"A        TX", {{RowKind::File, "A.TX", 0}}},              // size columns beyond the end
        {"BIG      DAT 1234567890", {{RowKind::File, "BIG.DAT", 567890}}},  // 6 columns only
        {".            <DIR>", {}},
        {"..           <DIR>", {}},
        {".PROFILE          7", {{RowKind::File, ".PROFILE", 7}}},  // a dot-file is listed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(std::string("2,") + c.field + ",99 bytes free", 1), c.rows) << c.field;
    }
}

// A long-name field: date and time, "<DIR>" at 18, the size right-aligned in 25-37, the name
// from 39.
std::string longField(bool folder, const std::string& size, const std::string& name) {
    std::string field = "2024-01-05 12:00";
    field.resize(39, ' ');
    if (folder) {
        field.replace(18, 5, "<DIR>");
    }
    field.replace(38 - size.size(), size.size(), size);
    return field + name;
}

TEST(DirReply, LongNameFields) {
    struct Case {
        std::string field;
        std::vector<Row> rows;
    };
    const std::string longFolder = "A folder with a rather long name";
    const Case cases[] = {
        {longField(false, "48213", "Trace of filter 1.s2p"),
         {{RowKind::File, "Trace of filter 1.s2p", 48213}}},
        {longField(true, "", longFolder), {{RowKind::Folder, longFolder, 0}}},
        {longField(false, "5", "a<b>.txt  "), {{RowKind::File, "a<b>.txt", 5}}},
        {longField(true, "", "."), {}},
        {longField(true, "", ".."), {}},
        {"short.csv", {{RowKind::File, "short.csv", 0}}},  // too short for the columns
        {longField(false, "5000000000000", "huge.bin"),
         {{RowKind::File, "huge.bin", static_cast<std::uint32_t>(5000000000000ULL)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse("1," + c.field + ",0", 3), c.rows) << c.field;
    }
}

TEST(DirReply, GrammarEdges) {
    const std::string a = "A        TXT      1";
    const std::string b = "B        TXT      2";
    // No comma at all, or only a prefix and a trailer: nothing.
    EXPECT_TRUE(parse("nothing here", 1).empty());
    EXPECT_TRUE(parse("0,123 bytes free", 1).empty());
    // The text after the last comma never becomes a row, even when it looks like one.
    EXPECT_EQ(parse("2," + a + "," + b, 1).size(), 1u);
    // A field beginning with a blank ends the entries although more commas follow.
    EXPECT_EQ(parse("3," + a + ", blank," + b + ",x", 1).size(), 1u);
    // Replies are listed in order; a stop request ends the parse.
    EXPECT_EQ(parse("2," + b + "," + a + ",x", 1)[0].name, "B.TXT");
    EXPECT_TRUE(parse("2," + a + "," + b + ",x", 1, true).empty());
}

}  // namespace
}  // namespace kelvra
