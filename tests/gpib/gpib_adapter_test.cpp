#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "FakeLibgpibControl.h"
#include "link/GpibTransport.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "platform/DynamicLibrary.h"
#include "support/LinkTestPump.h"

namespace kelvra {
namespace {

using test::FakeGpibCall;
using test::FakeLibgpibControl;

std::vector<std::string> namesOf(const std::vector<FakeGpibCall>& calls) {
    std::vector<std::string> names;
    for (const FakeGpibCall& call : calls) {
        names.push_back(call.name);
    }
    return names;
}

// A link on GPIB whose driver is the adapter; a manual clock moves 10 ms a wait round.
struct AdapterLink {
    AdapterLink() {
        link.gpib.useLibrary(KELVRA_GPIB_ADAPTER);
        link.interfaceKind = KindGpib;
        link.hs488Pending = 0;
        link.timeoutMs = 1000;
        pump.clock = &clock;
        pump.advancePerRoundMs = 10;
        pump.stopFlag = &stop;
        attachLink(link, &clock, &pump, &stop);
    }

    InstrumentLink link;
    ManualTickClock clock;
    test::LinkTestPump pump;
    bool stop = false;
};

// Defined first: it needs a process in which the Linux library was never loaded.
TEST(GpibAdapterAlone, WithoutTheLinuxLibraryEveryCallFailsAndTheOpenFails) {
    if (::dlopen("libgpib.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "a libgpib.so.0 is loaded in this process";
    }
    AdapterLink a;
    EXPECT_EQ(openLink(a.link), LinkFailed);
    EXPECT_TRUE(a.link.gpib.isLoaded());  // the adapter itself is the driver the program wants
    EXPECT_EQ(a.link.gpib.ibsta, gpib::kStatusErr);
    EXPECT_EQ(a.link.gpib.iberr, gpib::kErrorDriver);
    EXPECT_NE(a.link.gpib.ibcntl, 0);
    EXPECT_EQ(a.link.gpib.ibsic(0), gpib::kStatusErr);
}

// The fake Linux library is loaded first under its own name, so the adapter's load of
// "libgpib.so.0" finds it.
class GpibAdapterTest : public ::testing::Test {
  protected:
    GpibAdapterTest() {
        EXPECT_TRUE(fake_.load(KELVRA_FAKE_LIBGPIB)) << fake_.lastError();
        const auto reset = fake_.function<void (*)()>("fakeLibgpibReset");
        const auto controlOf = fake_.function<FakeLibgpibControlFunction>("fakeLibgpibControl");
        if (reset != nullptr && controlOf != nullptr) {
            reset();
            control_ = controlOf();
        }
    }

    FakeLibgpibControl& fake() { return *control_; }

    void open() {
        ASSERT_EQ(openLink(a.link), LinkDone);
        fake().calls.clear();
    }

    DynamicLibrary fake_;
    FakeLibgpibControl* control_ = nullptr;
    AdapterLink a;
};

TEST_F(GpibAdapterTest, TheBoardOpensThroughTheLinuxLibrary) {
    ASSERT_NE(control_, nullptr);
    a.link.gpibBoard = 1;
    fake().findResult = 4;
    ASSERT_EQ(openLink(a.link), LinkDone);
    EXPECT_EQ(a.link.gpibDescriptor, 4);
    EXPECT_EQ(
        namesOf(fake().calls),
        (std::vector<std::string>{"ibfind", "ibpad", "ibsad", "ibtmo", "ibeos", "ibeot", "ibconfig",
                                  "ibrsc", "ibsic", "ibconfig", "ibsre", "ibconfig", "ibdma"}));
    EXPECT_EQ(fake().calls[0].bytes, "GPIB1");
    EXPECT_EQ(fake().calls[6].args, (std::vector<long>{4, 17, 1}));
    closeLink(a.link);
    EXPECT_EQ(fake().calls.back(), (FakeGpibCall{"ibonl", {4, 0}, ""}));
}

TEST_F(GpibAdapterTest, ExchangesSeeTheResultsOfEachFinishedTransfer) {
    ASSERT_NE(control_, nullptr);
    open();
    fake().pollsBeforeFinish = 3;
    ASSERT_EQ(writeCommand(a.link, 6, "FMT0; *IDN?"), LinkDone);
    fake().replies = {"VNASIM,KT7200,100042,1.0.0\n"};
    std::vector<char> buffer(101);
    std::uint32_t count = 0;
    ASSERT_EQ(readReply(a.link, 6, buffer, count), LinkDone);
    EXPECT_STREQ(buffer.data(), "VNASIM,KT7200,100042,1.0.0");
    EXPECT_EQ(count, 26u);
    const std::vector<FakeGpibCall> expected = {
        {"ibcmda", {0, 4}, "\x3F\x5F\x26\x40"},
        {"ibeot", {0, 0}, ""},
        {"ibwrta", {0, 11}, "FMT0; *IDN?"},
        {"ibeot", {0, 1}, ""},
        {"ibwrta", {0, 1}, "\n"},
        {"ibcmda", {0, 4}, "\x3F\x5F\x46\x20"},
        {"ibrda", {0, 100}, ""},
    };
    EXPECT_EQ(fake().calls, expected);
}

TEST_F(GpibAdapterTest, ATransferTheLibraryEndsWithAnErrorFailsWithItsReason) {
    ASSERT_NE(control_, nullptr);
    open();
    fake().transferError = gpib::kErrorNoListeners;
    EXPECT_EQ(writeCommand(a.link, 6, "*IDN?"), LinkFailed);
    EXPECT_EQ(a.link.gpib.iberr, gpib::kErrorNoListeners);
    // Transfers of more than one byte are judged by their counts, which are whole here (each
    // error still clears the interface); the terminator is judged by the reason.
    EXPECT_EQ(namesOf(fake().calls),
              (std::vector<std::string>{"ibcmda", "ibsic", "ibeot", "ibwrta", "ibsic", "ibeot",
                                        "ibwrta", "ibsic"}));
}

TEST_F(GpibAdapterTest, AStopEndsTheRunningTransfer) {
    ASSERT_NE(control_, nullptr);
    open();
    fake().neverFinish = true;
    a.pump.stopAtRound = 3;
    EXPECT_EQ(writeCommand(a.link, 6, "*IDN?"), LinkFailed);
    EXPECT_EQ(a.link.gpib.iberr, WaitAborted);
    EXPECT_EQ(namesOf(fake().calls), (std::vector<std::string>{"ibcmda", "ibstop", "ibsic"}));
    // The library accepts calls again once the transfer is stopped.
    fake().neverFinish = false;
    fake().calls.clear();
    EXPECT_EQ(writeCommand(a.link, 6, "*IDN?"), LinkDone);
}

}  // namespace
}  // namespace kelvra
