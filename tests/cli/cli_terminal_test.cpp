/*
 * Tests how the command-line tool handles confirmation questions and its progress bar, depending
 * on whether standard input and standard error are terminals. Each test runs against a family-3
 * simulated instrument that the fixture starts, with one file on each side. Plain piped runs go
 * through cli. Runs through runCli take a CliLaunch that marks input or error as a terminal and
 * supplies the keystrokes typed. Both sides are snapshotted with treeOf before each run and
 * compared afterwards, which proves that a refused or declined command changed nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace kelvra::test {
namespace {

class CliTerminal : public CliFixture {
  protected:
    // Each asking command needs something to act on, so the fixture puts A.TXT in the instrument's
    // C:\DATA and B.TXT in the PC folder.
    void SetUp() override {
        startInstrument(3);
        writeBytes(vna("DATA/A.TXT"), "a");
        writeBytes(pc("B.TXT"), "b");
    }
};

// Every command that asks before it changes something refuses to run when nobody can answer,
// and leaves both sides as they were.
TEST_F(CliTerminal, AskingCommandsRefuseWithoutATerminalOrYes) {
    const auto vnaBefore = treeOf(vna());
    const auto pcBefore = treeOf(pc());
    // Every command names entries that exist. A refusal can therefore come only from the missing
    // terminal, not from a bad path.
    const std::vector<std::vector<std::string>> commands = {
        {"get", "C:\\DATA\\A.TXT", pc().string()}, {"put", pc("B.TXT").string(), "C:\\DATA"},
        {"cp", "C:\\DATA\\A.TXT", "C:\\"},         {"rm", "C:\\DATA\\A.TXT"},
        {"mv", "C:\\DATA\\A.TXT", "Z.TXT"},
    };
    for (const auto& command : commands) {
        const CliRun run = cli(command);
        // Status 2 is the same status the usage tests expect for a malformed command line. It is
        // distinct from status 1, which a declined question gives below.
        EXPECT_EQ(run.exitCode, 2) << describe(run);
        EXPECT_NE(run.err.find("standard input is not a terminal"), std::string::npos)
            << describe(run);
        // The message must point the user to --yes as the way to run without a terminal.
        EXPECT_NE(run.err.find("--yes"), std::string::npos) << describe(run);
    }
    EXPECT_EQ(treeOf(vna()), vnaBefore);
    EXPECT_EQ(treeOf(pc()), pcBefore);

    // Commands that ask nothing need neither.
    EXPECT_EQ(cli({"ls", "C:\\DATA"}).exitCode, 0);
    // mkdir runs after the tree comparisons, so the new C:\NEW folder cannot disturb them.
    EXPECT_EQ(cli({"mkdir", "C:\\NEW"}).exitCode, 0);
}

// Every case is declined, and only afterwards is one rm accepted. Because of this order, every
// earlier case still finds A.TXT in place.
TEST_F(CliTerminal, QuestionsAreAskedAndAnsweredOnTheTerminal) {
    struct Case {
        std::vector<std::string> command;
        std::string question;
    } cases[] = {
        {{"rm", "C:\\DATA\\A.TXT"}, "Delete 1 File or Folder from C:\\DATA ? [y/N]"},
        {{"put", pc("B.TXT").string(), "C:\\DATA"}, "Copy 1 Files and Folders to C:\\DATA ?"},
        {{"get", "C:\\DATA\\A.TXT", pc().string()},
         "Copy 1 Files and Folders to " + pc().string() + " ?"},
        {{"mv", "C:\\DATA\\A.TXT", "Z.TXT"}, "Rename 'A.TXT' to 'Z.TXT' ?"},
    };
    for (const Case& c : cases) {
        // The snapshots are retaken for each case, so each case is judged on its own.
        const auto vnaBefore = treeOf(vna());
        const auto pcBefore = treeOf(pc());
        CliLaunch launch;
        launch.arguments = withAddress(c.command);
        launch.inputTerminal = true;
        // The answer "n" followed by a line end is what the user types at the question.
        launch.typed = "n\n";
        const CliRun declined = runCli(launch);
        // Declining ends with status 1, and standard error says "nothing done".
        EXPECT_EQ(declined.exitCode, 1) << describe(declined);
        EXPECT_NE(declined.err.find(c.question), std::string::npos) << describe(declined);
        EXPECT_NE(declined.err.find("nothing done"), std::string::npos) << describe(declined);
        EXPECT_EQ(treeOf(vna()), vnaBefore);
        EXPECT_EQ(treeOf(pc()), pcBefore);
    }

    CliLaunch launch;
    launch.arguments = withAddress({"rm", "C:\\DATA\\A.TXT"});
    launch.inputTerminal = true;
    launch.typed = "y\n";
    // Only after "y" does rm run, ending with status 0 and the file gone from the instrument's
    // drive.
    const CliRun accepted = runCli(launch);
    EXPECT_EQ(accepted.exitCode, 0) << describe(accepted);
    EXPECT_FALSE(std::filesystem::exists(vna("DATA/A.TXT")));
}

TEST_F(CliTerminal, TheEndOfTheInputIsNoAnswer) {
    CliLaunch launch;
    launch.arguments = withAddress({"rm", "C:\\DATA\\A.TXT"});
    launch.inputTerminal = true;
    launch.typed = "\x04";  // Ctrl+D at the start of a line
    const CliRun run = runCli(launch);
    // Reaching the end of input counts as no. It gives status 1, the same as a typed "n", and the
    // file survives.
    EXPECT_EQ(run.exitCode, 1) << describe(run);
    EXPECT_TRUE(std::filesystem::exists(vna("DATA/A.TXT")));
}

// On a terminal the progress bar shows each path; --quiet and a redirected standard error
// show none.
TEST_F(CliTerminal, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    // The set is two files in two folders. The expected final count is 4/4, with the deeper path
    // shown on the line.
    writeBytes(pc("SET/ONE.S2P"), "1");
    writeBytes(pc("SET/SUB/TWO.S2P"), "2");
    CliLaunch launch;
    launch.arguments = withAddress({"--yes", "put", pc("SET").string(), "C:\\"});
    launch.inputTerminal = true;
    // With standard error a terminal, what it shows is captured in run.terminal rather than
    // run.err.
    launch.errorTerminal = true;
    const CliRun shown = runCli(launch);
    EXPECT_EQ(shown.exitCode, 0) << describe(shown);
    EXPECT_NE(shown.terminal.find("] 4/4 "), std::string::npos) << describe(shown);
    EXPECT_NE(shown.terminal.find("SET/SUB/TWO.S2P"), std::string::npos) << describe(shown);
    // The full bar is twenty '#' characters between brackets.
    EXPECT_NE(shown.terminal.find("[####################]"), std::string::npos);
    EXPECT_NE(shown.terminal.find("COPYING From "), std::string::npos) << describe(shown);

    // The same launch, still on terminals, but with --quiet. No bar may appear.
    launch.arguments = withAddress({"--yes", "--quiet", "put", pc("SET").string(), "C:\\"});
    const CliRun quiet = runCli(launch);
    EXPECT_EQ(quiet.exitCode, 0) << describe(quiet);
    EXPECT_EQ(quiet.terminal.find("[#"), std::string::npos) << describe(quiet);

    // cli runs without terminals. A successful put then leaves standard error entirely empty.
    const CliRun piped = cli({"--yes", "put", pc("SET").string(), "C:\\"});
    EXPECT_EQ(piped.exitCode, 0) << describe(piped);
    EXPECT_EQ(piped.err, "") << describe(piped);
}

}  // namespace
}  // namespace kelvra::test
