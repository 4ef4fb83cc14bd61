#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/InstrumentLink.h"

namespace kelvra {

// The 88-byte settings record, kept as the bytes of the file. Fields are read and written byte
// by byte, little-endian:
//   0  8  magic "Vorudo" and a NUL (byte 7 not examined)
//   8  2  GPIB primary address        10 2  HS488 index
//   12 2  interface kind              14 2  TCP port (unsigned)
//   16 32 IP address text, NUL-ended  48 4  USB vendor ID   52 4  USB product ID
//   56 32 USB serial text, NUL-ended
struct HistoryRecord {
    static constexpr std::size_t kSize = 88;
    std::array<std::uint8_t, kSize> bytes{};

    bool hasValidMagic() const;
    void setMagic(std::string_view text);

    std::int16_t gpibAddress() const { return readI16(8); }
    std::int16_t hs488Index() const { return readI16(10); }
    std::int16_t interfaceKind() const { return readI16(12); }
    std::uint16_t tcpPort() const { return readU16(14); }
    std::string ipAddress() const { return readText(16); }
    std::uint32_t usbVendorId() const { return readU32(48); }
    std::uint32_t usbProductId() const { return readU32(52); }
    std::string usbSerial() const { return readText(56); }

    void setGpibAddress(std::int16_t v) { writeU16(8, static_cast<std::uint16_t>(v)); }
    void setHs488Index(std::int16_t v) { writeU16(10, static_cast<std::uint16_t>(v)); }
    void setInterfaceKind(std::int16_t v) { writeU16(12, static_cast<std::uint16_t>(v)); }
    void setTcpPort(std::uint16_t v) { writeU16(14, v); }
    void setIpAddress(std::string_view text) { writeText(16, text); }
    void setUsbVendorId(std::uint32_t v) { writeU32(48, v); }
    void setUsbProductId(std::uint32_t v) { writeU32(52, v); }
    void setUsbSerial(std::string_view text) { writeText(56, text); }

  private:
    static constexpr std::size_t kTextField = 32;
    std::int16_t readI16(std::size_t at) const { return static_cast<std::int16_t>(readU16(at)); }
    std::uint16_t readU16(std::size_t at) const;
    std::uint32_t readU32(std::size_t at) const;
    std::string readText(std::size_t at) const;
    void writeU16(std::size_t at, std::uint16_t v);
    void writeU32(std::size_t at, std::uint32_t v);
    // Copies at most 31 characters and a NUL; bytes after the NUL are left as they are.
    void writeText(std::size_t at, std::string_view text);
};

// Where the settings live and the record staged for them.
struct SettingsFile {
    std::string path;  // chosen by readSettings, reused by writeSettings
    HistoryRecord record;
};

// The settings path beside an executable: its extension replaced by ".HIS", or ".HIS" appended
// when the file name has none (a "." in a folder name does not count).
std::string settingsPathBeside(std::string_view executablePath);

// The settings path to use: beside the executable when that folder can be written, otherwise
// the same file name in the user's configuration folder ($XDG_CONFIG_HOME or ~/.config, then
// "kelvra").
std::string chooseSettingsPath(std::string_view executablePath);

// Reads the settings file chosen for `executablePath` into the link settings and the GPIB
// address. Returns 1 when a valid record was read, 0 otherwise (the defaults stand, address 6).
int readSettings(SettingsFile& file, std::string_view executablePath, InstrumentLink& link,
                 std::int16_t& gpibAddress);

// Copies the settings into the record and writes it whole to `file.path`. Failures are silent;
// the record is written to a temporary file and renamed, so a failed write never leaves half a
// record behind.
void writeSettings(SettingsFile& file, const InstrumentLink& link, std::int16_t gpibAddress);

}  // namespace kelvra
