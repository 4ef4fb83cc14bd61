/*
 * Tests the binary settings file beside the program: an 88-byte little-endian record that starts
 * with a NUL-terminated magic and holds the GPIB address and the instrument link. readSettings
 * finds the file from the program path. It returns 1 and fills the link when the record is valid;
 * otherwise it returns 0 and sets the defaults. writeSettings saves through the same SettingsFile
 * later, and bytes the fields do not use come back unchanged. An unreadable file, an unwritable
 * folder or a folder at the path must not stop the program, and no .tmp file may be left behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/Settings.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// Builds a valid record with HistoryRecord's setters, then pads it with 0xEE or truncates it to
// the given size. Longer files thus carry trailing junk, and shorter ones lose the record's end.
std::vector<std::uint8_t> validRecord(std::size_t size) {
    HistoryRecord r;
    r.setMagic("Vorudo");
    r.setGpibAddress(17);
    r.setHs488Index(0);
    r.setInterfaceKind(KindTcpip);
    r.setTcpPort(0xFFFE);
    r.setIpAddress("10.1.2.3");
    r.setUsbVendorId(0x12345678);
    r.setUsbProductId(0x9ABC);
    r.setUsbSerial("SER-1");
    std::vector<std::uint8_t> bytes(r.bytes.begin(), r.bytes.end());
    bytes.resize(size, 0xEE);
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own temporary folder, and exe names a program inside it so the settings file
// resolves to kelvra.HIS beside it. gpibAddress starts at 99 so that a read setting the default 6
// is visible.
class SettingsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string exe = (dir.path() / "kelvra").string();
    std::filesystem::path file = dir.path() / "kelvra.HIS";
    SettingsFile settings;
    InstrumentLink link;
    std::int16_t gpibAddress = 99;
};

// The last extension of the file name is replaced by .HIS, or .HIS is appended when there is none.
// A dot in a folder name or a leading dot is not treated as an extension.
TEST(SettingsPath, ExtensionReplacedOrAppended) {
    struct Case {
        const char* exe;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/k/kelvra", "/opt/k/kelvra.HIS"},
        {"/opt/k/kelvra.bin", "/opt/k/kelvra.HIS"},
        {"/opt/k.d/kelvra", "/opt/k.d/kelvra.HIS"},
        {"/opt/k/.kelvra", "/opt/k/.kelvra.HIS"},
        {"kelvra", "kelvra.HIS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsPathBeside(c.exe), c.expected) << c.exe;
    }
}

// A record of at least 88 bytes with a NUL after the magic reads as valid and returns 1. 87 bytes,
// a missing NUL or an empty file return 0 with the defaults: address 6, GPIB, the default port and
// the default IP.
TEST_F(SettingsTest, RecordSizesAndMagic) {
    struct Case {
        std::size_t size;
        bool breakNul;
        int expected;
    };
    const Case cases[] = {
        {88, false, 1}, {87, false, 0}, {100, false, 1}, {88, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        auto bytes = validRecord(c.size);
        if (c.breakNul) {
            bytes[6] = 'X';  // "VorudoX": no NUL after the magic
        }
        writeFile(file, bytes);
        InstrumentLink fresh;
        std::int16_t address = 99;
        EXPECT_EQ(readSettings(settings, exe, fresh, address), c.expected) << c.size;
        if (c.expected == 1) {
            EXPECT_EQ(address, 17);
            EXPECT_EQ(fresh.hs488Index, 0);
            EXPECT_EQ(fresh.interfaceKind, KindTcpip);
            EXPECT_EQ(fresh.tcpPort, 0xFFFE);
            EXPECT_EQ(fresh.ipAddress, "10.1.2.3");
            EXPECT_EQ(fresh.usbVendorId, 0x12345678u);
            EXPECT_EQ(fresh.usbProductId, 0x9ABCu);
            EXPECT_EQ(fresh.usbSerial, "SER-1");
        } else {
            EXPECT_EQ(address, 6);
            EXPECT_EQ(fresh.interfaceKind, KindGpib);
            EXPECT_EQ(fresh.tcpPort, kDefaultTcpPort);
            EXPECT_EQ(fresh.ipAddress, kDefaultIpAddress);
        }
    }
}

TEST_F(SettingsTest, MissingFileThenWrittenAtExitHoldsDefaults) {
    EXPECT_EQ(readSettings(settings, exe, link, gpibAddress), 0);
    EXPECT_EQ(gpibAddress, 6);
    writeSettings(settings, link, gpibAddress);
    const auto bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 88u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Vorudo");
    // Little-endian on disk, whatever the machine.
    EXPECT_EQ(bytes[8], 6);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[12], 73);
    EXPECT_EQ(bytes[14], 0x88);  // 5000 = 0x1388
    EXPECT_EQ(bytes[15], 0x13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), kDefaultIpAddress);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(SettingsTest, RoundTripOfEveryField) {
    readSettings(settings, exe, link, gpibAddress);
    link.hs488Index = 15;
    link.interfaceKind = KindVxi11;
    link.tcpPort = 65535;
    link.ipAddress = "192.168.100.200";
    link.usbVendorId = 0xFFFFFFFF;
    link.usbProductId = 1;
    link.usbSerial = std::string(40, 'S');  // cut to 31 characters on the way out
    gpibAddress = -3;                       // out of range: stored and read back as it is
    writeSettings(settings, link, gpibAddress);

    SettingsFile again;
    InstrumentLink read;
    std::int16_t address = 0;
    ASSERT_EQ(readSettings(again, exe, read, address), 1);
    EXPECT_EQ(address, -3);
    EXPECT_EQ(read.hs488Index, 15);
    EXPECT_EQ(read.interfaceKind, KindVxi11);
    EXPECT_EQ(read.tcpPort, 65535);
    EXPECT_EQ(read.ipAddress, "192.168.100.200");
    EXPECT_EQ(read.usbVendorId, 0xFFFFFFFFu);
    EXPECT_EQ(read.usbProductId, 1u);
    EXPECT_EQ(read.usbSerial, std::string(31, 'S'));
}

TEST_F(SettingsTest, TextWithoutNulIsCutAt31) {
    auto bytes = validRecord(88);
    // Bytes 16 to 47 form the 32-byte IP field; with no NUL in it, the read keeps 31 characters.
    std::fill(bytes.begin() + 16, bytes.begin() + 48, 'A');  // IP field with no NUL at all
    writeFile(file, bytes);
    ASSERT_EQ(readSettings(settings, exe, link, gpibAddress), 1);
    EXPECT_EQ(link.ipAddress, std::string(31, 'A'));
}

TEST_F(SettingsTest, BytesAfterTextNulSurviveTheWrite) {
    auto bytes = validRecord(88);
    bytes[7] = 0x5A;   // byte after the magic's NUL
    bytes[40] = 0x77;  // inside the IP field, after its NUL
    writeFile(file, bytes);
    ASSERT_EQ(readSettings(settings, exe, link, gpibAddress), 1);
    writeSettings(settings, link, gpibAddress);
    const auto written = readFile(file);
    ASSERT_EQ(written.size(), 88u);
    EXPECT_EQ(written[7], 0x5A);
    EXPECT_EQ(written[40], 0x77);
}

// chooseSettingsPath uses the program's folder when that folder can be written, and otherwise
// XDG_CONFIG_HOME/kelvra. The later write creates that folder, as the file size check shows.
TEST_F(SettingsTest, UnwritableFolderFallsBackToConfigFolder) {
    // A folder that cannot be written (here: one that does not exist, which holds even for root).
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
    const std::string installed = (dir.path() / "no-such" / "kelvra").string();
    EXPECT_EQ(chooseSettingsPath(installed),
              (dir.path() / "cfg" / "kelvra" / "kelvra.HIS").string());
    EXPECT_EQ(chooseSettingsPath(exe), file.string());

    EXPECT_EQ(readSettings(settings, installed, link, gpibAddress), 0);
    writeSettings(settings, link, gpibAddress);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "cfg" / "kelvra" / "kelvra.HIS"), 88u);
    ::unsetenv("XDG_CONFIG_HOME");
}

// A folder at the file's path reads as no settings, the write leaves the folder as it is, and no
// temporary file is left over.
TEST_F(SettingsTest, FolderInPlaceOfFileNeverCrashes) {
    std::filesystem::create_directory(file);  // a folder where the file should be
    EXPECT_EQ(readSettings(settings, exe, link, gpibAddress), 0);
    writeSettings(settings, link, gpibAddress);  // cannot replace a folder: silently nothing
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

}  // namespace
}  // namespace kelvra
