/*
 * Pins down the shell's dialog templates in dialog units: message box, text entry, command
 * palette, progress box, interface settings and about box. It also checks helpers that centre a
 * dialog over its owner and convert between units and pixels. Each template is a DialogTemplate
 * with a rect, a caption, style bits and an ordered item list, and tests look items up by id
 * through find. The tests compare exact rects, so a layout change shows up as a specific numeric
 * mismatch, and the case comments give the arithmetic so the expected numbers can be recomputed.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/DialogTemplate.h"
#include "shell/ResourceDialogs.h"

namespace kelvra {
namespace {

// Records a failure when the id is absent and returns a static default-constructed item. The
// caller's later checks then fail on that item's values instead of dereferencing null.
const DialogItem& itemWithId(const DialogTemplate& t, int id) {
    const DialogItem* found = t.find(id);
    EXPECT_NE(found, nullptr) << "no item " << id;
    static const DialogItem kMissing{};
    return found != nullptr ? *found : kMissing;
}

TEST(MessageBoxTemplate, WidthFollowsTheLongerText) {
    struct Case {
        std::size_t captionChars;
        std::size_t messageChars;
        int width;
    };
    const Case cases[] = {
        {10, 40, 228},  // 48 + 4.5 x 40
        {10, 5, 170},   // the minimum
        {10, 41, 232},  // 48 + 184.5, the half dropped
        {60, 1, 260},   // the caption is cut to 49 characters: 40 + 220.5
        {1, 250, 943},  // the message is cut to 199 characters: 48 + 895.5
    };
    for (const Case& c : cases) {
        // With 1 and 40 as the last two arguments the box has a single OK button, as the next test
        // shows, so the width depends only on the texts.
        const DialogTemplate t = messageBoxTemplate(std::string(c.captionChars, 'C'),
                                                    std::string(c.messageChars, 'm'), 1, 40);
        // The height stays 48 whatever the text. The message item runs from x 40 to 10 units short
        // of the right edge, hence the width minus 50.
        EXPECT_EQ(t.rect, (DialogRect{0, 0, c.width, 48}))
            << c.captionChars << " / " << c.messageChars;
        EXPECT_EQ(itemWithId(t, kIdMessageText).rect, (DialogRect{40, 10, c.width - 50, 12}));
    }
}

TEST(MessageBoxTemplate, ButtonsAndIconByKind) {
    const DialogTemplate confirm = messageBoxTemplate("Caption", "Sure?", 2, 41);
    // The two-button kind has one more item than the one-button kind: the Cancel button. The icon
    // picture is the last item in both.
    ASSERT_EQ(confirm.items.size(), 4u);
    // At the minimum width of 170, the two 40-wide buttons with a 10-unit gap are centred on 85:
    // 85 - 45 = 40 and 85 + 5 = 90.
    EXPECT_EQ(itemWithId(confirm, kIdOk).rect, (DialogRect{40, 26, 40, 10}));
    EXPECT_EQ(itemWithId(confirm, kIdCancel).rect, (DialogRect{90, 26, 40, 10}));
    EXPECT_EQ(itemWithId(confirm, kIdCancel).text, "Cancel");
    EXPECT_EQ(confirm.items.back().text, "6questblueicon");
    EXPECT_TRUE(confirm.items.back().style & kIconPicture);
    EXPECT_EQ(confirm.caption, "Caption");

    const DialogTemplate message = messageBoxTemplate("Caption", "Done", 1, 40);
    ASSERT_EQ(message.items.size(), 3u);
    // A lone OK button is centred on its own: 85 - 20 = 65.
    EXPECT_EQ(itemWithId(message, kIdOk).rect, (DialogRect{65, 26, 40, 10}));
    EXPECT_EQ(message.find(kIdCancel), nullptr);
    EXPECT_EQ(message.items.back().text, "5questionicon");

    // A wider confirmation keeps the pair centred with 10 units between them.
    const DialogTemplate wide = messageBoxTemplate("C", std::string(40, 'x'), 2, 41);
    // The centre is 114 for the 228-wide box, so OK sits at 69 and Cancel at 119.
    EXPECT_EQ(itemWithId(wide, kIdOk).rect.x, 228 / 2 - 45);
    EXPECT_EQ(itemWithId(wide, kIdCancel).rect.x, 228 / 2 + 5);
}

TEST(MessageBoxTemplate, LengthsCountCharactersNotBytes) {
    // 40 two-byte characters measure like 40 letters.
    std::string message;
    for (int i = 0; i < 40; ++i) {
        // Each pass appends one two-byte UTF-8 character, giving 80 bytes but 40 characters in
        // total.
        message += "\xC3\xA9";
    }
    // The width must match the 40-letter case of 228, not the 80-byte count.
    EXPECT_EQ(messageBoxTemplate("0123456789", message, 1, 40).rect.width, 228);
}

// From the cases, the edit is 4 units per prompt character, at most 180. The dialog width is the
// largest of three values: the edit width plus 16, 4 per caption character plus 24, and 106.
TEST(TextEntryTemplate, EditWidthFromThePrompt) {
    const DialogTemplate t = textEntryTemplate("X", "Enter a Filename Filter");
    EXPECT_EQ(t.rect, (DialogRect{0, 0, 108, 56}));
    EXPECT_EQ(itemWithId(t, kIdEntryEdit).rect, (DialogRect{8, 20, 92, 12}));
    // The prompt keeps x 8 and spans the full dialog width, not just the edit's width.
    EXPECT_EQ(itemWithId(t, kIdMessageText).rect, (DialogRect{8, 6, 108, 12}));
    // The buttons are centred on 54: 54 - 45 = 9 and 54 + 5 = 59.
    EXPECT_EQ(itemWithId(t, kIdOk).rect, (DialogRect{9, 38, 40, 10}));
    EXPECT_EQ(itemWithId(t, kIdCancel).rect, (DialogRect{59, 38, 40, 10}));

    struct Case {
        std::size_t captionChars;
        std::size_t promptChars;
        int width;
        int editWidth;
    };
    const Case cases[] = {
        {1, 23, 108, 92},   // the prompt's 92 + 16
        {1, 2, 106, 8},     // the minimum width
        {1, 60, 196, 180},  // the edit is at most 180 wide
        {25, 23, 124, 92},  // a caption of 25 characters: 4 x 25 + 24
    };
    for (const Case& c : cases) {
        const DialogTemplate e =
            textEntryTemplate(std::string(c.captionChars, 'C'), std::string(c.promptChars, 'p'));
        EXPECT_EQ(e.rect.width, c.width) << c.captionChars << " / " << c.promptChars;
        EXPECT_EQ(itemWithId(e, kIdEntryEdit).rect.width, c.editWidth);
        // The edit is centred in the dialog, so in the minimum case it sits at (106 - 8) / 2 = 49.
        EXPECT_EQ(itemWithId(e, kIdEntryEdit).rect.x, (c.width - c.editWidth) / 2);
        EXPECT_GE(e.rect.width, 106);
    }
}

// paletteCommandAt maps a vertical offset in units to the command id of the row at that offset.
// Rows start every 12 units; the first 11 units of a row hit its command and the twelfth, the gap,
// gives 0. The last row has no gap.
TEST(CommandPalette, RowsWithGaps) {
    // Every unit from the top to below the last row: rows of 11 units, a 1-unit gap after each.
    const int expected[] = {
        19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 0,   //  0..11 Select All
        14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0,   // 12..23 Copy
        18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 0,   // 24..35 Paste
        15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0,   // 36..47 Delete
        28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 0,   // 48..59 Rename
        16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 0,   // 60..71 Create Folder
        21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,  // 72..83 File Filter
    };
    for (int y = 0; y < static_cast<int>(std::size(expected)); ++y) {
        EXPECT_EQ(paletteCommandAt(y), expected[y]) << "y " << y;
    }
    // Any offset below the last row still gives the last row's id rather than 0.
    EXPECT_EQ(paletteCommandAt(500), 21);
}

TEST(CommandPalette, TemplateAndPixelConversion) {
    const DialogTemplate t = commandPaletteTemplate();
    // The palette is a captionless box 60 by 84 units, and seven rows of 12 units make up the 84.
    EXPECT_EQ(t.rect, (DialogRect{30, 31, 60, 84}));
    EXPECT_TRUE(t.caption.empty());
    EXPECT_FALSE(t.style & kHasCaption);
    ASSERT_EQ(t.items.size(), 7u);
    const int ids[] = {19, 14, 18, 15, 28, 16, 21};
    const char* texts[] = {"Select All", "Copy",          "Paste",      "Delete",
                           "Rename",     "Create Folder", "File Filter"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(t.items[i].id, ids[i]);
        EXPECT_EQ(t.items[i].text, texts[i]);
        EXPECT_EQ(t.items[i].rect.x, 2);
        EXPECT_EQ(t.items[i].rect.y, 2 + 12 * static_cast<int>(i));
        EXPECT_EQ(t.items[i].rect.height, 10);
        // The first four rows are 40 units wide and the last three are 60.
        EXPECT_EQ(t.items[i].rect.width, i < 4 ? 40 : 60);
        // The row texts leave presses to the palette itself.
        EXPECT_TRUE(t.items[i].style & kClickThrough);
    }

    // 72 units of a 13-pixel font map to 117 pixels: 72 / 117 x y, the fraction dropped.
    EXPECT_EQ(paletteUnitsFromPixels(0, 117), 0);
    // 97 x 72 / 117 = 59.69, floored to 59; 98 gives 60.3, floored to 60.
    EXPECT_EQ(paletteUnitsFromPixels(97, 117), 59);
    EXPECT_EQ(paletteUnitsFromPixels(98, 117), 60);
    EXPECT_EQ(paletteUnitsFromPixels(117, 117), 72);
    // A zero pixel height yields 0 instead of a division by zero.
    EXPECT_EQ(paletteUnitsFromPixels(50, 0), 0);
}

// From the cases, the bar starts at 20 and each step adds 500 / total units, floored, so 1 of 1000
// still shows 20. The end is 421, full, once the counter reaches total - 1, and also when total is
// 0 or 1. The largest counter still gives 421.
TEST(ProgressBox, BarEndAndTicks) {
    struct Case {
        std::uint32_t counter;
        std::uint32_t total;
        int end;
    };
    const Case cases[] = {
        {1, 5, 120},           {2, 5, 220},
        {3, 5, 320},           {4, 5, 421},  // the fourth of five fills it
        {5, 5, 421},           {9, 5, 421},  // and later steps keep it full
        {1, 1000, 20},                       // too little to show yet
        {1, 1, 421},           {3, 0, 421},  // nothing to count between
        {0xFFFFFFFFu, 2, 421},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressBarEnd(c.counter, c.total), c.end) << c.counter << " of " << c.total;
    }
    const std::array<int, 9> ticks = {60, 100, 140, 180, 220, 260, 300, 340, 380};
    // Nine ticks, 40 units apart, from 60 to 380.
    EXPECT_EQ(progressTickPositions(), ticks);
}

TEST(ProgressBox, Template) {
    const DialogTemplate t = progressBoxTemplate("COPYING From C:\\data...");
    EXPECT_EQ(t.rect, (DialogRect{30, 31, 300, 84}));
    EXPECT_FALSE(t.style & kHasCaption);
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ(itemWithId(t, kIdMessageText).text, "COPYING From C:\\data...");
    EXPECT_EQ(itemWithId(t, kIdMessageText).rect, (DialogRect{12, 6, 280, 10}));
    EXPECT_EQ(itemWithId(t, kIdProgressItem).text, "initial text");
    EXPECT_EQ(itemWithId(t, kIdProgressItem).rect, (DialogRect{12, 18, 280, 10}));
    EXPECT_EQ(itemWithId(t, kIdProgressFrame).itemClass, ItemClass::ListBox);
    // The frame is a list box item of 270 by 20 at y 33, and the Cancel button of 80 by 20 sits
    // below it at y 54.
    EXPECT_EQ(itemWithId(t, kIdProgressFrame).rect, (DialogRect{12, 33, 270, 20}));
    EXPECT_EQ(itemWithId(t, kIdCancel).rect, (DialogRect{100, 54, 80, 20}));
}

// From the cases, x is (ownerW - w) / 2 and y is (ownerH - caption - h) / 4, each truncated.
// Either becomes 0 when the dialog does not fit in that direction.
TEST(Placement, CentreOverParent) {
    struct Case {
        int ownerW, ownerH, caption, w, h;
        int x, y;
    };
    const Case cases[] = {
        {800, 600, 24, 300, 100, 250, 119},  // (576 - 100) / 4
        {800, 600, 24, 801, 100, 0, 119},    // wider than the owner: at its left edge
        {800, 600, 24, 300, 580, 250, 0},    // taller than the free height: at its top
        {301, 124, 24, 300, 95, 0, 1},       // (100 - 95) / 4 and (301 - 300) / 2, truncated
    };
    for (const Case& c : cases) {
        const DialogOffset at = centreOverParent(c.ownerW, c.ownerH, c.caption, c.w, c.h);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

// Pixels are units times the font size, divided by 4 horizontally and by 8 vertically, rounded at
// the half. -12 gives -20, so negative halves round away from zero.
TEST(Placement, DialogUnitsToPixels) {
    EXPECT_EQ(unitsToPixelsX(4, 6), 6);
    EXPECT_EQ(unitsToPixelsX(1, 6), 2);  // 1.5 rounds up
    EXPECT_EQ(unitsToPixelsX(300, 6), 450);
    EXPECT_EQ(unitsToPixelsY(8, 13), 13);
    EXPECT_EQ(unitsToPixelsY(72, 13), 117);
    EXPECT_EQ(unitsToPixelsY(12, 13), 20);  // 19.5 rounds up
    EXPECT_EQ(unitsToPixelsY(-12, 13), -20);
}

// The interface dialog is checked item by item in order, so the order of the template's items is
// part of what it must keep. Unlabelled statics carry kNoItemId.
TEST(InterfaceDialogTemplate, ControlTable) {
    const DialogTemplate t = interfaceDialogTemplate();
    EXPECT_EQ(t.caption, "  Interface Protocol and Addresses");
    EXPECT_EQ(t.rect, (DialogRect{6, 5, 210, 240}));
    EXPECT_TRUE(t.style & kHasCaption);
    EXPECT_TRUE(t.style & kSystemMenu);

    struct Row {
        ItemClass itemClass;
        int id;
        const char* text;
        DialogRect rect;
    };
    const Row rows[] = {
        {ItemClass::Static, kNoItemId, "", {6, 7, 134, 226}},
        {ItemClass::Static, kNoItemId, "Protocol", {12, 13, 50, 12}},
        {ItemClass::Button, 73, "GPIB", {18, 25, 38, 12}},
        {ItemClass::Button, 76, "USB", {18, 39, 38, 12}},
        {ItemClass::Button, 77, "VXI-11", {68, 25, 58, 12}},
        {ItemClass::Button, 74, "TCP/IP", {68, 39, 58, 12}},
        {ItemClass::Static, kNoItemId, "GPIB Related", {12, 57, 80, 12}},
        {ItemClass::Static, kNoItemId, "Address", {18, 72, 72, 12}},
        {ItemClass::ComboBox, 46, "", {52, 70, 42, 75}},
        {ItemClass::Static, kNoItemId, "Board", {18, 87, 72, 12}},
        {ItemClass::ComboBox, 79, "", {52, 85, 42, 75}},
        {ItemClass::Static, kNoItemId, "HS488", {18, 102, 72, 12}},
        {ItemClass::ComboBox, 47, "", {52, 100, 42, 75}},
        {ItemClass::Static, kNoItemId, "Meters", {99, 102, 30, 12}},
        {ItemClass::Static, kNoItemId, "Ethernet Related", {12, 121, 80, 12}},
        {ItemClass::Static, kNoItemId, "Address", {18, 136, 72, 12}},
        {ItemClass::Edit, 72, "", {52, 134, 72, 12}},
        {ItemClass::Static, kNoItemId, "Port", {18, 151, 72, 12}},
        {ItemClass::Edit, 78, "", {52, 149, 42, 12}},
        {ItemClass::Static, kNoItemId, "USB Related", {12, 170, 80, 12}},
        {ItemClass::Static, kNoItemId, "Vendor", {18, 185, 72, 12}},
        {ItemClass::Edit, 80, "", {52, 183, 42, 12}},
        {ItemClass::Static, kNoItemId, "in HEX", {99, 185, 38, 12}},
        {ItemClass::Static, kNoItemId, "Product", {18, 200, 72, 12}},
        {ItemClass::Edit, 81, "", {52, 198, 42, 12}},
        {ItemClass::Static, kNoItemId, "in HEX", {99, 200, 38, 12}},
        {ItemClass::Static, kNoItemId, "Serial", {18, 215, 72, 12}},
        {ItemClass::Edit, 82, "", {52, 213, 72, 12}},
        {ItemClass::Button, 1, "OK", {150, 8, 50, 14}},
        {ItemClass::Button, 2, "Cancel", {150, 26, 50, 14}},
    };
    ASSERT_EQ(t.items.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(t.items[i].itemClass, rows[i].itemClass) << "item " << i;
        EXPECT_EQ(t.items[i].id, rows[i].id) << "item " << i;
        EXPECT_EQ(t.items[i].text, rows[i].text) << "item " << i;
        EXPECT_EQ(t.items[i].rect, rows[i].rect) << "item " << i;
    }
    // The item at index 0 is the bordered frame. The first radio button, 73, also starts a group,
    // and only OK is the default button.
    EXPECT_TRUE(t.items[0].style & kBorder);
    EXPECT_TRUE(itemWithId(t, 73).style & kRadioButton);
    EXPECT_TRUE(itemWithId(t, 73).style & kGroup);
    EXPECT_TRUE(itemWithId(t, 74).style & kRadioButton);
    EXPECT_TRUE(itemWithId(t, kIdOk).style & kDefaultButton);
    EXPECT_FALSE(itemWithId(t, kIdCancel).style & kDefaultButton);
}

// The about text joins the three parts into three lines with "Version " and "Program file: "
// prefixes, as the last check shows. It fills the 120 by 26 text item beside the icon.
TEST(AboutBoxTemplate, ResourceLayout) {
    const DialogTemplate t =
        aboutBoxTemplate(aboutBoxText("KELVRA File Manager", "0.1.0", "kelvra"));
    EXPECT_EQ(t.rect, (DialogRect{5, 17, 163, 73}));
    EXPECT_EQ(itemWithId(t, kIdOk).rect, (DialogRect{57, 47, 50, 14}));
    EXPECT_TRUE(itemWithId(t, kIdOk).style & kDefaultButton);
    EXPECT_EQ(t.find(kIdCancel), nullptr);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[1].text, "1kelvraicon");
    EXPECT_EQ(t.items[1].rect.x, 8);
    EXPECT_EQ(t.items[1].rect.y, 12);
    EXPECT_EQ(t.items[2].rect, (DialogRect{36, 13, 120, 26}));
    EXPECT_EQ(t.items[2].text, "KELVRA File Manager\nVersion 0.1.0\nProgram file: kelvra");
}

}  // namespace
}  // namespace kelvra
