/*
 * Table-driven checks that malformed command lines are refused. Each must end with status 2, a
 * specific message on standard error and a pointer to --help, with nothing on standard output.
 * Each UsageCase pairs its arguments with a fragment of the expected message, and PrintTo lets
 * gtest name a failing case by its arguments. A separate test checks that --help and -h print the
 * synopsis of every command and option with status 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"

namespace kelvra::test {
namespace {

struct UsageCase {
    std::vector<std::string> arguments;
    std::string told;  // part of the message on standard error
};

// gtest uses this PrintTo to name each parameter in failure output. The brackets make an empty
// argument, as in the --vxi11 case, visible.
void PrintTo(const UsageCase& c, std::ostream* os) {
    for (const std::string& a : c.arguments) {
        *os << '[' << a << ']';
    }
}

class CliUsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Every malformed command line ends with status 2 and says what was wrong, before any
// connection is tried (no instrument is listening on the address given).
TEST_P(CliUsageErrors, RefusedWithStatusTwo) {
    std::vector<std::string> arguments = GetParam().arguments;
    const CliRun run = runCli(arguments);
    // A run that did not finish has no status worth checking, so the rest of the test stops here.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2) << describe(run);
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << describe(run);
    // Every refusal points the user to --help.
    EXPECT_NE(run.err.find("--help"), std::string::npos) << describe(run);
    // Errors never write to standard output.
    EXPECT_TRUE(run.out.empty()) << describe(run);
}

// A valid file path, so a case that uses it fails only because of its other arguments.
const std::string kFile = "C:\\DATA\\x.s2p";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CliUsageErrors,
    ::testing::Values(
        // The command and its options.
        UsageCase{{}, "no command given"}, UsageCase{{"--yes"}, "no command given"},
        UsageCase{{"list"}, "unknown command list"},
        UsageCase{{"--verbose", "idn"}, "unknown option --verbose"},
        UsageCase{{"idn", "extra"}, "idn: expected idn"},
        UsageCase{{"drives", "C:"}, "drives: expected drives"},
        UsageCase{{"ls"}, "ls: expected ls INSTRUMENT-FOLDER"},
        UsageCase{{"ls", "C:", "D:"}, "ls: expected"},
        UsageCase{{"get", kFile}, "get: expected get INSTRUMENT-PATH... PC-FOLDER"},
        UsageCase{{"put", "/tmp"}, "put: expected"}, UsageCase{{"cp", kFile}, "cp: expected"},
        UsageCase{{"mkdir"}, "mkdir: expected"}, UsageCase{{"rm"}, "rm: expected"},
        UsageCase{{"mv", kFile}, "mv: expected"},
        UsageCase{{"mv", kFile, "a", "b"}, "mv: expected"},
        // Connection options.
        UsageCase{{"--tcpip"}, "--tcpip needs a value"},
        UsageCase{{"--tcpip", "127.0.0.1:0", "idn"}, "port must be a number from 1 to 65535"},
        UsageCase{{"--tcpip", "127.0.0.1:65536", "idn"}, "port must be"},
        UsageCase{{"--tcpip", "127.0.0.1:50x", "idn"}, "port must be"},
        UsageCase{{"--tcpip", ":5000", "idn"}, "--tcpip: HOST"},
        UsageCase{{"--tcpip=bad host", "idn"}, "--tcpip: HOST"},
        UsageCase{{"--vxi11", "", "idn"}, "--vxi11: HOST"},
        UsageCase{{"--usb", "0957:1234", "idn"}, "--usb: expected VID:PID:SERIAL"},
        UsageCase{{"--usb", "09G7:1234:SN1", "idn"}, "--usb: VID and PID"},
        UsageCase{{"--usb", "10000:1234:SN1", "idn"}, "--usb: VID and PID"},
        UsageCase{{"--usb", "0957:1234:", "idn"}, "--usb: SERIAL"},
        UsageCase{{"--gpib", "31", "idn"}, "--gpib: ADDR must be a number from 0 to 30"},
        UsageCase{{"--gpib", "-1", "idn"}, "--gpib: ADDR"},
        UsageCase{{"--gpib", "5,4", "idn"}, "--gpib: BOARD must be a number from 0 to 3"},
        UsageCase{{"--gpib", "5,", "idn"}, "--gpib: BOARD"},
        UsageCase{{"--tcpip", "127.0.0.1", "--gpib", "5", "idn"}, "only one of"},
        UsageCase{{"--timeout", "0", "idn"}, "--timeout: SECONDS must be a whole number"},
        UsageCase{{"--timeout", "1.5", "idn"}, "--timeout: SECONDS"},
        UsageCase{{"--timeout", "4294968", "idn"}, "--timeout: SECONDS"},
        UsageCase{{"--timeout", "5", "--timeout", "6", "idn"}, "--timeout given twice"},
        UsageCase{{"--filter", "", "ls", "C:"}, "--filter: PATTERN"},
        UsageCase{{"--filter", "a\\*.s2p", "ls", "C:"}, "--filter: PATTERN"},
        UsageCase{{"--filter", "*'", "ls", "C:"}, "--filter: PATTERN"},
        UsageCase{{"--filter", "*.s2p", "get", kFile, "/tmp"}, "--filter applies to ls only"},
        // Instrument paths.
        UsageCase{{"ls", "DATA\\x"}, "begins with a drive letter and a colon"},
        UsageCase{{"ls", "1:\\DATA"}, "begins with a drive letter"},
        UsageCase{{"ls", "C:DATA"}, "a backslash must follow"},
        UsageCase{{"ls", "C:\\DATA\\\\x"}, "cannot hold an empty name"},
        UsageCase{{"ls", "C:/DATA/../x"}, "cannot hold \".\" or \"..\""},
        UsageCase{{"ls", "C:\\DA:TA"}, "only the drive letter"},
        UsageCase{{"rm", "C:\\it's"}, "cannot hold a single quote"},
        UsageCase{{"rm", "C:\\a\tb"}, "control characters"},
        UsageCase{{"ls", "C:\\" + std::string(260, 'x')}, "at most 259 characters"},
        UsageCase{{"ls", "--yes"}, "options come before the command"},
        // Whole drives where an entry is meant, and new names.
        UsageCase{{"rm", "C:\\"}, "a whole drive cannot be named here"},
        UsageCase{{"get", "C:", "/tmp"}, "a whole drive"},
        UsageCase{{"cp", "C:/", "C:\\x"}, "a whole drive"},
        UsageCase{{"mkdir", "C:"}, "a whole drive"},
        UsageCase{{"mv", "C:\\", "x"}, "a whole drive"},
        UsageCase{{"mv", kFile, "a\\b"}, "mv: \"a\\b\": a name cannot hold"},
        UsageCase{{"mv", kFile, "a/b"}, "a name cannot hold"},
        UsageCase{{"mv", kFile, ".."}, "a name must name one entry"},
        UsageCase{{"mv", kFile, "   "}, "a name cannot be blank"},
        UsageCase{{"get", kFile, ""}, "get: a PC path cannot be empty"},
        UsageCase{{"put", "", "C:\\"}, "put: a PC path cannot be empty"}));

TEST(CliHelp, ListsEveryCommandAndOption) {
    for (const char* word : {"--help", "-h"}) {
        // The help word wins over the command after it: status 0, with the synopsis on standard
        // output.
        const CliRun run = runCli({"--tcpip", "127.0.0.1:1", word, "idn"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << describe(run);
        for (const char* listed :
             {"--tcpip HOST[:PORT]", "--vxi11 HOST", "--usb VID:PID:SERIAL", "--gpib ADDR[,BOARD]",
              "--timeout SECONDS", "--filter PATTERN", "--yes", "--quiet", "idn", "drives",
              "ls INSTRUMENT-FOLDER", "get INSTRUMENT-PATH... PC-FOLDER",
              "put PC-PATH... INSTRUMENT-FOLDER", "cp INSTRUMENT-PATH... INSTRUMENT-FOLDER",
              "mkdir INSTRUMENT-FOLDER", "rm INSTRUMENT-PATH...", "mv INSTRUMENT-PATH NEW-NAME",
              "Exit status"}) {
            // Each synopsis fragment must appear exactly as written, placeholders included.
            EXPECT_NE(run.out.find(listed), std::string::npos) << listed;
        }
    }
}

}  // namespace
}  // namespace kelvra::test
