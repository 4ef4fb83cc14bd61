/*
 * Runs the GPIB file service end to end against simulated instruments: identification and drive
 * listing, filtered listings, folder copies in all three directions, a stop during a transfer, a
 * stalled instrument, an empty address and a bus with no simulator. Each test builds a
 * GpibServiceFixture, checks that it started, then calls listVnaView, transferFolder or
 * transferTree and inspects the program state and its link. Faults are set on the simulated bus
 * and then cleared, and a second exchange shows that the link recovers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "GpibServiceFixture.h"
#include "instrument/CopyPaste.h"
#include "instrument/InstrumentListing.h"
#include "instrument/TransferEngine.h"
#include "shell/BusyState.h"

namespace kelvra {
namespace {

using test::GpibServiceFixture;
using test::trickyBytes;
using test::writeBytes;

// Collects the name of every row in list order, so expectations also cover header rows such as the
// path with its filter.
std::vector<std::string> rowNames(const FileEntryList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        names.push_back(list.nameAt(i));
    }
    return names;
}

// Builds file rows (kRowCodeFile), each closed by finishRow, which transferTree takes as the
// selection to copy.
FileEntryList fileRows(const std::vector<std::string>& names) {
    FileEntryList rows(false);
    for (const std::string& name : names) {
        rows.appendText(name, kRowCodeFile);
        rows.finishRow();
    }
    return rows;
}

// The parameter is the instrument family; it runs once each for 1, 2 and 3.
class GpibPerFamily : public ::testing::TestWithParam<int> {};

TEST_P(GpibPerFamily, IdentificationDrivesAndListing) {
    GpibServiceFixture f(GetParam());
    ASSERT_TRUE(f.started);
    writeBytes(f.vnaRoot() / "DATA" / "B.S2P", "b");
    writeBytes(f.vnaRoot() / "DATA" / "A.CSV", "aa");
    listVnaView(f.state, f.ui, "");
    ASSERT_TRUE(f.state.instrumentIdentified);
    EXPECT_EQ(f.state.instrumentFamily, GetParam());
    EXPECT_EQ(f.state.vnaWindowTitle,
              std::string(test::modelOfFamily(GetParam())) + " #SN4711 Files");
    // Family 3 lists only its hard drive; the other families also list a floppy drive.
    if (GetParam() == 3) {
        EXPECT_EQ(rowNames(f.state.vnaList), std::vector<std::string>{"[C:] Hard Drive"});
    } else {
        EXPECT_EQ(rowNames(f.state.vnaList),
                  (std::vector<std::string>{"[A:] Floppy Drive", "[C:] Hard Drive"}));
    }
    EXPECT_EQ(f.ui.pausedMs, 0u);  // no pause after closing over GPIB, whatever the family

    f.state.fileFilter = "*.S2P";
    f.state.vnaPath = "C:\\DATA";
    listVnaView(f.state, f.ui, f.state.vnaPath);
    // The first row joins the path and the filter; of B.S2P and A.CSV only B.S2P matches "*.S2P".
    EXPECT_EQ(rowNames(f.state.vnaList), (std::vector<std::string>{"C:\\DATA\\*.S2P", "B.S2P"}));
    // The first addressing configured HS488 once; descriptor 0 stays online between exchanges.
    EXPECT_EQ(f.state.link.hs488Pending, 0);
    // After the listing the link is closed again: no descriptor is held and no interface is
    // connected.
    EXPECT_EQ(f.state.link.gpibDescriptor, -1);
    EXPECT_EQ(f.state.link.connectedKind, KindNone);
}

// Copies a tree PC -> instrument -> instrument -> PC and compares every byte.
TEST_P(GpibPerFamily, TreeTravelsBothWaysByteForByte) {
    GpibServiceFixture f(GetParam());
    ASSERT_TRUE(f.started);
    const std::filesystem::path source = f.pcRoot() / "SRC";
    unsigned seed = 1;
    // Sizes cover empty and tiny files and both sides of 16384 bytes, plus 3 MiB; each name
    // appears in SRC and in SUB with a different seed, so files swapped between folders would not
    // compare equal.
    for (const std::size_t size : {0, 1, 2, 16384, 16385, 3 * 1024 * 1024}) {
        const std::string name = "F" + std::to_string(size) + ".BIN";
        writeBytes(source / name, trickyBytes(size, seed++));
        writeBytes(source / "SUB" / name, trickyBytes(size, seed++));
    }
    std::filesystem::create_directories(f.vnaRoot() / "DST");
    std::filesystem::create_directories(f.vnaRoot() / "DST2");
    std::filesystem::create_directories(f.pcRoot() / "BACK");
    listVnaView(f.state, f.ui, "");
    ASSERT_TRUE(f.state.instrumentIdentified);

    struct Leg {
        TransferKind kind;
        const char* from;
        const char* to;
        std::filesystem::path result;
    };
    const Leg legs[] = {
        {TransferKind::PcToInstrument, "C:\\SRC", "C:\\DST", f.vnaRoot() / "DST"},
        {TransferKind::InstrumentToInstrument, "C:\\DST", "C:\\DST2", f.vnaRoot() / "DST2"},
        {TransferKind::InstrumentToPc, "C:\\DST2", "C:\\BACK", f.pcRoot() / "BACK"},
    };
    // The expected tree is taken once from the source; each leg starts from the previous leg's
    // result, so a fault in one leg also shows in every later one.
    const auto expected = test::treeOf(source);
    for (const Leg& leg : legs) {
        SCOPED_TRACE(static_cast<int>(leg.kind));
        // The tests expect 0 from a clean copy and 2 when both files of a stopped transfer fail.
        EXPECT_EQ(transferFolder(f.state, f.ui, leg.kind, leg.from, leg.to), 0u);
        EXPECT_EQ(test::treeOf(leg.result), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, GpibPerFamily, ::testing::Values(1, 2, 3));

TEST(GpibFileService, StopRequestDuringATransferFailsTheRestAndTheBusRecovers) {
    GpibServiceFixture f(1);
    ASSERT_TRUE(f.started);
    const std::string small = trickyBytes(1000, 2);
    writeBytes(f.vnaRoot() / "BIG.BIN", trickyBytes(3 * 1024 * 1024, 5));
    writeBytes(f.vnaRoot() / "SMALL.BIN", small);
    listVnaView(f.state, f.ui, "");
    ASSERT_TRUE(f.state.instrumentIdentified);

    // The instrument talks at 1 MiB/s; Esc comes while the big file's block is on the way.
    f.bus.setFaults(sim::Faults{std::nullopt, 0, 1024 * 1024, {}, {}});
    // At 1 MiB/s the 3 MiB block takes about 3 s, so Esc after 300 ms lands during the big file.
    const auto pressEscAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    f.ui.onFrameEvent = [&](std::uint64_t) {
        if (std::chrono::steady_clock::now() >= pressEscAt) {
            f.state.stopRequested = true;
        }
    };
    FileEntryList rows = fileRows({"BIG.BIN", "SMALL.BIN"});
    // BIG.BIN is stopped and SMALL.BIN fails with it, so the count is 2 and neither file is left
    // on the PC.
    EXPECT_EQ(transferTree(f.state, f.ui, rows, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              2u);
    EXPECT_FALSE(std::filesystem::exists(f.pcRoot() / "BIG.BIN"));
    EXPECT_FALSE(std::filesystem::exists(f.pcRoot() / "SMALL.BIN"));
    EXPECT_EQ(f.state.link.gpib.iberr, WaitAborted);

    // The stopped reply is dropped by the next message: the next exchanges see their own.
    f.ui.onFrameEvent = nullptr;
    // Default faults remove the rate limit for the retry.
    f.bus.setFaults(sim::Faults{});
    FileEntryList again = fileRows({"SMALL.BIN"});
    EXPECT_EQ(
        transferTree(f.state, f.ui, again, TransferKind::InstrumentToPc, "C:\\", "C:\\", true), 0u);
    EXPECT_EQ(test::readBytes(f.pcRoot() / "SMALL.BIN"), small);
}

TEST(GpibFileService, AnInstrumentThatNeverAnswersTimesOut) {
    sim::Faults stall;
    // A ten minute stall lies far beyond the 30 s the identification waits.
    stall.stallMs = 10 * 60 * 1000;
    ManualTickClock clock;
    GpibServiceFixture f(1, stall);
    ASSERT_TRUE(f.started);
    // Each wait round moves the link's clock on by a second: the 30 s of the identification
    // run out after some thirty rounds, without waiting for them.
    attachLink(f.state.link, &clock, &f.ui, &f.state.stopRequested);
    f.ui.onFrameEvent = [&](std::uint64_t) { clock.advance(1000); };
    listVnaView(f.state, f.ui, "");
    EXPECT_FALSE(f.state.instrumentIdentified);
    EXPECT_EQ(f.state.link.gpib.iberr, WaitTimedOut);
    EXPECT_FALSE(f.state.link.statusText.empty());
    // After the timeout no wait is left pending on the link.
    EXPECT_EQ(f.state.link.waiting, 0);

    // Once the instrument answers again, the late reply does not get in the way.
    f.ui.onFrameEvent = nullptr;
    f.bus.setFaults(sim::Faults{});
    listVnaView(f.state, f.ui, "");
    EXPECT_TRUE(f.state.instrumentIdentified);
}

TEST(GpibFileService, NoInstrumentAtTheAddressIsNoListener) {
    GpibServiceFixture f(1);
    ASSERT_TRUE(f.started);
    f.state.gpibAddress = 7;
    listVnaView(f.state, f.ui, "");
    EXPECT_FALSE(f.state.instrumentIdentified);
    EXPECT_EQ(f.state.link.gpib.iberr, gpib::kErrorNoListeners);
    // The error bit is set in the status along with the no-listener reason.
    EXPECT_NE(f.state.link.gpib.ibsta & gpib::kStatusErr, 0);
    EXPECT_FALSE(f.state.link.statusText.empty());
}

TEST(GpibFileService, NoSimulatorOnTheBusFailsTheOpenQuickly) {
    GpibServiceFixture f(1);
    ASSERT_TRUE(f.started);
    // With the simulated bus stopped, the open fails with the same no-listener reason.
    f.bus.stop();
    listVnaView(f.state, f.ui, "");
    EXPECT_FALSE(f.state.instrumentIdentified);
    EXPECT_EQ(f.state.link.gpib.iberr, gpib::kErrorNoListeners);
}

}  // namespace
}  // namespace kelvra
