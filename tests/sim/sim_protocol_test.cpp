/*
 * Drives a simulated instrument over its protocol from a test client. Each test fills the
 * fixture's host drive folder with put() or the filesystem, starts the simulator with a
 * configuration that picks the model, drives and help length, connects, and checks replies,
 * listings and host files. The answers to several commands sent in one message come back as one
 * line joined by ';'. *ESR? reports 32 for a command error and 16 for an execution error. Listings
 * are checked through parseListing, whose second argument chooses the short-name or long-name
 * layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interpreter.h"
#include "ListingParser.h"
#include "SimFixture.h"

namespace kelvra::sim::test {
namespace {

using namespace std::chrono_literals;

class SimProtocol : public SimFixture {};

// The model and serial set in the configuration appear in the identity reply. FMT0 contributes
// nothing to the reply, so the whole line is the *IDN? answer.
TEST_F(SimProtocol, GreetsAndIdentifies) {
    SimConfig c = config();
    c.model = "KT7310A";
    c.serial = "SN77";
    start(c);
    const auto client = connect();
    EXPECT_EQ(client->greeting(), "100 Connection accepted");
    EXPECT_EQ(client->query("FMT0; *IDN?"), "VNASIM,KT7310A,SN77,1.0.0");
    // Units that answer nothing send nothing, not even a line end.
    ASSERT_TRUE(client->send("FMT0; *CLS\n"));
    // *OPC? answering "1" here shows that the earlier send left no stray line for this read to
    // pick up.
    EXPECT_EQ(client->query("*OPC?"), "1");
}

TEST_F(SimProtocol, FamilyDecidesHelpLengthAndDriveQuery) {
    // Family follows the model name and the long-help flag. KT7200 alone is One, KT7310 is Two and
    // KT7350 is Three, while KT7200 with helpLangLong set becomes Three. The lower-case "kt7310"
    // is expected to be One, not Two.
    const struct {
        const char* model;
        bool helpLangLong;
        Family family;
    } cases[] = {
        {"KT7200", false, Family::One},   {"KT7310", false, Family::Two},
        {"KT7350", false, Family::Three}, {"KT7200", true, Family::Three},
        {"kt7310", false, Family::One},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        SimConfig conf = config();
        conf.model = c.model;
        conf.helpLangLong = c.helpLangLong;
        start(conf);
        EXPECT_EQ(sim_->family(), c.family);
        const auto client = connect();
        const std::string help = client->query("HELP LANG").value_or("");
        // Only Family Three gives a HELP LANG text longer than 64 characters; the text is streamed
        // into the failure message.
        EXPECT_EQ(help.size() > 64, c.family == Family::Three) << help;
        if (c.family == Family::Three) {
            // The drive query answers the letter and name of the default configuration's drive,
            // and the *ESR? value 0 shows that it ran without error.
            EXPECT_EQ(client->query("ODRIVES; *ESR?"), "C:,Hard Drive;0");
        } else {
            // Short-name instruments have fixed drives and do not know the query.
            EXPECT_EQ(client->query("ODRIVES; *ESR?"), "32");
        }
    }
}

TEST_F(SimProtocol, DriveQueryListsTheConfiguredDrivesInLetterOrder) {
    kelvra::test::TempDir other;
    SimConfig c = config();
    c.model = "KT7350";
    // E is put first and A last, yet the reply runs in letter order: A, C, E. A's empty name is
    // answered as "Floppy Drive", and both extra drives share one host folder.
    c.drives.insert(c.drives.begin(), {'E', other.path(), "USB Stick"});
    c.drives.push_back({'A', other.path(), ""});
    start(c);
    EXPECT_EQ(connect()->query("ODRIVES"), "A:,Floppy Drive,C:,Hard Drive,E:,USB Stick");
}

TEST_F(SimProtocol, EventStatusRegister) {
    start(config());
    const auto client = connect();
    // Each step sends one message and compares the line it answers. The error bits add: a command
    // error (32) and an execution error (16) in one message give 48, and a *CLS later in the
    // message clears the 32 set before it. Command names match in either case, and empty commands
    // and spaces around ';' are skipped.
    const struct {
        const char* message;
        const char* reply;
    } steps[] = {
        {"*ESR?", "0"},
        {"BOGUS; *ESR?", "32"},  // unknown command
        {"*ESR?", "0"},          // read and cleared
        {"DIR 'C:\\*; *ESR?", nullptr},
        {"*ESR?", "32"},                         // the line feed ended the quote: malformed
        {"COPY 'C:\\A'; *ESR?", "32"},           // wrong parameters
        {"HELP ME; *ESR?", "32"},                // HELP knows only LANG
        {"DEL 'C:\\MISSING.TXT'; *ESR?", "16"},  // execution error
        {"BOGUS; DEL 'C:\\MISSING.TXT'; *ESR?", "48"},
        {"BOGUS; *CLS; *ESR?", "0"},
        {"*idn?; *opc?", "VNASIM,KT7200,100042,1.0.0;1"},
        {"  ;*OPC? ;; *OPC?  ", "1;1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        // The step with the unterminated quote gets no answer, so it is only sent; the *ESR? in
        // the next step shows its command error.
        if (step.reply == nullptr) {
            ASSERT_TRUE(client->send(std::string(step.message) + "\n"));
            continue;
        }
        EXPECT_EQ(client->query(step.message), step.reply);
    }
}

TEST_F(SimProtocol, TextTooLongForAMessageIsACommandError) {
    start(config());
    const auto client = connect();
    // Nothing answers the dropped message: the next line is the answer to "*ESR?".
    ASSERT_TRUE(client->send("DIR '" + std::string(2 << 20, 'x') + "'\n"));
    EXPECT_EQ(client->query("*ESR?"), "32");
}

TEST_F(SimProtocol, ShortNameListingThroughTheProgramsGrammar) {
    // The root gets six entries, but only the four with 8.3 names are listed: TRACE1.S2P,
    // notes.txt, BIG.DAT and the folder DATA. "Long name.s2p" and "Long folder" are hidden, which
    // gives a count of 4.
    put("TRACE1.S2P", std::string(48213, 't'));
    put("notes.txt", "n");
    put("Long name.s2p", "hidden: no 8.3 name");
    put("BIG.DAT", std::string(1234567, 'b'));
    put("DATA/INNER.CSV", "1,2\n");
    std::filesystem::create_directories(host("Long folder"));
    start(config());
    const auto client = connect();

    // The reply starts with "1;" from *OPC?, then the listing, whose first field is the row count.
    const std::string root = client->query("*CLS; *OPC? ;DIR 'C:\\*'").value_or("");
    EXPECT_TRUE(root.starts_with("1;4,")) << root;
    const std::vector<ListedRow> rows = parseListing(root, false);
    ASSERT_EQ(rows.size(), 4u) << root;
    // The folder comes first, then the files in case-blind name order: BIG.DAT, notes.txt,
    // TRACE1.S2P. A lower-case 8.3 name is kept as it is.
    EXPECT_EQ(rows[0], (ListedRow{"DATA", true, 0}));
    EXPECT_EQ(rows[1].name, "BIG.DAT");
    // The program's six size columns hold only the low six digits of a seven-digit size.
    EXPECT_NE(root.find(",BIG      DAT    1234567 "), std::string::npos) << root;
    EXPECT_EQ(rows[2], (ListedRow{"notes.txt", false, 1}));
    EXPECT_EQ(rows[3], (ListedRow{"TRACE1.S2P", false, 48213}));

    // Path lookup ignores letter case, so 'data' finds DATA. Its one file, INNER.CSV, holds "1,2"
    // and a line end, which is 4 bytes.
    EXPECT_EQ(parseListing(client->query("DIR 'C:\\data\\*'").value_or(""), false),
              (std::vector<ListedRow>{{"INNER.CSV", false, 4}}));
    // A wildcard filters by extension, and a pattern that matches nothing answers a listing that
    // parses to no rows.
    EXPECT_EQ(parseListing(client->query("DIR 'C:\\*.S2P'").value_or(""), false),
              (std::vector<ListedRow>{{"TRACE1.S2P", false, 48213}}));
    EXPECT_EQ(parseListing(client->query("DIR 'C:\\*.xyz'").value_or(""), false),
              std::vector<ListedRow>{});
    // A subfolder lists "." and ".." as a short-name file system does; the program drops them.
    EXPECT_NE(client->query("DIR 'C:\\DATA\\*'").value_or("").find(",..           <DIR>"),
              std::string::npos);
}

TEST_F(SimProtocol, LongNameListingThroughTheSimulatorsLayout) {
    // On KT7351 long names are listed in the simulator's layout with sizes in full, so BIG.DAT
    // shows 1234567. "a,b.csv" is left out because its comma cannot be listed, and the long-named
    // folder still comes first.
    put("Trace of filter 1.s2p", std::string(3000, 't'));
    put("a,b.csv", "a comma cannot be listed");
    put("BIG.DAT", std::string(1234567, 'b'));
    std::filesystem::create_directories(host("A folder with a long name"));
    put("A folder with a long name/x.csv", "1");
    SimConfig c = config();
    c.model = "KT7351";
    start(c);
    const auto client = connect();
    const std::string root = client->query("*CLS; *OPC? ;DIR 'C:\\*'").value_or("");
    EXPECT_EQ(parseListing(root, true),
              (std::vector<ListedRow>{{"A folder with a long name", true, 0},
                                      {"BIG.DAT", false, 1234567},
                                      {"Trace of filter 1.s2p", false, 3000}}))
        << root;
    // The path's letter case differs from the folder's, and the folder is still found.
    EXPECT_EQ(
        parseListing(client->query("DIR 'C:\\a folder WITH a long name\\*'").value_or(""), true),
        (std::vector<ListedRow>{{"x.csv", false, 1}}));
}

TEST_F(SimProtocol, ListingErrorsAnswerAnErrorLine) {
    start(config());
    const auto client = connect();
    // Each pattern fails for a different reason: a missing folder, an unknown drive letter, a
    // climb above the root and a path without a drive. Each must answer a single "ERROR " line
    // with no comma, followed by 16 from *ESR?.
    for (const char* pattern : {"C:\\NOWHERE\\*", "Q:\\*", "C:\\..\\*", "relative\\*"}) {
        SCOPED_TRACE(pattern);
        const std::string reply =
            client->query(std::string("DIR '") + pattern + "'; *ESR?").value_or("");
        EXPECT_TRUE(reply.starts_with("ERROR ")) << reply;
        EXPECT_EQ(reply.find(','), std::string::npos);
        EXPECT_TRUE(reply.ends_with(";16")) << reply;
    }
}

TEST_F(SimProtocol, WriteAndReadBackBlocks) {
    start(config());
    const auto client = connect();
    // The samples probe block framing: empty data, a lone '#', a bare line end, a zero byte, bytes
    // that look like a block header followed by more commands, and 1000 and 1 MiB of awkward
    // bytes.
    const std::vector<std::string> samples = {"",
                                              "#",
                                              "\n",
                                              std::string(1, '\0'),
                                              "#15abcde\n;*ESR?\n",
                                              awkwardBytes(1000),
                                              awkwardBytes(1 << 20)};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = "C:\\F" + std::to_string(i) + ".BIN";
        // DISKWR answers nothing, so success is read from the *ESR? that follows and from the
        // bytes of the host file.
        ASSERT_TRUE(client->send("*CLS; DISKWR '" + path + "', " + block(samples[i]) + "\n"));
        EXPECT_EQ(client->query("*ESR?"), "0");
        EXPECT_EQ(contents(host("F" + std::to_string(i) + ".BIN")), samples[i]);
        ASSERT_TRUE(client->send("*CLS; DISKRD '" + path + "'\n"));
        // DISKRD answers with a block, which is read back and compared byte for byte.
        EXPECT_EQ(client->readBlock(), samples[i]);
    }
    // A block among other answers: joined with ";" like any answer.
    ASSERT_TRUE(client->send("*OPC?; DISKRD 'C:\\F4.BIN'; *ESR?\n"));
    EXPECT_EQ(client->readExactly(2), "1;");
    // samples[4] is 16 bytes long, so its block header is "#216": '#', the digit count 2, then 16.
    // That puts 4 bytes in front of the data.
    EXPECT_EQ(client->readExactly(samples[4].size() + 4), "#216" + samples[4]);
    // After the block, the *ESR? answer follows its ';' separator and ends the line.
    EXPECT_EQ(client->readLine(), ";0");
}

TEST_F(SimProtocol, WritingReplacesAFileAndNeverAFolder) {
    put("OLD.TXT", "old contents");
    std::filesystem::create_directories(host("DIR1"));
    start(config());
    const auto client = connect();
    // "#13new" is a block of 3 bytes holding "new".
    ASSERT_TRUE(client->send("DISKWR 'C:\\old.txt', #13new; *ESR?\n"));
    EXPECT_EQ(client->readLine(), "0");
    EXPECT_EQ(contents(host("OLD.TXT")), "new");  // same file, whatever the letter case
    EXPECT_FALSE(std::filesystem::exists(host("old.txt")));
    const struct {
        const char* path;
        const char* why;
    } refused[] = {
        {"C:\\DIR1", "a folder"},
        {"C:\\NOFOLDER\\A.TXT", "no such folder"},
        {"C:\\Long name.txt", "not an 8.3 name"},
        {"C:\\", "the root"},
    };
    // Each refused write answers only the *ESR? value 16.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(client->send(std::string("DISKWR '") + r.path + "', #13new; *ESR?\n"));
        EXPECT_EQ(client->readLine(), "16");
    }
    // Afterwards the drive folder must hold exactly two entries, OLD.TXT and DIR1.
    EXPECT_TRUE(std::filesystem::is_directory(host("DIR1")));
    EXPECT_FALSE(std::filesystem::exists(host("Long name.txt")));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive_.path()), {}), 2);
}

TEST_F(SimProtocol, ReadingAMissingFileAnswersAnErrorLineNotABlock) {
    std::filesystem::create_directories(host("DIR1"));
    start(config());
    const auto client = connect();
    // A missing file, a folder, the root and an unknown drive each answer an "ERROR " line in
    // place of a block, then 16 from *ESR?.
    for (const char* path : {"C:\\MISSING.TXT", "C:\\DIR1", "C:\\", "Z:\\A.TXT"}) {
        SCOPED_TRACE(path);
        const std::string reply =
            client->query(std::string("*CLS; DISKRD '") + path + "'; *ESR?").value_or("");
        EXPECT_TRUE(reply.starts_with("ERROR ")) << reply;
        EXPECT_TRUE(reply.ends_with(";16")) << reply;
    }
}

TEST_F(SimProtocol, CopyFoldersAndDeletion) {
    put("SRC.BIN", awkwardBytes(5000));
    put("FULL/KEEP.TXT", "keep");
    SimConfig c = config();
    c.model = "KT7350";  // long names
    start(c);
    const auto client = connect();
    // KT7350 allows long names, so COPY may create "Copy of src.bin". Lookups ignore case
    // throughout: EXISTF? finds the copy as "copy OF src.bin", and MD of "new folder" is refused
    // because "New folder" exists. RD removes only empty folders, so FULL goes only after KEEP.TXT
    // is deleted. DEL refuses folders, and RD refuses files and the root.
    const struct {
        std::string message;
        std::string reply;
    } steps[] = {
        {"*CLS; COPY 'C:\\SRC.BIN', 'C:\\Copy of src.bin'; *ESR?", "0"},
        {"EXISTF? 'C:\\copy OF src.bin'; EXISTD? 'C:\\copy of src.bin'", "1;0"},
        {"*CLS; COPY 'C:\\SRC.BIN', 'C:\\SRC.BIN'; *ESR?", "16"},  // onto itself
        {"*CLS; COPY 'C:\\NONE.BIN', 'C:\\X.BIN'; *ESR?", "16"},
        {"*CLS; COPY 'C:\\SRC.BIN', 'C:\\FULL'; *ESR?", "16"},  // onto a folder
        {"*CLS; MD 'C:\\New folder'; *ESR?", "0"},
        {"EXISTD? 'C:\\NEW FOLDER'; EXISTF? 'C:\\New folder'", "1;0"},
        {"*CLS; MD 'C:\\new folder'; *ESR?", "16"},  // exists
        {"*CLS; MD 'C:\\A\\B'; *ESR?", "16"},        // no parent
        {"*CLS; MD 'C:\\'; *ESR?", "16"},
        {"*CLS; RD 'C:\\FULL'; *ESR?", "16"},  // not empty
        {"*CLS; RD 'C:\\SRC.BIN'; *ESR?", "16"},
        {"*CLS; RD 'C:\\'; *ESR?", "16"},
        {"*CLS; DEL 'C:\\FULL'; *ESR?", "16"},
        {"*CLS; DEL 'C:\\FULL\\KEEP.TXT'; *ESR?", "0"},
        {"*CLS; RD 'C:\\FULL'; *ESR?", "0"},
        {"*CLS; RD 'C:\\New folder'; *ESR?", "0"},
        {"EXISTD? 'C:\\FULL'; EXISTD? 'C:\\'; EXISTD? 'D:\\'; EXISTF? 'C:\\SRC.BIN'", "0;1;0;1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        EXPECT_EQ(client->query(step.message), step.reply);
    }
    // Both the copy and the source hold the same 5000 awkward bytes, so COPY left its source
    // unchanged.
    EXPECT_EQ(contents(host("Copy of src.bin")), awkwardBytes(5000));
    EXPECT_EQ(contents(host("SRC.BIN")), awkwardBytes(5000));
}

TEST_F(SimProtocol, ShortNameInstrumentsRefuseLongNewNames) {
    put("SRC.BIN", "x");
    start(config());
    const auto client = connect();
    // On the default short-name model, a new folder or copy target without an 8.3 name is refused
    // with 16, while SHORT is created.
    EXPECT_EQ(client->query("*CLS; MD 'C:\\Long folder'; *ESR?"), "16");
    EXPECT_EQ(client->query("*CLS; COPY 'C:\\SRC.BIN', 'C:\\LONGCOPY.BINARY'; *ESR?"), "16");
    EXPECT_EQ(client->query("*CLS; MD 'C:\\SHORT'; *ESR?"), "0");
    EXPECT_TRUE(std::filesystem::is_directory(host("SHORT")));
}

// Nothing outside the drive folders is read, written or removed, whatever the path says.
TEST_F(SimProtocol, PathsAreConfinedToTheDriveFolders) {
    // The outside folder holds SECRET.TXT and SUB. The drive gets a folder link and a file link
    // pointing outside, plus INLINK.TXT pointing at a file inside.
    kelvra::test::TempDir outside;
    std::ofstream(outside.path() / "SECRET.TXT") << "secret";
    std::filesystem::create_directories(outside.path() / "SUB");
    std::filesystem::create_directory_symlink(outside.path(), host("LINKDIR"));
    std::filesystem::create_symlink(outside.path() / "SECRET.TXT", host("LINK.TXT"));
    std::filesystem::create_directories(host("DATA"));
    put("INSIDE.TXT", "inside");
    std::filesystem::create_symlink(host("INSIDE.TXT"), host("INLINK.TXT"));
    SimConfig c = config();
    c.model = "KT7350";
    start(c);
    const auto client = connect();

    const std::string outsideText = outside.path().string();
    // The paths try to leave the drive by '..' from the root or a subfolder, by the host's
    // absolute path with or without a drive letter, by mixed separators, and through the three
    // links.
    const std::vector<std::string> paths = {
        "C:\\..\\SECRET.TXT",
        "C:\\DATA\\..\\..\\SECRET.TXT",
        outsideText + "/SECRET.TXT",
        "C:" + outsideText + "/SECRET.TXT",
        "C:\\DATA/../../SECRET.TXT",
        "C:\\LINKDIR\\SECRET.TXT",
        "C:\\LINK.TXT",
        "C:\\INLINK.TXT",  // links are never followed, even inside
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string read = client->query("*CLS; DISKRD '" + path + "'; *ESR?").value_or("");
        EXPECT_TRUE(read.starts_with("ERROR ")) << read;
        EXPECT_TRUE(read.ends_with(";16"));
        // Every writing, deleting, folder or copying command, in either direction, must fail with
        // 16.
        for (const std::string& command :
             {"DISKWR '" + path + "', #15owned", "DEL '" + path + "'", "MD '" + path + "'",
              "RD '" + path + "'", "COPY 'C:\\INSIDE.TXT', '" + path + "'",
              "COPY '" + path + "', 'C:\\STOLEN.TXT'"}) {
            EXPECT_EQ(client->query("*CLS; " + command + "; *ESR?"), "16") << command;
        }
        EXPECT_EQ(client->query("*CLS; EXISTF? '" + path + "'"), "0");
    }
    // A folder reached through the link cannot be removed. Afterwards the outside folder still
    // holds its two entries and the secret text, and the file link itself is kept.
    EXPECT_EQ(client->query("*CLS; RD 'C:\\LINKDIR\\SUB'; *ESR?"), "16");
    EXPECT_EQ(contents(outside.path() / "SECRET.TXT"), "secret");
    EXPECT_TRUE(std::filesystem::is_directory(outside.path() / "SUB"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 2);
    EXPECT_FALSE(std::filesystem::exists(host("STOLEN.TXT")));
    EXPECT_TRUE(std::filesystem::is_symlink(host("LINK.TXT")));
    // Links do not show in listings either.
    const std::string listing = client->query("DIR 'C:\\*'").value_or("");
    // Only DATA and INSIDE.TXT (6 bytes) are listed; the three links are left out.
    EXPECT_EQ(parseListing(listing, true),
              (std::vector<ListedRow>{{"DATA", true, 0}, {"INSIDE.TXT", false, 6}}))
        << listing;
}

}  // namespace
}  // namespace kelvra::sim::test
