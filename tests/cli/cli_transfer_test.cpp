/*
 * Tests get, put and cp end to end against the simulated instrument, whose drive C: is a local
 * folder reached through vna(), while pc() is the PC side. Results are compared with treeOf, so
 * file contents and folder shape both count, including the empty file and empty folder from
 * makeTree. Several tests cover partial outcomes: paths that exist are still copied, while missing
 * sources, refused copies, DISKWR and DISKRD commands failed through sim::Faults, and missing
 * destinations each end with status 1 and a message on standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliFixture.h"

namespace kelvra::test {
namespace {

// A tree of short names (every family takes them): files of awkward content, an empty file, an
// empty folder, and folders two levels deep.
void makeTree(const std::filesystem::path& root) {
    // 70,000 bytes makes a file much larger than the others in the tree.
    writeBytes(root / "CAL.S2P", trickyBytes(70'000, 1));
    writeBytes(root / "EMPTY.TXT", "");
    // The text starts like an IEEE 488.2 definite-length block header ("#15"). A transfer that
    // mistook file content for framing would therefore change it.
    writeBytes(root / "SUB" / "NOTE.TXT", "#15hello\n");
    writeBytes(root / "SUB" / "DEEP" / "X.BIN", trickyBytes(3'000, 2));
    // treeOf compares folders too, so an empty folder that fails to arrive makes the comparison
    // fail.
    std::filesystem::create_directories(root / "SUB" / "NONE");
}

// The integer parameter is the instrument family handed to startInstrument.
class CliTreesPerFamily : public CliFixture, public ::testing::WithParamInterface<int> {};

// Out with put, back with get, both from relative PC paths: every byte and every folder arrives.
TEST_P(CliTreesPerFamily, PutThenGetByteForByte) {
    startInstrument(GetParam());
    makeTree(pc("OUT"));
    std::filesystem::create_directories(pc("BACK"));
    CliLaunch put;
    // Setting the working folder makes "OUT" and "BACK" resolve relative to pc().
    put.workingFolder = pc().string();
    put.arguments = withAddress({"--yes", "put", "OUT", "C:\\"});
    const CliRun sent = runCli(put);
    EXPECT_EQ(sent.exitCode, 0) << describe(sent);
    EXPECT_EQ(treeOf(vna("OUT")), treeOf(pc("OUT")));

    // Copying the put launch keeps its working folder for the get.
    CliLaunch get = put;
    // Forward slashes are accepted in instrument paths. get places the folder OUT inside BACK, so
    // the comparison looks at BACK/OUT.
    get.arguments = withAddress({"--yes", "get", "C:/OUT", "BACK"});
    const CliRun received = runCli(get);
    EXPECT_EQ(received.exitCode, 0) << describe(received);
    EXPECT_EQ(treeOf(pc("BACK/OUT")), treeOf(pc("OUT")));
    // Neither transfer writes anything to standard output.
    EXPECT_EQ(sent.out + received.out, "");
}

// Families 1 and 3 both run this test, so only the short names from makeTree are used.
INSTANTIATE_TEST_SUITE_P(Families, CliTreesPerFamily, ::testing::Values(1, 3));

TEST_F(CliFixture, LongNamesTravelOnAFamilyThreeInstrument) {
    startInstrument(3);
    // The name has spaces, parentheses and lower case, so this test runs on family 3 only. The
    // target "C:" without a backslash means the drive root.
    writeBytes(pc("Calibration set/port 1 (short).s2p"), trickyBytes(5'000, 3));
    const CliRun sent = cli({"--yes", "put", pc("Calibration set").string(), "C:"});
    EXPECT_EQ(sent.exitCode, 0) << describe(sent);
    EXPECT_EQ(treeOf(vna("Calibration set")), treeOf(pc("Calibration set")));
}

TEST_F(CliFixture, SeveralPathsFromSeveralFoldersAndAMissingOne) {
    startInstrument(1);
    writeBytes(vna("A/ONE.TXT"), "one");
    writeBytes(vna("A/TWO.TXT"), "two");
    writeBytes(vna("B/THREE.TXT"), "three");
    // The lower-case "c:\a\two.txt" must still find TWO.TXT.
    const CliRun run = cli({"--yes", "get", "C:\\A\\ONE.TXT", "C:\\B\\THREE.TXT", "C:\\A\\NOPE.TXT",
                            "c:\\a\\two.txt", pc().string()});
    // What exists is copied (names matched without regard to case); the missing one is told.
    EXPECT_EQ(run.exitCode, 1) << describe(run);
    // The missing path is reported by name. It does not stop the other three copies.
    EXPECT_NE(run.err.find("C:\\A\\NOPE.TXT: not found on the instrument"), std::string::npos)
        << describe(run);
    // The files land side by side in pc(). TWO.TXT keeps the instrument's spelling, not the lower
    // case that was typed.
    EXPECT_EQ(treeOf(pc()), (std::map<std::string, std::string>{
                                {"ONE.TXT", "one"}, {"TWO.TXT", "two"}, {"THREE.TXT", "three"}}));

    writeBytes(pc("up/FOUR.TXT"), "four");
    // ONE.TXT here is the file the get above just copied.
    const CliRun put = cli({"--yes", "put", pc("ONE.TXT").string(), pc("up/FOUR.TXT").string(),
                            pc("missing.txt").string(), "C:\\B"});
    // Status 1 comes from the missing source, even though two files were copied.
    EXPECT_EQ(put.exitCode, 1) << describe(put);
    EXPECT_NE(put.err.find("missing.txt: no such file or folder"), std::string::npos);
    EXPECT_EQ(readBytes(vna("B/ONE.TXT")), "one");
    EXPECT_EQ(readBytes(vna("B/FOUR.TXT")), "four");
}

TEST_F(CliFixture, CpCopiesTreesWithinTheInstrument) {
    startInstrument(3);
    makeTree(vna("OUT"));
    std::filesystem::create_directories(vna("COPY"));
    // A folder and a single file are copied in one cp to the same destination.
    const CliRun run = cli({"--yes", "cp", "C:\\OUT", "C:\\OUT\\CAL.S2P", "C:\\COPY"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    // The folder arrives as COPY\OUT and the file as COPY\CAL.S2P.
    EXPECT_EQ(treeOf(vna("COPY/OUT")), treeOf(vna("OUT")));
    EXPECT_EQ(readBytes(vna("COPY/CAL.S2P")), readBytes(vna("OUT/CAL.S2P")));
}

// Copies that could not end well are refused before anything is copied.
TEST_F(CliFixture, CpRefusesTheSameFolderAndAFolderIntoItself) {
    startInstrument(3);
    makeTree(vna("OUT"));
    // A snapshot of the whole drive, to show at the end that no case copied anything at all.
    const auto before = treeOf(vna());
    struct Case {
        std::vector<std::string> arguments;
        std::string told;
    } cases[] = {
        {{"C:\\OUT\\CAL.S2P", "c:\\out"}, "Cannot copy Files to same Folder"},
        {{"C:\\OUT", "C:\\OUT\\SUB\\DEEP"}, "Cannot copy a Folder into itself"},
        {{"C:\\OUT", "C:\\out"}, "Cannot copy a Folder into itself"},
        {{"C:\\OUT\\CAL.S2P", "C:\\NOPE"}, "C:\\NOPE: no such folder on the instrument"},
    };
    for (const Case& c : cases) {
        // Each case's arguments are appended after "--yes" and "cp".
        std::vector<std::string> arguments{"--yes", "cp"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.exitCode, 1) << describe(run);
        EXPECT_NE(run.err.find(c.told), std::string::npos) << describe(run);
    }
    EXPECT_EQ(treeOf(vna()), before);
}

TEST_F(CliFixture, FailedRowsAreStatusOneWithTheProgramsMessage) {
    sim::Faults faults;
    // DISKWR is made to fail for put and DISKRD for get, so each transfer has failed rows.
    faults.failCommands = {"DISKWR", "DISKRD"};
    startInstrument(3, faults);
    writeBytes(pc("OUT/A.TXT"), "a");
    writeBytes(pc("OUT/B.TXT"), "b");
    writeBytes(vna("IN.TXT"), "in");
    const CliRun put = cli({"--yes", "put", pc("OUT").string(), "C:\\"});
    EXPECT_EQ(put.exitCode, 1) << describe(put);
    EXPECT_NE(put.err.find("Could not copy some files!"), std::string::npos) << describe(put);

    const CliRun get = cli({"--yes", "get", "C:\\IN.TXT", pc().string()});
    EXPECT_EQ(get.exitCode, 1) << describe(get);
    EXPECT_NE(get.err.find("Could not copy some files!"), std::string::npos) << describe(get);
    // A failed get leaves no partial file on the PC.
    EXPECT_FALSE(std::filesystem::exists(pc("IN.TXT")));
}

TEST_F(CliFixture, MissingDestinationsAreTold) {
    startInstrument(1);
    writeBytes(vna("IN.TXT"), "in");
    writeBytes(pc("OUT.TXT"), "out");
    const CliRun get = cli({"--yes", "get", "C:\\IN.TXT", pc("nowhere").string()});
    EXPECT_EQ(get.exitCode, 1) << describe(get);
    // The PC destination does not exist and is reported as a missing folder.
    EXPECT_NE(get.err.find("nowhere: no such folder"), std::string::npos) << describe(get);

    const CliRun put = cli({"--yes", "put", pc("OUT.TXT").string(), "C:\\NOWHERE"});
    EXPECT_EQ(put.exitCode, 1) << describe(put);
    EXPECT_NE(put.err.find("C:\\NOWHERE: no such folder on the instrument"), std::string::npos);
    // Neither missing destination gets created by the failed transfer.
    EXPECT_FALSE(std::filesystem::exists(pc("nowhere")));
    EXPECT_FALSE(std::filesystem::exists(vna("NOWHERE")));
}

}  // namespace
}  // namespace kelvra::test
