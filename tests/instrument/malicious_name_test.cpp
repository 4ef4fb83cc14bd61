/*
 * Drives transferFolder against a scripted TCP peer rather than the simulator. The state is preset
 * as identified family 3, so the peer only accepts the connection, expects the single DIR command
 * for C:\SRC\*, answers with five long-name entries and closes. The names hold parent steps,
 * backslashes, a drive prefix or a control byte. Every row must fail, and the PC tree must be
 * unchanged.
 */
#include <gtest/gtest.h>

#include "FileServiceFixture.h"
#include "instrument/TransferEngine.h"
#include "link/LinkLifecycle.h"
#include "support/ScriptedPeer.h"

namespace kelvra {
namespace {

// A peer that lists entries whose names would leave the destination folder. None of them may
// become a PC path: each row fails and nothing is written anywhere.
TEST(FileService, MaliciousNamesFromTheInstrumentNeverBecomePcPaths) {
    test::TempDir pc;
    std::filesystem::create_directories(pc.path() / "DST");
    ProgramState state(test::pcDrives(pc.path()));
    test::ScriptedUserInterface ui(state.dialogs);
    state.instrumentIdentified = true;
    state.vnaTitleSet = true;
    state.instrumentFamily = 3;

    // Builds the long-name columns: the date and time first, <DIR> at column 18 for folders, and a
    // size digit at column 37 for files, with the name from column 39.
    auto field = [](bool folder, const std::string& name) {
        std::string f(39, ' ');
        f.replace(0, 16, "2024-01-05 12:00");
        if (folder) {
            f.replace(18, 5, "<DIR>");
        } else {
            f[37] = '4';
        }
        return f + name;
    };
    std::string reply = "1;5";
    for (const auto& [folder, name] :
         std::vector<std::pair<bool, std::string>>{{false, "..\\..\\evil.txt"},
                                                   {false, "../evil.txt"},
                                                   {true, "sub\\..\\..\\out"},
                                                   {false, "C:evil"},
                                                   {false, std::string("bad\x01name")}}) {
        reply += "," + field(folder, name);
    }
    reply += ",0 bytes free\n";
    test::ScriptedPeer peer({test::sendStep("100 Connection accepted\n"),
                             test::expectStep("*CLS; *OPC? ;DIR 'C:\\SRC\\*'\n"),
                             test::sendStep(reply), test::closeStep()});
    state.link.interfaceKind = KindTcpip;
    state.link.tcpPort = peer.port();
    attachLink(state.link, nullptr, &ui, &state.stopRequested);

    EXPECT_EQ(transferFolder(state, ui, TransferKind::InstrumentToPc, "C:\\SRC", "C:\\DST"), 5u);
    // An empty result from finish means the command sent matched the script.
    EXPECT_EQ(peer.finish(), "");
    // Only the DST folder created before the transfer exists under the PC root.
    EXPECT_EQ(test::treeOf(pc.path()), (std::map<std::string, std::string>{{"DST", "/"}}));
    destroyLink(state.link);
}

}  // namespace
}  // namespace kelvra
