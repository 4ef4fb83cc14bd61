/*
 * Tests the USBTMC side of BuiltinVisa without USB hardware. FixtureSystem writes a fake sysfs
 * tree and /dev folder in a temporary folder, with usbmisc entries linked to USB device folders
 * that carry vendor, product and serial files. StandInDevice supplies a pseudo-terminal, and one
 * /dev entry points at its file. findUsbtmcDevice is checked directly for matches and misses.
 * Sessions and the link then open the instrument by vendor, product and serial, while the test
 * reads what the program wrote with take and supplies replies with answer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BuiltinVisa.h"
#include "UsbtmcChannel.h"
#include "VisaJobs.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "link/VisaTransport.h"
#include "platform/HostFile.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal in raw mode standing in for the usbtmc driver's device file: the program
// opens the terminal's file, the test talks through the other end.
class StandInDevice {
  public:
    // grantpt and unlockpt must succeed before the terminal side can be opened through its ptsname
    // path.
    StandInDevice() {
        master_ = hostfile::Descriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        EXPECT_TRUE(master_.isOpen());
        EXPECT_EQ(::grantpt(master_.get()), 0);
        EXPECT_EQ(::unlockpt(master_.get()), 0);
        path_ = ::ptsname(master_.get());
        // Held open so that the raw settings stay while the program opens and closes it.
        terminal_ = hostfile::Descriptor(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        // Raw mode turns off echo and output processing, so bytes pass between the sides
        // unchanged. Without it, an answer would be echoed back into take and "\n" could arrive as
        // "\r\n".
        termios settings{};
        ::tcgetattr(terminal_.get(), &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(terminal_.get(), TCSANOW, &settings);
    }

    const std::string& path() const { return path_; }

    // What the program wrote, `count` bytes, waiting up to 5 s for them.
    std::string take(std::size_t count) {
        std::string got;
        // Each read asks for at most the bytes still missing, so surplus bytes stay for the next
        // take. A 5 s poll timeout or a failed read ends the loop early and returns whatever
        // arrived.
        while (got.size() < count) {
            pollfd ready{master_.get(), POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0) {
                break;
            }
            char bytes[256];
            const ssize_t n =
                ::read(master_.get(), bytes, std::min(sizeof bytes, count - got.size()));
            if (n <= 0) {
                break;
            }
            got.append(bytes, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Written on the master side, where the program reading the terminal's file picks it up; a
    // short write fails the test.
    void answer(const std::string& bytes) {
        ASSERT_EQ(::write(master_.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

  private:
    hostfile::Descriptor master_;
    hostfile::Descriptor terminal_;
    std::string path_;
};

void writeLine(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A sysfs tree with usbtmc entries leading to their USB devices, and a /dev folder whose
// device files point where the test says.
class FixtureSystem {
  public:
    FixtureSystem() {
        fs::create_directories(sysfs() / "class" / "usbmisc");
        fs::create_directories(dev());
    }

    fs::path sysfs() const { return root_.path() / "sys"; }
    fs::path dev() const { return root_.path() / "dev"; }

    // Writes the id files in a folder under devices, with an interface folder "<usbPath>:1.0"
    // inside it. The usbmisc entry's device link points at that interface folder, and the /dev
    // entry links to deviceFile, which need not exist.
    void addDevice(const std::string& entry, const std::string& usbPath, const std::string& vendor,
                   const std::string& product, const std::string& serial,
                   const std::string& deviceFile) {
        const fs::path device = sysfs() / "devices" / "pci0000:00" / usbPath;
        writeLine(device / "idVendor", vendor);
        writeLine(device / "idProduct", product);
        writeLine(device / "serial", serial);
        const fs::path interface = device / (usbPath + ":1.0");
        fs::create_directories(interface);
        fs::create_directories(sysfs() / "class" / "usbmisc" / entry);
        fs::create_symlink(interface, sysfs() / "class" / "usbmisc" / entry / "device");
        fs::create_symlink(deviceFile, dev() / entry);
    }

  private:
    test::TempDir root_;
};

class Usbtmc : public ::testing::Test {
  protected:
    // All three share the product id. usbtmc0 differs only in serial. usbtmc1 has the wanted
    // serial under another vendor, and its device file does not exist. usbtmc2 matches and points
    // at the pseudo-terminal. hiddev0 is a class entry with no device link.
    Usbtmc() {
        system.addDevice("usbtmc0", "1-2", "2a8d", "1234", "OTHER", "/nonexistent/usbtmc0");
        system.addDevice("usbtmc1", "1-3", "0957", "1234", "SER42", "/nonexistent/usbtmc1");
        system.addDevice("usbtmc2", "1-4", "2a8d", "1234", "SER42", device.path());
        fs::create_directories(system.sysfs() / "class" / "usbmisc" / "hiddev0");
        library = std::make_unique<visa::BuiltinVisa>(
            visa::BuiltinVisa::Options{system.sysfs(), system.dev(), 111});
    }

    StandInDevice device;
    FixtureSystem system;
    std::unique_ptr<visa::BuiltinVisa> library;
};

TEST_F(Usbtmc, DeviceFoundByVendorProductAndSerial) {
    fs::path found;
    // The id files hold lowercase hex without a prefix, yet they match the numbers given here.
    ASSERT_TRUE(
        visa::findUsbtmcDevice(system.sysfs(), system.dev(), 0x2A8D, 0x1234, "SER42", found));
    EXPECT_EQ(found, system.dev() / "usbtmc2");
    struct Miss {
        std::uint16_t vendor;
        std::uint16_t product;
        const char* serial;
    };
    // The misses are another product, another vendor, a serial that is only a prefix of SER42, and
    // the serial in lowercase. So a serial must match in full and in case.
    for (const Miss& miss : {Miss{0x2A8D, 0x1235, "SER42"}, Miss{0x2A8E, 0x1234, "SER42"},
                             Miss{0x2A8D, 0x1234, "SER4"}, Miss{0x2A8D, 0x1234, "ser42"}}) {
        EXPECT_FALSE(visa::findUsbtmcDevice(system.sysfs(), system.dev(), miss.vendor, miss.product,
                                            miss.serial, found))
            << miss.serial;
    }
    // A sysfs root that does not exist is simply a miss.
    EXPECT_FALSE(visa::findUsbtmcDevice(system.sysfs() / "none", system.dev(), 0x2A8D, 0x1234,
                                        "SER42", found));
}

TEST_F(Usbtmc, SessionWritesAndReadsThroughTheDeviceFile) {
    ViSession manager = 0;
    ASSERT_EQ(library->openDefaultRM(manager), VI_SUCCESS);
    ViSession session = 0;
    ASSERT_EQ(library->open(manager, "USB0::0x2A8D::0x1234::SER42::INSTR", VI_NULL, 2000, session),
              VI_SUCCESS)
        << library->lastOpenDetail();
    library->enableEvent(session, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);

    const test::JobResult written = test::writeText(*library, session, "*IDN?\n");
    EXPECT_EQ(written.status, VI_SUCCESS);
    EXPECT_EQ(written.count, 6u);
    // The program's bytes arrive on the device file unchanged, line feed included.
    EXPECT_EQ(device.take(6), "*IDN?\n");

    device.answer("VNASIM,KT7357A,SN1,1.0\n");
    std::string reply;
    const test::JobResult read = test::readText(*library, session, 100, reply);
    EXPECT_EQ(read.status, VI_SUCCESS);
    EXPECT_EQ(reply, "VNASIM,KT7357A,SN1,1.0\n");

    // A read with nothing coming ends when terminated, at once.
    std::string buffer(10, '\0');
    ViJobId job = 0;
    // Nothing has been answered, so this read can only end by terminate, which must return within
    // 2 s; the job still completes, with VI_ERROR_ABORT.
    ASSERT_EQ(library->readAsync(session, buffer, job), VI_SUCCESS);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(library->terminate(session, VI_NULL, job), VI_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(test::nextCompletion(*library, session).status, VI_ERROR_ABORT);
    // Closing the manager also closes the session opened under it.
    library->close(manager);
}

TEST_F(Usbtmc, AbsentInstrumentIsNotFound) {
    ViSession manager = 0;
    ASSERT_EQ(library->openDefaultRM(manager), VI_SUCCESS);
    ViSession session = 0;
    EXPECT_EQ(library->open(manager, "USB0::0x2A8D::0x1234::NOPE::INSTR", VI_NULL, 2000, session),
              VI_ERROR_RSRC_NFOUND);
    // Found in sysfs, but its device file is not there.
    EXPECT_EQ(library->open(manager, "USB0::0x0957::0x1234::SER42::INSTR", VI_NULL, 2000, session),
              VI_ERROR_RSRC_NFOUND);
    library->close(manager);
}

TEST_F(Usbtmc, TheLinkTalksToAUsbInstrument) {
    InstrumentLink link;
    attachVisa(link, library.get());
    link.interfaceKind = KindUsb;
    link.usbVendorId = 0x2A8D;
    link.usbProductId = 0x1234;
    link.usbSerial = "SER42";
    link.timeoutMs = 5000;
    // The link finds the instrument from the USB fields alone, without a resource name.
    ASSERT_EQ(openLink(link), LinkDone) << link.statusText;
    EXPECT_EQ(writeCommand(link, 0, "*IDN?"), LinkDone);
    // writeCommand appends a line feed, making six bytes in all.
    EXPECT_EQ(device.take(6), "*IDN?\n");
    device.answer("VNASIM,KT7357A,SN1,1.0\n");
    std::array<char, 65> buffer{};
    std::uint32_t count = 0;
    // readReply drops the trailing line feed. The buffer starts zeroed, so the 22 reply bytes read
    // as a C string.
    EXPECT_EQ(readReply(link, 0, buffer, count), LinkDone);
    EXPECT_EQ(std::string(buffer.data()), "VNASIM,KT7357A,SN1,1.0");
    // Closed before destroyLink, since openLink was called directly here.
    closeLink(link);
    destroyLink(link);
}

}  // namespace
}  // namespace kelvra
