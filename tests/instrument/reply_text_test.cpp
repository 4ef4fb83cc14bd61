/*
 * Checks the reply-text helpers against tables of replies: skipping a block header, reading a
 * number, parsing an identification, building the instrument title and turning a drive list into
 * rows. Each case streams its input into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "instrument/ReplyText.h"
#include "panes/FileEntryList.h"

namespace kelvra {
namespace {

TEST(SkipBlockHeader, Cases) {
    struct Case {
        const char* text;
        const char* rest;
    };
    // A digit after '#' removes the header, even with a count of 0 or length digits that run past
    // the end ("#3ab" leaves ""). Without a digit after '#', the text comes back unchanged.
    const Case cases[] = {
        {"#213C,Hard", "C,Hard"}, {"#0C,x", "C,x"},     {"#3ab", ""},
        {"#xC,Hard", "#xC,Hard"}, {"C,Hard", "C,Hard"}, {"#", "#"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skipBlockHeader(c.text), c.rest) << c.text;
    }
}

TEST(ReplyNumber, ReadsLikeTextToInteger) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Leading spaces and a sign are taken, reading stops at the first non-digit, text with no
    // number gives 0, and a value too large for 32 bits is clamped to 2147483647.
    const Case cases[] = {{"0", 0},   {"  32", 32}, {"1;", 1},  {"+4x", 4},
                          {"-1", -1}, {"", 0},      {"abc", 0}, {"99999999999999", 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(replyNumber(c.text), c.value) << c.text;
    }
}

TEST(Identification, Cases) {
    struct Case {
        const char* reply;
        bool identified;
        const char* model;
        const char* serial;
    };
    // Identification needs at least three commas. The model is the second field and the serial the
    // third; ",,,," counts as identified with empty fields, so only the commas decide.
    const Case cases[] = {
        {"Maker,KT7357A,MY123,A.01.02", true, "KT7357A", "MY123"},
        {"Maker,KT7311B,S 9,1.0\r", true, "KT7311B", "S 9"},
        {"Maker,Model,123", false, "", ""},  // no version field: only two commas
        {"Maker,Model", false, "", ""},
        {"", false, "", ""},
        {",,,,", true, "", ""},
    };
    for (const Case& c : cases) {
        const auto identity = parseIdentification(c.reply);
        ASSERT_EQ(identity.has_value(), c.identified) << c.reply;
        if (identity) {
            EXPECT_EQ(identity->model, c.model);
            EXPECT_EQ(identity->serial, c.serial);
        }
    }
}

TEST(Identification, TitleIsCutAt63) {
    EXPECT_EQ(vnaTitleFor({"KT7357A", "MY123"}), "KT7357A #MY123 Files");
    // 60 model characters plus " #S" already make 63, so the whole " Files" suffix is cut off.
    const std::string title = vnaTitleFor({std::string(60, 'M'), "S"});
    EXPECT_EQ(title.size(), 63u);
    EXPECT_EQ(title, std::string(60, 'M') + " #S");
}

TEST(DriveList, Cases) {
    struct Case {
        const char* reply;
        std::vector<std::string> rows;
    };
    // The reply is read as letter,description pairs after any block header. "C:\" and "D" both
    // give the "[X:]" form, a pair with an empty letter is dropped, and text without a comma gives
    // no rows.
    const Case cases[] = {
        {"C:\\,Hard Drive,D:,Data", {"[C:] Hard Drive", "[D:] Data"}},
        {"#210C,Hard,D,Data", {"[C:] Hard", "[D:] Data"}},
        {"", {}},
        {"no comma", {}},
        {",orphan,E,Ext", {"[E:] Ext"}},
    };
    for (const Case& c : cases) {
        FileEntryList list(false);
        appendDriveRows(list, c.reply);
        std::vector<std::string> rows;
        for (std::int32_t i = 0; i < list.rowCount(); ++i) {
            EXPECT_EQ(list.kindAt(i), RowKind::Drive);
            rows.push_back(list.nameAt(i));
        }
        EXPECT_EQ(rows, c.rows) << c.reply;
    }
}

TEST(DriveList, LongDescriptionIsCut) {
    FileEntryList list(false);
    // One description of 100 characters makes a row name cut to 63 characters.
    appendDriveRows(list, "C," + std::string(100, 'x'));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.nameAt(0).size(), 63u);
}

}  // namespace
}  // namespace kelvra
