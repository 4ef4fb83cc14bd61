/*
 * Checks GpibDriver, which loads a driver library from a path on first use and wraps each entry
 * point, copying ibsta, iberr, ibcnt and ibcntl after every call. A FakeGpibLibrary on the same
 * path exposes a control block that sets the fake's results and records each call that reaches it.
 * The tests show that a missing library is retried on each call, and that a library whose identity
 * text or count export does not match is rejected before any of its functions is called. They also
 * show that an entry point missing on its own fails only its wrapper, while the rest of the driver
 * stays usable.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeGpibLibrary.h"
#include "link/GpibDriver.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::FakeGpibCall;
using test::FakeGpibLibrary;
using test::fakeGpibPath;
using test::TempDir;

// The state every wrapper leaves when loading fails: ERR status, iberr 0 and a nonzero ibcntl
// mirrored into ibcnt.
void expectLoaderFailure(const GpibDriver& driver) {
    EXPECT_FALSE(driver.isLoaded());
    EXPECT_EQ(driver.ibsta, gpib::kStatusErr);
    EXPECT_EQ(driver.iberr, 0);
    EXPECT_NE(driver.ibcntl, 0);  // the system's error code
    EXPECT_EQ(driver.ibcnt, driver.ibcntl);
}

TEST(GpibLoader, MissingLibraryFailsEveryWrapperAndTheNextCallTriesAgain) {
    TempDir dir;
    const std::filesystem::path late = dir.path() / "libkelvra-gpib-late.so";
    // The file does not exist yet, so each wrapper called below tries to load it and fails.
    GpibDriver driver(late.string());
    EXPECT_EQ(driver.ibfindA("GPIB0"), -1);
    expectLoaderFailure(driver);
    // Every wrapper fails the same way, and repeated failures leave the same state.
    EXPECT_EQ(driver.ibsic(0), gpib::kStatusErr);
    EXPECT_EQ(driver.ibwait(0, 0), gpib::kStatusErr);
    expectLoaderFailure(driver);

    // The driver is installed now: the next call loads it.
    std::filesystem::copy_file(fakeGpibPath("fake_gpib_full"), late);
    FakeGpibLibrary fake(late.string());
    fake.control().findResult = 3;
    EXPECT_EQ(driver.ibfindA("GPIB1"), 3);
    EXPECT_TRUE(driver.isLoaded());
    // Only the one ibfindA call was recorded, so loading itself calls none of the driver's
    // functions.
    EXPECT_EQ(fake.control().calls, (std::vector<FakeGpibCall>{{"ibfindA", {}, "GPIB1"}}));
}

TEST(GpibLoader, LibrariesThatAreNotTheDriverAreRejectedAndNotCalled) {
    const char* const rejected[] = {
        "fake_gpib_without_count",   // "user_ibcntl" missing
        "fake_gpib_other_identity",  // another text beyond the year
        "fake_gpib_short_identity",  // a text shorter than the year's position
    };
    for (const char* name : rejected) {
        SCOPED_TRACE(name);
        FakeGpibLibrary fake(fakeGpibPath(name));
        GpibDriver driver(fakeGpibPath(name));
        EXPECT_EQ(driver.ibfindA("GPIB0"), -1);
        EXPECT_EQ(driver.ibpad(0, 0), gpib::kStatusErr);
        expectLoaderFailure(driver);
        // Nothing was recorded, so each rejection happened before any function of the library ran.
        EXPECT_TRUE(fake.control().calls.empty());
    }
}

TEST(GpibLoader, AnotherYearIsAcceptedAndTheTextIsLeftAsItIs) {
    // This variant keeps its identity text in read-only memory, which must never be written.
    FakeGpibLibrary fake(fakeGpibPath("fake_gpib_other_year"));
    GpibDriver driver(fakeGpibPath("fake_gpib_other_year"));
    EXPECT_EQ(driver.ibfindA("GPIB0"), 0);
    EXPECT_TRUE(driver.isLoaded());
    // Opens the same file on its own to read the exported text directly, without going through the
    // driver.
    DynamicLibrary view;
    ASSERT_TRUE(view.load(fakeGpibPath("fake_gpib_other_year")));
    EXPECT_STREQ(static_cast<const char*>(view.symbol("CopyrightString")),
                 "KELVRA GPIB (1999) board-level bus driver, 488.2 function set");
}

TEST(GpibLoader, WrappersPassTheirArgumentsAndCopyTheStatusAfterEachCall) {
    FakeGpibLibrary fake(fakeGpibPath("fake_gpib_full"));
    GpibDriver driver(fakeGpibPath("fake_gpib_full"));
    EXPECT_EQ(driver.ibconfig(2, 17, 1), gpib::kStatusCmpl);
    EXPECT_EQ(driver.ibsta, gpib::kStatusCmpl);
    const char bytes[] = "*IDN?";
    // The fake completes 5 - 2 = 3 of the 5 bytes and ends the job with this error. These become
    // ibcntl 3 and iberr kErrorNoListeners after the wait.
    fake.control().shortBy = 2;
    fake.control().completeError = gpib::kErrorNoListeners;
    EXPECT_EQ(driver.ibwrta(2, bytes, 5), 0);  // pending
    EXPECT_EQ(driver.ibwait(2, 0), gpib::kStatusCmpl | gpib::kStatusErr);
    EXPECT_EQ(driver.ibsta, gpib::kStatusCmpl | gpib::kStatusErr);
    EXPECT_EQ(driver.iberr, gpib::kErrorNoListeners);
    EXPECT_EQ(driver.ibcntl, 3);
    EXPECT_EQ(driver.ibcnt, 3);
    EXPECT_EQ(fake.control().calls, (std::vector<FakeGpibCall>{{"ibconfig", {2, 17, 1}, ""},
                                                               {"ibwrta", {2, 5}, "*IDN?"}}));
}

TEST(GpibLoader, AMissingEntryPointFailsOnlyItsWrapper) {
    FakeGpibLibrary fake(fakeGpibPath("fake_gpib_without_ibdma"));
    GpibDriver driver(fakeGpibPath("fake_gpib_without_ibdma"));
    // Fails like a loader failure (ERR, iberr 0, a nonzero ibcntl), except that the driver stays
    // loaded.
    EXPECT_EQ(driver.ibdma(0, 1), gpib::kStatusErr);
    EXPECT_EQ(driver.iberr, 0);
    EXPECT_NE(driver.ibcntl, 0);
    EXPECT_TRUE(driver.isLoaded());
    EXPECT_EQ(driver.ibpad(0, 0), gpib::kStatusCmpl);
    EXPECT_EQ(driver.ibdma(0, 1), gpib::kStatusErr);  // looked up again, still missing
    // Neither ibdma attempt reached the library; only the ibpad call did.
    EXPECT_EQ(fake.control().calls, (std::vector<FakeGpibCall>{{"ibpad", {0, 0}, ""}}));
}

}  // namespace
}  // namespace kelvra
