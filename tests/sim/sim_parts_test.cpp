/*
 * Exercises the simulator's parts directly, without a socket: the framer that cuts a byte stream
 * into messages and units, the unit parser, instrument path and listing-pattern parsing, and the
 * short and long name rules of each family. It also covers the DIR reply fields with their
 * selection and ordering, the command-line options and the configuration check. The DIR tests run
 * whole replies back through ListingParser, so a layout the program could no longer read fails
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "DirReply.h"
#include "InstrumentPath.h"
#include "ListingParser.h"
#include "MessageFramer.h"
#include "NameRules.h"
#include "Options.h"
#include "UnitParser.h"

namespace kelvra::sim {
namespace {

using namespace std::string_literals;

// Feeds the bytes whole or one per call, so the same expectations prove that framing does not
// depend on where reads split. Finished messages are appended to the returned list.
std::vector<Message> frame(MessageFramer& framer, std::string_view bytes, bool byteByByte) {
    std::vector<Message> done;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (byteByByte) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            framer.feed(std::span(data + i, 1), done);
        }
    } else {
        framer.feed(std::span(data, bytes.size()), done);
    }
    return done;
}

std::vector<std::string> units(const Message& message) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < message.unitCount(); ++i) {
        out.emplace_back(message.unit(i));
    }
    return out;
}

// The parameter turns on byte-by-byte feeding in frame.
class SimFramerTest : public ::testing::TestWithParam<bool> {};

// Block data may hold every byte that otherwise ends or splits a message.
TEST_P(SimFramerTest, BlocksCarryLineFeedsSemicolonsQuotesAndNuls) {
    MessageFramer framer;
    // These are twelve bytes, so the header below is "#212". The s suffix keeps the NUL inside the
    // string.
    const std::string data = "a\nb;c'd\"#9\0e"s;
    // The semicolon inside the quoted name splits nothing. The units keep the space that followed
    // each separator.
    const std::string wire = "*CLS; DISKWR 'C:\\X;1', #212" + data + "; *ESR?\nFMT0\n";
    const std::vector<Message> done = frame(framer, wire, GetParam());
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(units(done[0]),
              (std::vector<std::string>{"*CLS", " DISKWR 'C:\\X;1', #212" + data, " *ESR?"}));
    EXPECT_EQ(units(done[1]), std::vector<std::string>{"FMT0"});
    // The last line feed closed the second message, so no message is left half read.
    EXPECT_FALSE(framer.midMessage());
}

TEST_P(SimFramerTest, NotABlockAndCutHeadersAreText) {
    MessageFramer framer;
    // "#0" is no block; a header cut short by a line feed ends the message there.
    const std::vector<Message> done = frame(framer, "A #0;B\nC #3\nD #2\n", GetParam());
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(units(done[0]), (std::vector<std::string>{"A #0", "B"}));
    EXPECT_EQ(units(done[1]), std::vector<std::string>{"C #3"});
    EXPECT_EQ(units(done[2]), std::vector<std::string>{"D #2"});
}

TEST_P(SimFramerTest, ZeroLengthBlockAndLineFeedInQuotes) {
    MessageFramer framer;
    // "#10" is a block with one length digit and length zero, so the next line feed ends the
    // message. The quote opened after DIR is still open when its line feed comes, yet that line
    // feed ends the message too, leaving X as a message of its own.
    const std::vector<Message> done = frame(framer, "DISKWR 'E', #10\nDIR 'C:\\\nX\n", GetParam());
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(units(done[0]), std::vector<std::string>{"DISKWR 'E', #10"});
    EXPECT_EQ(units(done[1]), std::vector<std::string>{"DIR 'C:\\"});
    EXPECT_EQ(units(done[2]), std::vector<std::string>{"X"});
}

INSTANTIATE_TEST_SUITE_P(WholeAndByteByByte, SimFramerTest, ::testing::Bool());

TEST(SimFramer, OverlongTextIsDroppedToItsLineFeedAndFlagged) {
    // 16 is the text limit per message here.
    MessageFramer framer(16);
    // The DISKWR text up to the end of its header, "DISKWR 'A', #230", is exactly 16 characters,
    // so it fits; the 30 data bytes follow it.
    const std::vector<Message> done = frame(
        framer, std::string(40, 'x') + "\n*IDN?\nDISKWR 'A', #230" + std::string(30, 'd') + "\n",
        false);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done[0].overflow);
    // An overflowing message keeps no units, only the flag.
    EXPECT_EQ(done[0].unitCount(), 0u);
    EXPECT_FALSE(done[1].overflow);
    // Block data does not count against the text limit.
    EXPECT_FALSE(done[2].overflow);
}

TEST(SimFramer, HugeBlockBeyondTheMessageLimitIsDropped) {
    // The second argument limits a whole message, block data included.
    MessageFramer framer(1024, 100);
    // The 200 line feeds are block data and end nothing. The line feed after the block ends the
    // dropped message, and *OPC? is framed normally.
    const std::vector<Message> done =
        frame(framer, "DISKWR 'A', #3200" + std::string(200, '\n') + "\n*OPC?\n", false);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].overflow);
    EXPECT_EQ(units(done[1]), std::vector<std::string>{"*OPC?"});
}

// Each row holds the text, the expected outcome, and, for commands, the upper-cased header and
// each parameter as text or block data.
struct UnitCase {
    std::string text;
    UnitParse result;
    std::string header;
    std::vector<std::string> parameters;
};

TEST(SimUnitParser, Cases) {
    // Headers are upper-cased, and blanks and a carriage return are trimmed. Quotes may be single
    // or double, and a doubled quote stands for one. A block keeps its comma, so "#13a,b" gives
    // the three bytes "a,b". "#15ab" promises five bytes but has two, and "#0" names no length
    // digits, so both are malformed here even though the framer passes "#0" on as text.
    const std::vector<UnitCase> cases = {
        {"  *idn? \r", UnitParse::Command, "*IDN?", {}},
        {"HELP LANG", UnitParse::Command, "HELP", {"LANG"}},
        {"dir 'C:\\*'", UnitParse::Command, "DIR", {"C:\\*"}},
        {"COPY 'C:\\A', \"C:\\B\"", UnitParse::Command, "COPY", {"C:\\A", "C:\\B"}},
        {"MD 'C:\\it''s'", UnitParse::Command, "MD", {"C:\\it's"}},
        {"DISKWR 'C:\\A',#13a,b", UnitParse::Command, "DISKWR", {"C:\\A", "a,b"}},
        {"   ", UnitParse::Empty, "", {}},
        {"", UnitParse::Empty, "", {}},
        {"DIR 'C:\\*", UnitParse::Malformed, "", {}},
        {"COPY 'A' 'B'", UnitParse::Malformed, "", {}},
        {"COPY 'A',", UnitParse::Malformed, "", {}},
        {"COPY ,'A'", UnitParse::Malformed, "", {}},
        {"DISKWR 'A', #15ab", UnitParse::Malformed, "", {}},
        {"DISKWR 'A', #0", UnitParse::Malformed, "", {}},
        {"'A'", UnitParse::Malformed, "", {}},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedUnit unit;
        std::string why;
        ASSERT_EQ(parseUnit(c.text, unit, why), c.result);
        // Only commands carry a header and parameters to compare.
        if (c.result != UnitParse::Command) {
            continue;
        }
        EXPECT_EQ(unit.header, c.header);
        std::vector<std::string> parameters;
        for (const Parameter& p : unit.parameters) {
            // Block parameters are compared by their data, the others by their text.
            parameters.push_back(p.kind == Parameter::Kind::Block ? std::string(p.data) : p.text);
        }
        EXPECT_EQ(parameters, c.parameters);
    }
}

TEST(SimInstrumentPath, AcceptedAndRefused) {
    // Drive letters come back upper-case, and a trailing backslash adds no component. Refused are
    // "." and ".." components, forward slashes, a missing backslash after the colon, empty
    // components, control characters, wildcards, drives that are not letters and a component over
    // 256 characters.
    const struct {
        std::string text;
        bool ok;
        char drive;
        std::vector<std::string> components;
    } cases[] = {
        {"C:\\", true, 'C', {}},
        {"c:", true, 'C', {}},
        {"D:\\DATA\\TRACE.S2P", true, 'D', {"DATA", "TRACE.S2P"}},
        {"C:\\Long sweeps\\", true, 'C', {"Long sweeps"}},
        {"C:\\..\\etc", false, 0, {}},
        {"C:\\DATA\\..", false, 0, {}},
        {"C:\\.", false, 0, {}},
        {"/etc/passwd", false, 0, {}},
        {"C:/etc/passwd", false, 0, {}},
        {"C:\\a/b", false, 0, {}},
        {"C:DATA", false, 0, {}},
        {"C:\\A\\\\B", false, 0, {}},
        {"C:\\\\", false, 0, {}},
        {"C:\\A\x01", false, 0, {}},
        {"C:\\*.S2P", false, 0, {}},
        {"1:\\A", false, 0, {}},
        {"C:\\" + std::string(256, 'a'), true, 'C', {std::string(256, 'a')}},
        {"C:\\" + std::string(257, 'a'), false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InstrumentPath path;
        std::string why;
        ASSERT_EQ(parseInstrumentPath(c.text, path, why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(path.drive, c.drive);
            EXPECT_EQ(path.components, c.components);
        } else {
            // Every refusal must come with a reason.
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(SimInstrumentPath, ListingPatternsKeepWildcardsInTheLastNameOnly) {
    InstrumentPath folder;
    std::string pattern;
    std::string why;
    // Wildcards are allowed in the last name only. That name becomes the pattern and keeps its
    // case.
    ASSERT_TRUE(parseListingPattern("C:\\DATA\\*.s2p", folder, pattern, why));
    EXPECT_EQ(folder.components, std::vector<std::string>{"DATA"});
    EXPECT_EQ(pattern, "*.s2p");
    // A bare root lists everything, as the pattern "*".
    ASSERT_TRUE(parseListingPattern("C:\\", folder, pattern, why));
    EXPECT_TRUE(folder.isRoot());
    EXPECT_EQ(pattern, "*");
    // A wildcard in a folder name, or a ".." component, refuses the whole pattern.
    EXPECT_FALSE(parseListingPattern("C:\\D*\\*", folder, pattern, why));
    EXPECT_FALSE(parseListingPattern("C:\\..\\*", folder, pattern, why));
}

TEST(SimNameRules, ShortAndLongNames) {
    // Families One and Two share the short rule: lower case is fine, but a base over eight
    // characters, an extension over three, a second point, a leading point or a space refuses the
    // name. Family Three accepts those, up to 255 characters. Both refuse a trailing point or
    // space, the empty name, and ",", "<" and ":". A comma would split a DIR field, and a "<"
    // could read as a folder mark.
    const struct {
        std::string name;
        bool shortOk;
        bool longOk;
    } cases[] = {
        {"TRACE1.S2P", true, true},
        {"trace1.s2p", true, true},
        {"README", true, true},
        {"ABCDEFGH.XYZ", true, true},
        {"ABCDEFGHI.XY", false, true},
        {"A.XYZW", false, true},
        {"A.B.C", false, true},
        {"NAME.", false, false},
        {".hidden", false, true},
        {"My trace.s2p", false, true},
        {"a,b.csv", false, false},
        {"a<b", false, false},
        {"a:b", false, false},
        {"trailing ", false, false},
        {"", false, false},
        {std::string(255, 'x'), false, true},
        {std::string(256, 'x'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameAllowed(Family::One, c.name), c.shortOk);
        EXPECT_EQ(nameAllowed(Family::Two, c.name), c.shortOk);
        EXPECT_EQ(nameAllowed(Family::Three, c.name), c.longOk);
    }
}

TEST(SimDirReply, ShortFieldsKeepTheColumnsTheProgramReads) {
    // The short field puts the base at column 0, the extension at column 9 and the size
    // right-aligned to end at column 22, the columns ListingParser reads.
    const std::string file = shortNameField(HostEntry{"TRACE1.S2P", false, 48213, 0});
    EXPECT_EQ(file.substr(0, 23), "TRACE1   S2P      48213");
    const std::string folder = shortNameField(HostEntry{"DATA", true, 0, 0});
    EXPECT_EQ(folder.substr(0, 18), "DATA         <DIR>");
    // Column 13 holds the "<" that marks a folder.
    EXPECT_EQ(folder.find('<'), 13u);
    // Seven digits end at column 22 too; only six of them fit the program's size columns.
    const std::string big = shortNameField(HostEntry{"BIG.DAT", false, 1572864, 0});
    EXPECT_EQ(big.substr(13, 10), "   1572864");
    // A file field holds no "<", so it never reads as a folder.
    EXPECT_EQ(big.find('<'), std::string::npos);
}

TEST(SimDirReply, LongFieldsPutTheNameLast) {
    const std::string file = longNameField(HostEntry{"Trace of filter 1.s2p", false, 48213, 0});
    // The size is right-aligned in columns 25 to 37, followed by one space and the name from
    // column 39.
    EXPECT_EQ(file.substr(25, 13), "        48213");
    EXPECT_EQ(file.substr(38), " Trace of filter 1.s2p");
    EXPECT_EQ(file.find('<'), std::string::npos);
    const std::string folder = longNameField(HostEntry{"Long sweeps", true, 0, 0});
    // The folder mark sits at column 18, past column 13, from which ListingParser looks for "<".
    EXPECT_EQ(folder.substr(16, 7), "  <DIR>");
    EXPECT_EQ(folder.substr(39), "Long sweeps");
}

TEST(SimDirReply, SelectionFiltersByPatternAndRuleAndOrdersFoldersFirst) {
    const std::vector<HostEntry> entries = {
        {"zeta.s2p", false, 1, 0},      {"Alpha.S2P", false, 2, 0}, {"DATA", true, 0, 0},
        {"Long name.s2p", false, 3, 0}, {"notes.txt", false, 4, 0}, {"CAL", true, 0, 0},
    };
    const auto names = [](const std::vector<HostEntry>& shown) {
        std::vector<std::string> out;
        for (const HostEntry& e : shown) {
            out.push_back(e.name);
        }
        return out;
    };
    // With true as the fourth argument, "." and ".." come first. Folders come before files, and
    // each group is ordered without regard to case. Family One drops "Long name.s2p" because the
    // short rule refuses its space.
    EXPECT_EQ(
        names(selectEntries(Family::One, entries, "*", true, 0)),
        (std::vector<std::string>{".", "..", "CAL", "DATA", "Alpha.S2P", "notes.txt", "zeta.s2p"}));
    // The pattern matches without regard to case, so ".s2p" and ".S2P" both pass.
    EXPECT_EQ(names(selectEntries(Family::Three, entries, "*.S2P", false, 0)),
              (std::vector<std::string>{"Alpha.S2P", "Long name.s2p", "zeta.s2p"}));
    // Under family Two, "*.*" still matches names with no point, such as the two folders.
    EXPECT_EQ(names(selectEntries(Family::Two, entries, "*.*", false, 0)),
              (std::vector<std::string>{"CAL", "DATA", "Alpha.S2P", "notes.txt", "zeta.s2p"}));
}

TEST(SimDirReply, WholeRepliesListThroughTheProgramsGrammar) {
    const std::vector<HostEntry> shown = {
        {".", true, 0, 0}, {"..", true, 0, 0}, {"CAL", true, 0, 0}, {"A.TXT", false, 17, 0}};
    // The reply begins with the count of shown entries, four here counting "." and "..", and ends
    // with the free bytes given as the last argument.
    const std::string reply = formatDirReply(Family::One, shown, 123456);
    EXPECT_TRUE(reply.starts_with("4,"));
    EXPECT_TRUE(reply.ends_with(",123456 bytes free"));
    // The parser drops "." and "..", reads CAL as a folder, and reads A.TXT with its 17 bytes.
    EXPECT_EQ(test::parseListing(reply, false),
              (std::vector<test::ListedRow>{{"CAL", true, 0}, {"A.TXT", false, 17}}));
    // An empty long-name reply yields no rows.
    EXPECT_TRUE(test::parseListing(formatDirReply(Family::Three, {}, 5), true).empty());
}

TEST(SimOptions, ReadsEveryOption) {
    const std::vector<std::string_view> arguments = {"--listen",
                                                     "0.0.0.0",
                                                     "--port",
                                                     "0",
                                                     "--model",
                                                     "KT7351",
                                                     "--serial",
                                                     "S1",
                                                     "--help-lang-long",
                                                     "--drive",
                                                     "d=/tmp",
                                                     "--sample",
                                                     "--close-after-bytes",
                                                     "10",
                                                     "--stall-ms",
                                                     "20",
                                                     "--bytes-per-second",
                                                     "300",
                                                     "--garbage-command",
                                                     "*IDN?",
                                                     "--fail-command",
                                                     "COPY",
                                                     "--fail-command",
                                                     "DEL"};
    // Command-line defaults start at port 5000, which the options below change to 0.
    SimConfig config = commandLineDefaults();
    EXPECT_EQ(config.port, 5000);
    std::string message;
    ASSERT_EQ(parseOptions(arguments, config, message), OptionsResult::Run) << message;
    EXPECT_EQ(config.listenAddress, "0.0.0.0");
    EXPECT_EQ(config.port, 0);
    EXPECT_EQ(config.model, "KT7351");
    EXPECT_EQ(config.serial, "S1");
    EXPECT_TRUE(config.helpLangLong);
    EXPECT_TRUE(config.sample);
    ASSERT_EQ(config.drives.size(), 1u);
    // The drive letter is upper-cased from "d".
    EXPECT_EQ(config.drives[0].letter, 'D');
    EXPECT_EQ(config.drives[0].folder, "/tmp");
    EXPECT_EQ(config.faults.closeAfterReplyBytes, 10u);
    EXPECT_EQ(config.faults.stallMs, 20u);
    EXPECT_EQ(config.faults.bytesPerSecond, 300u);
    EXPECT_EQ(config.faults.garbageCommands, std::vector<std::string>{"*IDN?"});
    // Repeated --fail-command options add up, in order.
    EXPECT_EQ(config.faults.failCommands, (std::vector<std::string>{"COPY", "DEL"}));
}

TEST(SimOptions, RefusesWhatItCannotUse) {
    // Each of these gives an error with a message: an out-of-range or non-numeric port, a missing
    // value, a two-letter or non-letter drive, a zero rate, a negative stall, an unknown option
    // and a stray word.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--port", "65536"},    {"--port", "x"},       {"--port"},
        {"--drive", "CC=/tmp"}, {"--drive", "1=/tmp"}, {"--bytes-per-second", "0"},
        {"--stall-ms", "-1"},   {"--bogus"},           {"stray"},
    };
    for (const auto& arguments : cases) {
        SimConfig config;
        std::string message;
        EXPECT_EQ(parseOptions(arguments, config, message), OptionsResult::Error) << arguments[0];
        EXPECT_FALSE(message.empty());
    }
    SimConfig config;
    std::string message;
    // --help wins even after valid options.
    const std::vector<std::string_view> help = {"--port", "1", "--help"};
    EXPECT_EQ(parseOptions(help, config, message), OptionsResult::Help);
}

TEST(SimConfigCheck, RefusesIdentificationsThatBreakTheReplyAndBadDrives) {
    SimConfig config;
    // A default SimConfig passes, with an empty message.
    EXPECT_EQ(validateConfig(config), "");
    // Each following change is refused: a comma in the model, an empty serial, a missing folder, a
    // drive letter given twice, and a listen address given as a name.
    config.model = "KT,7200";
    EXPECT_NE(validateConfig(config), "");
    config = SimConfig{};
    config.serial = "";
    EXPECT_NE(validateConfig(config), "");
    config = SimConfig{};
    config.drives = {{'D', "/nonexistent/folder/for/vnasim", ""}};
    EXPECT_NE(validateConfig(config), "");
    config.drives = {{'D', "/tmp", ""}, {'D', "/tmp", ""}};
    EXPECT_NE(validateConfig(config), "");
    // The sample fills drive C: with its own folder, so a configured C: is refused alongside it.
    config.drives = {{'C', "/tmp", ""}};
    config.sample = true;
    EXPECT_NE(validateConfig(config), "");
    config = SimConfig{};
    config.listenAddress = "localhost";
    EXPECT_NE(validateConfig(config), "");
}

}  // namespace
}  // namespace kelvra::sim
