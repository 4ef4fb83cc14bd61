#pragma once

#include <string>
#include <string_view>

#include "shell/DialogTemplate.h"

namespace kelvra {

// Ids of the interface dialog's controls. The radio buttons carry the interface kinds.
inline constexpr int kIdGpibAddressList = 46;
inline constexpr int kIdHs488List = 47;
inline constexpr int kIdIpAddressEdit = 72;
inline constexpr int kIdRadioGpib = 73;
inline constexpr int kIdRadioTcpip = 74;
inline constexpr int kIdRadioUsb = 76;
inline constexpr int kIdRadioVxi11 = 77;
inline constexpr int kIdTcpPortEdit = 78;
inline constexpr int kIdGpibBoardList = 79;
inline constexpr int kIdUsbVendorEdit = 80;
inline constexpr int kIdUsbProductEdit = 81;
inline constexpr int kIdUsbSerialEdit = 82;

// "SETADDRESS": the interface protocol and the addresses of each kind.
DialogTemplate interfaceDialogTemplate();

// "KELVRAABOUT": the program's icon, three lines of text and OK. Its caption is replaced by the
// frame's title when it opens.
DialogTemplate aboutBoxTemplate(std::string_view aboutText);

// The about box's three lines: the program, its version and its executable file.
std::string aboutBoxText(std::string_view description, std::string_view version,
                         std::string_view executableName);

}  // namespace kelvra
