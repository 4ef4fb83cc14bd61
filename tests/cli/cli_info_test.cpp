/*
 * Tests the read-only commands of kelvra-cli: idn, drives and ls for each instrument family,
 * sanitising of instrument text, empty against missing folders, and failures to connect or
 * identify, which end with status 3. The last test copies the program next to a stored settings
 * file to check how that file chooses the connection without being changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "CliFixture.h"
#include "shell/Settings.h"

namespace kelvra::test {
namespace {

// A set compares lines without their order, since only families 1 and 2 list sorted.
std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    return lines;
}

// The kind left-aligned in 6 columns, the size right-aligned in 10, e.g. "file" + 2 spaces, a
// space, 6 spaces + "1234", a space and "CAL.S2P".
std::string lsLine(const char* kind, unsigned long size, const std::string& name) {
    char text[512];
    std::snprintf(text, sizeof text, "%-6s %10lu %s", kind, size, name.c_str());
    return text;
}

// The parameter is the instrument family passed to startInstrument.
class CliPerFamily : public CliFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CliPerFamily, IdnPrintsModelSerialAndFamily) {
    startInstrument(GetParam());
    const CliRun run = cli({"idn"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(run.out, std::string(modelOfFamily(GetParam())) + " SN4711 family " +
                           std::to_string(GetParam()) + "\n");
}

TEST_P(CliPerFamily, DrivesAsTheInstrumentListsThem) {
    startInstrument(GetParam());
    const CliRun run = cli({"drives"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    // Families 1 and 2 have two fixed drives; family 3 answers "ODRIVES".
    EXPECT_EQ(run.out,
              GetParam() == 3 ? "[C:] Hard Drive\n" : "[A:] Floppy Drive\n[C:] Hard Drive\n");
}

TEST_P(CliPerFamily, LsPrintsKindSizeAndName) {
    startInstrument(GetParam());
    writeBytes(vna("DATA/CAL.S2P"), std::string(1234, 'c'));
    writeBytes(vna("DATA/EMPTY.TXT"), "");
    std::filesystem::create_directories(vna("DATA/SUB"));
    // A lower-case path with forward slashes names the same folder.
    const CliRun run = cli({"ls", "c:/data"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(linesOf(run.out),
              (std::set<std::string>{lsLine("folder", 0, "SUB"), lsLine("file", 1234, "CAL.S2P"),
                                     lsLine("file", 0, "EMPTY.TXT")}));
    if (GetParam() != 3) {
        // Short-name instruments are listed sorted: folders, then files by name.
        EXPECT_EQ(run.out, lsLine("folder", 0, "SUB") + "\n" + lsLine("file", 1234, "CAL.S2P") +
                               "\n" + lsLine("file", 0, "EMPTY.TXT") + "\n");
    }

    // The filter matches the upper-case CAL.S2P and leaves out both the folder and the .TXT file.
    const CliRun filtered = cli({"--filter", "*.s2p", "ls", "C:\\DATA"});
    EXPECT_EQ(filtered.exitCode, 0) << describe(filtered);
    EXPECT_EQ(filtered.out, lsLine("file", 1234, "CAL.S2P") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Families, CliPerFamily, ::testing::Values(1, 2, 3));

// Texts from the instrument reach the terminal without their control characters, so an
// instrument cannot restyle or clear the user's terminal.
TEST_F(CliFixture, ControlCharactersFromTheInstrumentArePrintedAsQuestionMarks) {
    // Split into two literals because a hex escape takes every hex digit after it, and "D" is one.
    startInstrument(3, {},
                    "Hard\x1b[2J\x07"
                    "Drive");
    const CliRun run = cli({"drives"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    // Each control character turns into one '?', while the printable characters stay as they were.
    EXPECT_EQ(run.out, "[C:] Hard?[2J?Drive\n");
}

TEST_F(CliFixture, LsTellsAnEmptyFolderFromAMissingOne) {
    startInstrument(3);
    std::filesystem::create_directories(vna("EMPTY"));
    const CliRun empty = cli({"ls", "C:\\EMPTY"});
    EXPECT_EQ(empty.exitCode, 0) << describe(empty);
    EXPECT_EQ(empty.out, "");
    // The bare drive lists its root, which holds only the EMPTY folder.
    const CliRun root = cli({"ls", "C:"});
    EXPECT_EQ(root.exitCode, 0) << describe(root);
    EXPECT_EQ(root.out, lsLine("folder", 0, "EMPTY") + "\n");

    const CliRun missing = cli({"ls", "C:\\NOPE"});
    EXPECT_EQ(missing.exitCode, 1) << describe(missing);
    EXPECT_NE(missing.err.find("C:\\NOPE: no such folder on the instrument"), std::string::npos);
    EXPECT_EQ(missing.out, "");
}

TEST_F(CliFixture, NothingListeningIsStatusThree) {
    startInstrument(1);
    const std::string gone = address();
    // The port is free again, so the connection is refused.
    simulator->stop();
    const CliRun run = runCli({"--tcpip", gone, "ls", "C:\\"});
    EXPECT_EQ(run.exitCode, 3) << describe(run);
    EXPECT_NE(run.err.find("could not be reached over TCP/IP at " + gone), std::string::npos)
        << describe(run);
    EXPECT_EQ(run.out, "");

    // A name under .invalid does not resolve, which is also status 3.
    const CliRun unresolved = runCli({"--tcpip", "no-such-host.invalid", "idn"});
    EXPECT_EQ(unresolved.exitCode, 3) << describe(unresolved);
}

TEST_F(CliFixture, AnIdentificationWithoutItsFieldsIsStatusThree) {
    sim::Faults faults;
    // The identification reply is malformed, so even drives fails: the program identifies the
    // instrument before the command runs.
    faults.garbageCommands = {"*IDN?"};
    startInstrument(3, faults);
    const CliRun run = cli({"drives"});
    EXPECT_EQ(run.exitCode, 3) << describe(run);
    EXPECT_NE(run.err.find("did not identify itself"), std::string::npos) << describe(run);
    EXPECT_EQ(run.out, "");
}

TEST_F(CliFixture, TimeoutStandsForEveryExchangesOwn) {
    sim::Faults faults;
    // The simulator's 4-second stall outlasts the one-second --timeout, so the answer never
    // arrives in time.
    faults.stallMs = 4000;
    startInstrument(1, faults);
    // The identification's own time-out (30 s) would outlast the stall; one second does not.
    const CliRun run = cli({"--timeout", "1", "idn"});
    EXPECT_EQ(run.exitCode, 3) << describe(run);
    EXPECT_NE(run.err.find("accepted the connection but did not answer"), std::string::npos)
        << describe(run);
}

// The desktop program's settings file beside the program: kelvra-cli lies next to kelvra, so
// a copy of it in a folder of its own reads the kelvra.HIS written there.
TEST_F(CliFixture, WithoutAConnectionOptionTheStoredInterfaceIsUsedAsItStands) {
    // The copy sits in a folder with only the settings file, so the program reads that file and
    // the test can see what else appears there.
    startInstrument(3);
    TempDir installed;
    const std::filesystem::path program = installed.path() / "kelvra-cli";
    std::filesystem::copy_file(KELVRA_CLI_PATH, program);
    HistoryRecord record;
    record.setMagic("Vorudo");
    record.setGpibAddress(6);
    record.setInterfaceKind(KindTcpip);
    record.setTcpPort(simulator->port());
    record.setIpAddress("127.0.0.1");
    writeBytes(installed.path() / "kelvra.HIS",
               std::string(record.bytes.begin(), record.bytes.end()));
    const std::string stored = readBytes(installed.path() / "kelvra.HIS");

    CliLaunch launch;
    launch.program = program.string();
    launch.arguments = {"idn"};
    const CliRun run = runCli(launch);
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    EXPECT_EQ(run.out, "KT7357A SN4711 family 3\n");

    // A host without a port takes the stored port.
    launch.arguments = {"--tcpip", "localhost", "idn"};
    const CliRun hostOnly = runCli(launch);
    EXPECT_EQ(hostOnly.exitCode, 0) << describe(hostOnly);

    // The file is read, never written.
    EXPECT_EQ(readBytes(installed.path() / "kelvra.HIS"), stored);
    // Only the program and the settings file are there, so the runs created no other file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(installed.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace kelvra::test
