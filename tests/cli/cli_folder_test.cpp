/*
 * Tests mkdir, rm and mv of kelvra-cli against the simulated instrument. Each test builds files in
 * the instrument's drive folder, runs the program, and checks its exit status, the message on
 * standard error, and exactly what is left on the drive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliFixture.h"

namespace kelvra::test {
namespace {

TEST_F(CliFixture, MkdirMakesOneFolder) {
    startInstrument(1);
    const CliRun made = cli({"mkdir", "C:/NEW"});
    EXPECT_EQ(made.exitCode, 0) << describe(made);
    EXPECT_TRUE(std::filesystem::is_directory(vna("NEW")));

    // The folder made just before, now named with backslashes, and a folder under a missing parent
    // are both refused with status 1.
    for (const char* refused : {"C:\\NEW", "C:\\NOPE\\SUB"}) {
        const CliRun run = cli({"mkdir", refused});
        EXPECT_EQ(run.exitCode, 1) << describe(run);
        EXPECT_NE(run.err.find(std::string("Could not create ") + refused), std::string::npos)
            << describe(run);
    }
    // mkdir makes no missing parents.
    EXPECT_FALSE(std::filesystem::exists(vna("NOPE")));
}

// rm takes exactly what it names: a sibling with a similar name, the folder it is in and the
// rest of the drive stay.
TEST_F(CliFixture, RmRemovesFilesAndTreesAndNothingElse) {
    startInstrument(3);
    writeBytes(vna("DATA/OLD/A.TXT"), "a");
    writeBytes(vna("DATA/OLD/SUB/B.TXT"), "b");
    writeBytes(vna("DATA/OLDER/C.TXT"), "c");
    writeBytes(vna("DATA/X.S2P"), "x");
    writeBytes(vna("DATA/Y.S2P"), "y");
    writeBytes(vna("KEEP.TXT"), "keep");
    // Mixed separators and a lower-case name (x.s2p matches X.S2P) are accepted; SUB lies inside
    // OLD, which is removed too, and the run still ends with status 0.
    const CliRun run = cli({"--yes", "rm", "C:\\DATA\\OLD", "C:/DATA/x.s2p", "C:\\DATA\\OLD\\SUB"});
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    // OLDER survives although its name starts with OLD.
    EXPECT_EQ(treeOf(vna()), (std::map<std::string, std::string>{{"DATA", "/"},
                                                                 {"DATA/OLDER", "/"},
                                                                 {"DATA/OLDER/C.TXT", "c"},
                                                                 {"DATA/Y.S2P", "y"},
                                                                 {"KEEP.TXT", "keep"}}));

    const CliRun missing = cli({"--yes", "rm", "C:\\DATA\\NOPE", "C:\\DATA\\Y.S2P"});
    EXPECT_EQ(missing.exitCode, 1) << describe(missing);
    EXPECT_NE(missing.err.find("C:\\DATA\\NOPE: not found on the instrument"), std::string::npos);
    // The missing path gives status 1, but the path after it is still deleted.
    EXPECT_FALSE(std::filesystem::exists(vna("DATA/Y.S2P")));
}

TEST_F(CliFixture, RmThatFailsIsStatusOne) {
    sim::Faults faults;
    // The simulator refuses DEL, so the file must still hold its content.
    faults.failCommands = {"DEL"};
    startInstrument(3, faults);
    writeBytes(vna("A.TXT"), "a");
    const CliRun run = cli({"--yes", "rm", "C:\\A.TXT"});
    EXPECT_EQ(run.exitCode, 1) << describe(run);
    EXPECT_NE(run.err.find("Could not delete some files!"), std::string::npos) << describe(run);
    EXPECT_EQ(readBytes(vna("A.TXT")), "a");
}

TEST_F(CliFixture, MvRenamesFilesAndFoldersInTheirFolder) {
    startInstrument(3);
    writeBytes(vna("DATA/A.TXT"), trickyBytes(2'000, 4));
    writeBytes(vna("DATA/SET/ONE.S2P"), trickyBytes(9'000, 5));
    writeBytes(vna("DATA/SET/INNER/TWO.S2P"), "two");
    std::filesystem::create_directories(vna("DATA/SET/NONE"));
    const auto file = readBytes(vna("DATA/A.TXT"));
    const auto tree = treeOf(vna("DATA/SET"));

    // mv takes a new name, not a path: the file is renamed within its own folder.
    const CliRun renamed = cli({"--yes", "mv", "C:\\DATA\\A.TXT", "B.TXT"});
    EXPECT_EQ(renamed.exitCode, 0) << describe(renamed);
    EXPECT_FALSE(std::filesystem::exists(vna("DATA/A.TXT")));
    EXPECT_EQ(readBytes(vna("DATA/B.TXT")), file);

    const CliRun moved = cli({"--yes", "mv", "C:/DATA/SET", "SET2"});
    EXPECT_EQ(moved.exitCode, 0) << describe(moved);
    EXPECT_FALSE(std::filesystem::exists(vna("DATA/SET")));
    // The whole tree, with the nested and the empty folder, moves intact under the new name.
    EXPECT_EQ(treeOf(vna("DATA/SET2")), tree);
}

TEST_F(CliFixture, MvRefusalsAreStatusOneAndLoseNothing) {
    startInstrument(3);
    writeBytes(vna("DATA/A.TXT"), "a");
    writeBytes(vna("DATA/B.TXT"), "b");
    struct Case {
        std::string path;
        std::string name;
        std::string told;
    } cases[] = {
        {"C:\\DATA\\A.TXT", "B.TXT", "File or Folder B.TXT already exists!"},
        {"C:\\DATA\\A.TXT", "a.txt", "Name of File or Folder not changed!"},
        {"C:\\DATA\\NOPE.TXT", "C.TXT", "C:\\DATA\\NOPE.TXT: not found on the instrument"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli({"--yes", "mv", c.path, c.name});
        EXPECT_EQ(run.exitCode, 1) << describe(run);
        EXPECT_NE(run.err.find(c.told), std::string::npos) << describe(run);
    }
    // None of the refused runs changed the drive.
    EXPECT_EQ(treeOf(vna()), (std::map<std::string, std::string>{
                                 {"DATA", "/"}, {"DATA/A.TXT", "a"}, {"DATA/B.TXT", "b"}}));
}

}  // namespace
}  // namespace kelvra::test
