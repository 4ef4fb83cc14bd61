#include <gtest/gtest.h>

#include "Vxi11TestServer.h"
#include "instrument/FileServiceFixture.h"
#include "instrument/InstrumentListing.h"
#include "link/VisaTransport.h"

namespace kelvra {
namespace {

// The program as it runs: the link uses the system's choice of VISA library, which finds the
// instrument through the portmapper on port 111.
TEST(Port111, TheLinkFindsTheInstrumentThroughThePortmapper) {
    if (!test::mayUsePort111()) {
        GTEST_SKIP() << "the VXI-11 portmapper needs port 111, which needs root";
    }
    test::Vxi11TestServer t({111, 1024 * 1024});
    ASSERT_TRUE(t.started) << t.startError;
    test::TempDir pcDir;
    ProgramState state(test::pcDrives(pcDir.path()));
    test::ScriptedUserInterface ui(state.dialogs);
    state.link.interfaceKind = KindVxi11;
    state.link.ipAddress = "127.0.0.1";
    attachLink(state.link, nullptr, &ui, &state.stopRequested);
    listVnaView(state, ui, "");
    EXPECT_TRUE(state.instrumentIdentified) << state.link.statusText;
    EXPECT_EQ(state.vnaWindowTitle, "KT7200 #SN4711 Files");
    destroyLink(state.link);
}

}  // namespace
}  // namespace kelvra
