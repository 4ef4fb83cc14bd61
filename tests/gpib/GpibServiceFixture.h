#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "BusProtocol.h"
#include "GpibBusServer.h"
#include "instrument/FileServiceFixture.h"
#include "link/LinkLifecycle.h"
#include "shell/ProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempDir.h"

namespace kelvra::test {

// A program state on GPIB, its driver the simulated one, and the in-process simulator serving
// the instrument at GPIB address 6 on a bus socket of its own, with a PC drive C: and the
// instrument's drive C: in temporary folders.
class GpibServiceFixture {
  public:
    explicit GpibServiceFixture(int family, sim::Faults faults = {})
        : state(pcDrives(pcDir.path())), ui(state.dialogs), bus(config(family, faults)) {
        std::string error;
        started = bus.start(error);
        EXPECT_TRUE(started) << error;
        // The simulated driver finds the bus through the variable; the program never reads it.
        ::setenv(sim::gpibbus::kSocketVariable, bus.socketPath().c_str(), 1);
        state.link.gpib.useLibrary(KELVRA_SIMULATED_GPIB_DRIVER);
        state.link.interfaceKind = KindGpib;
        state.gpibAddress = kAddress;
        attachLink(state.link, nullptr, &ui, &state.stopRequested);
    }
    ~GpibServiceFixture() { destroyLink(state.link); }

    std::filesystem::path vnaRoot() const { return vnaDir.path(); }
    std::filesystem::path pcRoot() const { return pcDir.path(); }

    static constexpr std::int16_t kAddress = 6;

    TempDir busDir;
    TempDir pcDir;
    TempDir vnaDir;
    ProgramState state;
    ScriptedUserInterface ui;
    sim::GpibBusServer bus;
    bool started = false;

  private:
    sim::SimConfig config(int family, const sim::Faults& faults) {
        sim::SimConfig c;
        c.model = modelOfFamily(family);
        c.serial = "SN4711";
        c.drives.push_back(sim::DriveSpec{'C', vnaDir.path(), "Hard Drive"});
        c.faults = faults;
        c.gpibAddress = kAddress;
        c.gpibSocket = (busDir.path() / "bus.sock").string();
        return c;
    }
};

}  // namespace kelvra::test
