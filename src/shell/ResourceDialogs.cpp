/*
 * Describes two dialogs as plain data for the dialog code to build into windows. The first is the
 * interface dialog, with protocol radio buttons, GPIB combo boxes, and Ethernet and USB edits; the
 * second is the about box. Two local helpers fill DialogItem in its field order. A label is
 * therefore a Static item with no id and no style, and every other item gets its class, id, text,
 * rectangle and style from the caller.
 */
#include "shell/ResourceDialogs.h"

namespace kelvra {

namespace {

DialogItem label(std::string_view text, DialogRect rect) {
    return DialogItem{ItemClass::Static, kNoItemId, std::string(text), rect, kStyleNone};
}

DialogItem control(ItemClass itemClass, int id, std::string_view text, DialogRect rect,
                   std::uint32_t style) {
    return DialogItem{itemClass, id, std::string(text), rect, style};
}

}  // namespace

DialogTemplate interfaceDialogTemplate() {
    // kList and kEdit both include kTabStop; kList also carries kGroup, so each combo box begins a
    // new group.
    constexpr std::uint32_t kList = kVScroll | kGroup | kTabStop;
    constexpr std::uint32_t kEdit = kBorder | kTabStop | kAutoHScroll;
    DialogTemplate t;
    t.caption = "  Interface Protocol and Addresses";
    // Rectangles are position then size, so this dialog is 210 units wide and 240 high.
    t.rect = {6, 5, 210, 240};
    t.style = kHasCaption | kSystemMenu | kModalFrame;
    // The first item is a bordered, textless static spanning x 6 to 140, which frames every
    // setting; OK and Cancel at x 150 sit outside it. Only the first radio button carries kGroup,
    // so the four protocol buttons form one group, which the kGroup of the first combo box closes.
    t.items = {
        control(ItemClass::Static, kNoItemId, "", {6, 7, 134, 226}, kBorder),
        label("Protocol", {12, 13, 50, 12}),
        control(ItemClass::Button, kIdRadioGpib, "GPIB", {18, 25, 38, 12},
                kRadioButton | kGroup | kTabStop),
        control(ItemClass::Button, kIdRadioUsb, "USB", {18, 39, 38, 12}, kRadioButton),
        control(ItemClass::Button, kIdRadioVxi11, "VXI-11", {68, 25, 58, 12}, kRadioButton),
        control(ItemClass::Button, kIdRadioTcpip, "TCP/IP", {68, 39, 58, 12}, kRadioButton),
        label("GPIB Related", {12, 57, 80, 12}),
        label("Address", {18, 72, 72, 12}),
        control(ItemClass::ComboBox, kIdGpibAddressList, "", {52, 70, 42, 75}, kList),
        label("Board", {18, 87, 72, 12}),
        control(ItemClass::ComboBox, kIdGpibBoardList, "", {52, 85, 42, 75}, kList),
        label("HS488", {18, 102, 72, 12}),
        control(ItemClass::ComboBox, kIdHs488List, "", {52, 100, 42, 75}, kList),
        label("Meters", {99, 102, 30, 12}),
        label("Ethernet Related", {12, 121, 80, 12}),
        label("Address", {18, 136, 72, 12}),
        control(ItemClass::Edit, kIdIpAddressEdit, "", {52, 134, 72, 12}, kEdit),
        label("Port", {18, 151, 72, 12}),
        control(ItemClass::Edit, kIdTcpPortEdit, "", {52, 149, 42, 12}, kEdit),
        label("USB Related", {12, 170, 80, 12}),
        label("Vendor", {18, 185, 72, 12}),
        control(ItemClass::Edit, kIdUsbVendorEdit, "", {52, 183, 42, 12}, kEdit),
        label("in HEX", {99, 185, 38, 12}),
        label("Product", {18, 200, 72, 12}),
        control(ItemClass::Edit, kIdUsbProductEdit, "", {52, 198, 42, 12}, kEdit),
        label("in HEX", {99, 200, 38, 12}),
        label("Serial", {18, 215, 72, 12}),
        control(ItemClass::Edit, kIdUsbSerialEdit, "", {52, 213, 72, 12}, kEdit),
        control(ItemClass::Button, kIdOk, "OK", {150, 8, 50, 14},
                kDefaultButton | kGroup | kTabStop),
        control(ItemClass::Button, kIdCancel, "Cancel", {150, 26, 50, 14}, kStyleNone),
    };
    // The template is returned by value, so each call yields a fresh copy that the caller may
    // change.
    return t;
}

// The whole text, newlines included, goes into one label 120 by 26 units placed right of the icon.
// The icon item carries its resource name as its text.
DialogTemplate aboutBoxTemplate(std::string_view aboutText) {
    DialogTemplate t;
    t.caption = "About";
    t.rect = {5, 17, 163, 73};
    t.style = kHasCaption | kModalFrame;
    t.items = {
        control(ItemClass::Button, kIdOk, "OK", {57, 47, 50, 14},
                kDefaultButton | kTabStop | kGroup),
        control(ItemClass::Static, kNoItemId, "1kelvraicon", {8, 12, 0, 0}, kIconPicture),
        label(aboutText, {36, 13, 120, 26}),
    };
    // OK is listed first and is the default button, so Enter closes the box.
    return t;
}

// The three parts are joined with fixed prefixes: description "D", version "V" and name "N" give
// "D\nVersion V\nProgram file: N". Empty parts leave their prefixes standing.
std::string aboutBoxText(std::string_view description, std::string_view version,
                         std::string_view executableName) {
    std::string text(description);
    text += "\nVersion ";
    text += version;
    text += "\nProgram file: ";
    text += executableName;
    return text;
}

}  // namespace kelvra
