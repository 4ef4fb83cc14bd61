/*
 * Loads and saves the program's settings as a single 88-byte record file. readSettings chooses the
 * path, reads the raw bytes into SettingsFile and copies the fields out to InstrumentLink and the
 * GPIB address. writeSettings copies them back into that same record and writes it to the path
 * readSettings chose; without that earlier call the path is empty and nothing is written. Bytes no
 * accessor touches, such as byte 7 and those after a text's NUL, keep whatever was read.
 */
#include "shell/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kelvra {

namespace {

constexpr std::string_view kMagic = "Vorudo";
constexpr std::int16_t kDefaultGpibAddress = 6;

// For example, "/a/b" gives "/a", "/b" gives "/" and "b" gives ".", so the result can always be
// handed to access().
std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Only absolute values count, so a relative XDG_CONFIG_HOME falls through to HOME. With neither
// set, the empty result makes chooseSettingsPath keep the path beside the executable.
std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/kelvra";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/kelvra";
    }
    return {};
}

// Reads at most `limit` bytes; returns how many arrived (0 when the file cannot be opened).
std::size_t readPrefix(const std::string& path, std::span<std::uint8_t> into) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t got = 0;
    // read may deliver fewer bytes than asked, so it loops. An interrupted read is retried, and
    // end of file or an error ends the loop with what has arrived.
    while (got < into.size()) {
        const ssize_t n = ::read(fd, into.data() + got, into.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
}

bool writeWhole(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that moves zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool HistoryRecord::hasValidMagic() const {
    // "Vorudo" compared as a NUL-terminated text: byte 6 must be the NUL.
    return std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) == 0 &&
           bytes[kMagic.size()] == 0;
}

void HistoryRecord::setMagic(std::string_view text) {
    // At most 7 characters are copied, so the NUL falls at byte 7 at the latest and stays inside
    // the 8-byte magic field; "Fail" puts its NUL at byte 4.
    const std::size_t n = std::min<std::size_t>(text.size(), 7);
    std::memcpy(bytes.data(), text.data(), n);
    bytes[n] = 0;
}

std::uint16_t HistoryRecord::readU16(std::size_t at) const {
    // Little-endian: the bytes 0x06 0x00 read as 6.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t HistoryRecord::readU32(std::size_t at) const {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::string HistoryRecord::readText(std::size_t at) const {
    std::string text;
    // Stops at the first NUL or after 31 bytes, so a field without a NUL still yields at most 31
    // characters.
    for (std::size_t i = 0; i < kTextField - 1 && bytes[at + i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[at + i]));
    }
    return text;
}

void HistoryRecord::writeU16(std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void HistoryRecord::writeU32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
}

void HistoryRecord::writeText(std::size_t at, std::string_view text) {
    const std::size_t n = std::min(text.size(), kTextField - 1);
    std::memcpy(bytes.data() + at, text.data(), n);
    bytes[at + n] = 0;
}

std::string settingsPathBeside(std::string_view executablePath) {
    const std::size_t slash = executablePath.rfind('/');
    const std::size_t dot = executablePath.rfind('.');
    // The dot must follow the last slash and not be the name's first character. So
    // "/opt/kelvra.bin" becomes "/opt/kelvra.HIS", while "/opt/v1.2/kelvra" and "/opt/.kelvra" get
    // ".HIS" appended.
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    std::string path(hasExtension ? executablePath.substr(0, dot) : executablePath);
    path += ".HIS";
    return path;
}

std::string chooseSettingsPath(std::string_view executablePath) {
    const std::string beside = settingsPathBeside(executablePath);
    // Only the folder's write permission is tested, not that of an existing file.
    if (::access(folderOf(beside).c_str(), W_OK) == 0) {
        return beside;
    }
    const std::string folder = configFolder();
    if (folder.empty()) {
        // Without an absolute configuration folder the path beside the executable is kept even
        // though its folder failed the test.
        return beside;
    }
    return folder + "/" + fileNameOf(beside);
}

int readSettings(SettingsFile& file, std::string_view executablePath, InstrumentLink& link,
                 std::int16_t& gpibAddress) {
    file.path = chooseSettingsPath(executablePath);
    // "Fail" first, so that a read delivering nothing cannot pass the check.
    file.record.setMagic("Fail");
    const std::size_t got = readPrefix(file.path, file.record.bytes);
    // readPrefix stops at 88 bytes, so a longer file passes on its first 88. On failure the link
    // is left as the caller had it, and the magic is set back so the next write produces a valid
    // record.
    if (got != HistoryRecord::kSize || !file.record.hasValidMagic()) {
        file.record.setMagic(kMagic);
        gpibAddress = kDefaultGpibAddress;
        return 0;
    }
    const HistoryRecord& r = file.record;
    gpibAddress = r.gpibAddress();
    link.hs488Index = r.hs488Index();
    link.interfaceKind = r.interfaceKind();
    link.tcpPort = r.tcpPort();
    link.usbVendorId = r.usbVendorId();
    link.usbProductId = r.usbProductId();
    link.usbSerial = r.usbSerial();
    link.ipAddress = r.ipAddress();
    return 1;
}

void writeSettings(SettingsFile& file, const InstrumentLink& link, std::int16_t gpibAddress) {
    HistoryRecord& r = file.record;
    r.setGpibAddress(gpibAddress);
    r.setHs488Index(link.hs488Index);
    r.setInterfaceKind(link.interfaceKind);
    r.setTcpPort(link.tcpPort);
    r.setUsbVendorId(link.usbVendorId);
    r.setUsbProductId(link.usbProductId);
    r.setUsbSerial(link.usbSerial);
    r.setIpAddress(link.ipAddress);
    // The record is updated even when there is no path to write it to.
    if (file.path.empty()) {
        return;
    }
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made shows up as the open below failing.
    std::filesystem::create_directories(folderOf(file.path), ignored);
    const std::string temporary = file.path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // fsync runs before rename, so the data is on disk before the new name replaces the old file,
    // and the rename swaps the whole file in one step.
    const bool written = writeWhole(fd, r.bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.path.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

}  // namespace kelvra
