/*
 * Loads fake VISA shared libraries from a test folder and checks how chooseVisaLibrary picks
 * between a system library and the built-in one. It then drives a link through a loaded
 * SystemVisa: open, a command, a reply, a failed open and a destroy. The fake library records each
 * call it receives in a log, read back through its exported fakeVisaLog function. The test
 * compares that log with the exact call sequence expected.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "link/SystemVisa.h"
#include "link/VisaProvider.h"
#include "link/VisaTransport.h"
#include "platform/DynamicLibrary.h"

namespace kelvra {
namespace {

// The folder comes from the build through the FAKE_VISA_FOLDER macro.
const std::string kFolder = FAKE_VISA_FOLDER;
const std::string kFull = kFolder + "/fake_system_visa.so";
const std::string kWithoutTerminate = kFolder + "/fake_system_visa_without_terminate.so";

// Loads the library a second time just to reach its log, returning an empty text if the log
// function is absent.
std::string logOf(const std::string& path) {
    DynamicLibrary library;
    EXPECT_TRUE(library.load(path));
    const auto log = library.function<const char* (*)()>("fakeVisaLog");
    return log != nullptr ? log() : "";
}

TEST(SystemVisa, ChosenWhenInstalledWithEveryCall) {
    std::string chosen;
    // A complete library is taken as the system VISA, and chosen names its path.
    EXPECT_NE(dynamic_cast<SystemVisa*>(chooseVisaLibrary(kFull, chosen).get()), nullptr);
    EXPECT_EQ(chosen, "system VISA library " + kFull);

    // A library lacking viTerminate and a missing file both fall back to the built-in library,
    // with the reason recorded in chosen.
    for (const std::string& name : {kWithoutTerminate, kFolder + "/absent/libvisa.so"}) {
        EXPECT_EQ(dynamic_cast<SystemVisa*>(chooseVisaLibrary(name, chosen).get()), nullptr);
        EXPECT_TRUE(chosen.starts_with("built-in VISA library (")) << chosen;
    }
    EXPECT_NE(chosen.find("absent"), std::string::npos) << chosen;
    chooseVisaLibrary(kWithoutTerminate, chosen);
    EXPECT_NE(chosen.find("has no viTerminate"), std::string::npos) << chosen;
}

TEST(SystemVisa, TheLinkTalksThroughTheLoadedCalls) {
    SystemVisa visa;
    std::string error;
    ASSERT_TRUE(visa.load(kFull, error)) << error;
    InstrumentLink link;
    attachVisa(link, &visa);
    link.interfaceKind = KindVxi11;
    link.ipAddress = "192.0.2.9";
    ASSERT_EQ(openLink(link), LinkDone);
    EXPECT_EQ(writeCommand(link, 0, "*IDN?"), LinkDone);
    std::array<char, 33> buffer{};
    std::uint32_t count = 0;
    EXPECT_EQ(readReply(link, 0, buffer, count), LinkDone);
    EXPECT_EQ(std::string(buffer.data()), "REPLY");
    closeLink(link);

    // A failed open keeps the library's description, cut to the room of `statusText`.
    link.ipAddress = "MISSING";
    EXPECT_EQ(openLink(link), LinkFailed);
    EXPECT_TRUE(link.statusText.starts_with("status 0xBFFF0011 000")) << link.statusText;
    EXPECT_EQ(link.statusText.size(), 255u);
    destroyLink(link);

    // Everything before the first write is the open: the default manager, the session open with
    // mode 0 and a 20000 ms timeout, then four attribute settings.
    const std::string log = logOf(kFull);
    EXPECT_EQ(log.substr(0, log.find("viWriteAsync")),
              "viOpenDefaultRM\n"
              "viOpen TCPIP::192.0.2.9::INSTR\n"
              "  manager 0x100 mode 0 timeout 20000\n"
              "viSetAttribute 0x200 0x3FFF001A 0xFFFFFFFF\n"
              "viSetAttribute 0x200 0x3FFF0018 0xA\n"
              "viSetAttribute 0x200 0x3FFF0038 0x0\n"
              "viSetAttribute 0x200 0x3FFF0016 0x0\n");
    // Each completion event is closed after its count was read.
    EXPECT_NE(log.find("viWriteAsync *IDN?\nviClose 0x500\n"
                       "viSetAttribute 0x200 0x3FFF0016 0x1\nviWriteAsync \n\nviClose 0x500\n"
                       "viSetAttribute 0x200 0x3FFF0016 0x0\nviReadAsync 32\nviClose 0x500\n"
                       "viClose 0x200\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace kelvra
