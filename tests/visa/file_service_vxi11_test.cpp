/*
 * Drives the program's own file operations (listing, identification, and folder and tree
 * transfers) against vnasim over VXI-11. The OverVxi11 fixture starts the simulated server on
 * loopback and creates a BuiltinVisa aimed at the server's portmapper port. It then attaches the
 * link and that library to ProgramState, so each operation goes through the link's VISA transport.
 * The PC's C: and the instrument's C: each live in their own temporary folder, so tests prepare
 * files with writeBytes and check results by reading the folders directly.
 */
#include <gtest/gtest.h>

#include "BuiltinVisa.h"
#include "Vxi11Server.h"
#include "instrument/CopyPaste.h"
#include "instrument/FileServiceFixture.h"
#include "instrument/InstrumentListing.h"
#include "instrument/TransferEngine.h"
#include "link/VisaTransport.h"
#include "shell/BusyState.h"

namespace kelvra {
namespace {

using test::readBytes;
using test::trickyBytes;
using test::writeBytes;

// The program's state talking to vnasim over VXI-11 through the link and the built-in VISA
// library: PC drive C: and the instrument's C: each in a temporary folder.
class OverVxi11 : public ::testing::Test {
  protected:
    // The link is attached only after its kind and address are set and the library exists.
    // attachVisa gives the link a raw pointer to library, and destroyLink runs in the destructor
    // before library is destroyed.
    OverVxi11()
        : state(test::pcDrives(pcDir.path())),
          ui(state.dialogs),
          server(config(), sim::vxi11::Vxi11Options{0, 1024 * 1024}) {
        std::string error;
        started = server.start(error);
        EXPECT_TRUE(started) << error;
        library = std::make_unique<visa::BuiltinVisa>(
            visa::BuiltinVisa::Options{"/sys", "/dev", server.portmapperPort()});
        state.link.interfaceKind = KindVxi11;
        state.link.ipAddress = "127.0.0.1";
        attachLink(state.link, nullptr, &ui, &state.stopRequested);
        attachVisa(state.link, library.get());
    }
    ~OverVxi11() override { destroyLink(state.link); }

    std::filesystem::path vnaRoot() const { return vnaDir.path(); }
    std::filesystem::path pcRoot() const { return pcDir.path(); }

    // Builds a selection of plain file rows in the form transferTree takes; each row's size is set
    // before finishRow closes it.
    FileEntryList rowsOf(const std::vector<std::string>& names, std::uint32_t size = 0) {
        FileEntryList rows(false);
        for (const std::string& name : names) {
            rows.appendText(name, kRowCodeFile);
            rows.setFillRowSize(size);
            rows.finishRow();
        }
        return rows;
    }

    // Declared before state and server because their initializers use these folders: state maps
    // the PC drives to pcDir, and config puts the instrument's C: in vnaDir.
    test::TempDir pcDir;
    test::TempDir vnaDir;
    ProgramState state;
    test::ScriptedUserInterface ui;
    sim::vxi11::Vxi11Server server;
    std::unique_ptr<visa::BuiltinVisa> library;
    bool started = false;

  private:
    sim::SimConfig config() {
        sim::SimConfig c;
        c.listenAddress = "127.0.0.1";
        c.model = "KT7200";
        c.serial = "SN4711";
        c.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), "Hard Drive"});
        return c;
    }
};

TEST_F(OverVxi11, IdentificationAndDriveLevel) {
    ASSERT_TRUE(started);
    // An empty path lists the drive level, which holds an A: floppy row besides the configured C:.
    listVnaView(state, ui, "");
    EXPECT_TRUE(state.instrumentIdentified);
    EXPECT_EQ(state.instrumentFamily, 1);
    // Model and serial come from config's settings, returned through the identification.
    EXPECT_EQ(state.vnaWindowTitle, "KT7200 #SN4711 Files");
    ASSERT_EQ(state.vnaList.rowCount(), 2);
    EXPECT_EQ(state.vnaList.nameAt(0), "[A:] Floppy Drive");
    EXPECT_EQ(state.vnaList.nameAt(1), "[C:] Hard Drive");
    EXPECT_TRUE(ui.messages.empty());
    // Nothing stays open between operations but the resource manager.
    EXPECT_EQ(state.link.visaSessionOpen, 0);
    EXPECT_EQ(state.link.visaManagerOpen, 1);
    EXPECT_EQ(state.link.connectedKind, KindNone);
}

TEST_F(OverVxi11, Listing) {
    ASSERT_TRUE(started);
    writeBytes(vnaRoot() / "DATA" / "B.S2P", "b");
    writeBytes(vnaRoot() / "DATA" / "A.CSV", "aa");
    std::filesystem::create_directories(vnaRoot() / "DATA" / "CAL");
    listVnaView(state, ui, "");
    state.vnaPath = "C:\\DATA";
    // The first row is the folder's own pattern; the rest are sorted below, so the instrument's
    // listing order is not checked.
    listVnaView(state, ui, state.vnaPath);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < state.vnaList.rowCount(); ++i) {
        names.push_back(state.vnaList.nameAt(i));
    }
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "C:\\DATA\\*");
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
              (std::vector<std::string>{"A.CSV", "B.S2P", "CAL"}));
}

TEST_F(OverVxi11, CopiesBothWaysByteForByte) {
    ASSERT_TRUE(started);
    // 0 and 1 bytes are the edge cases. 1 MiB + 1 and 3 MiB + 5 exceed the 1 MiB size given to the
    // server, so they cannot go as a single call and end with a short remainder.
    const std::size_t sizes[] = {0, 1, 2, 16384, 1024 * 1024 + 1, 3 * 1024 * 1024 + 5};
    unsigned seed = 11;
    for (const std::size_t size : sizes) {
        writeBytes(pcRoot() / "SRC" / ("F" + std::to_string(size) + ".BIN"),
                   trickyBytes(size, seed++));
    }
    std::filesystem::create_directories(vnaRoot() / "DST");
    std::filesystem::create_directories(pcRoot() / "BACK");
    listVnaView(state, ui, "");
    const auto expected = test::treeOf(pcRoot() / "SRC");

    // C:\SRC on the PC goes to the instrument and back into C:\BACK; each direction must report 0
    // and leave a tree equal to the original.
    EXPECT_EQ(transferFolder(state, ui, TransferKind::PcToInstrument, "C:\\SRC", "C:\\DST"), 0u);
    EXPECT_EQ(test::treeOf(vnaRoot() / "DST"), expected);
    EXPECT_EQ(transferFolder(state, ui, TransferKind::InstrumentToPc, "C:\\DST", "C:\\BACK"), 0u);
    EXPECT_EQ(test::treeOf(pcRoot() / "BACK"), expected);
}

TEST_F(OverVxi11, StopRequestDuringATransferFailsTheRestWithoutPcFiles) {
    ASSERT_TRUE(started);
    writeBytes(vnaRoot() / "BIG.BIN", trickyBytes(3 * 1024 * 1024, 5));
    writeBytes(vnaRoot() / "SMALL.BIN", "small");
    listVnaView(state, ui, "");
    // Set only after the drive listing, so that only the transfer runs under these faults.
    server.setFaults(sim::Faults{std::nullopt, 0, 1024 * 1024, {}, {}});
    // Esc pressed a few wait rounds into the big file's transfer.
    const std::uint64_t start = ui.frameEvents;
    // Counts frame events from the transfer's start; on the tenth it sets stopRequested, the flag
    // attachLink was given, as pressing Esc would.
    ui.onFrameEvent = [&](std::uint64_t n) {
        if (n == start + 10) {
            state.stopRequested = true;
        }
    };
    FileEntryList rows = rowsOf({"BIG.BIN", "SMALL.BIN"});
    // Both rows are reported failed, and neither leaves a file on the PC, not even a partial
    // BIG.BIN.
    EXPECT_EQ(transferTree(state, ui, rows, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              2u);
    EXPECT_EQ(state.link.visaError, WaitAborted);
    EXPECT_FALSE(std::filesystem::exists(pcRoot() / "BIG.BIN"));
    EXPECT_FALSE(std::filesystem::exists(pcRoot() / "SMALL.BIN"));

    // The instrument was told to abort and serves the next operation at once.
    ui.onFrameEvent = nullptr;
    server.setFaults({});
    FileEntryList again = rowsOf({"SMALL.BIN"});
    // Same link, with the hook and faults cleared: the single file goes through with no failures.
    EXPECT_EQ(transferTree(state, ui, again, TransferKind::InstrumentToPc, "C:\\", "C:\\", true),
              0u);
    EXPECT_EQ(readBytes(pcRoot() / "SMALL.BIN"), "small");
}

TEST_F(OverVxi11, TimeOutFailsTheOperationAndTheNextOneWorks) {
    ASSERT_TRUE(started);
    server.setFaults(sim::Faults{std::nullopt, 60000, 0, {}, {}});
    // 300 ms ends each wait long before the server's 60000 ms fault delay would.
    state.link.timeoutOverrideMs = 300;
    listVnaView(state, ui, "");
    EXPECT_FALSE(state.instrumentIdentified);
    EXPECT_EQ(state.link.visaStatus, static_cast<std::int16_t>(0x8000));
    EXPECT_EQ(state.link.visaError, WaitTimedOut);
    // The session is closed after the failure; the next listing opens a fresh one once the faults
    // are cleared.
    EXPECT_EQ(state.link.visaSessionOpen, 0);

    server.setFaults({});
    listVnaView(state, ui, "");
    EXPECT_TRUE(state.instrumentIdentified);
    EXPECT_EQ(state.link.visaStatus, 0);
}

TEST_F(OverVxi11, UnreachableInstrumentFailsTheOpenWithTheReason) {
    ASSERT_TRUE(started);
    server.stop();
    listVnaView(state, ui, "");
    EXPECT_FALSE(state.instrumentIdentified);
    // The status text starts with the VISA status of the failed open, and no connection is
    // recorded.
    EXPECT_TRUE(state.link.statusText.starts_with("VI_ERROR_RSRC_NFOUND")) << state.link.statusText;
    EXPECT_EQ(state.link.connectedKind, KindNone);
}

}  // namespace
}  // namespace kelvra
