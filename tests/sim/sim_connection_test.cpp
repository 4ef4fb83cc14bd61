/*
 * Starts real simulators on loopback through SimFixture and checks, over a SimClient socket, the
 * injected faults, how connections replace each other, and how drives and configuration are set
 * up. Each fault test copies the fixture's config, sets one field of its faults and starts the
 * simulator before connecting. The SimDrives tests build Simulator objects directly through onPort
 * and check that their temporary drives are gone once the objects are destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Interpreter.h"
#include "SimFixture.h"

namespace kelvra::sim::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SimFaults : public SimFixture {};

TEST_F(SimFaults, ClosesAfterTheGivenNumberOfReplyBytes) {
    put("BIG.BIN", awkwardBytes(100000));
    SimConfig c = config();
    c.faults.closeAfterReplyBytes = 5000;
    start(c);
    auto client = connect();
    EXPECT_EQ(client->greeting(), "100 Connection accepted");  // the greeting is not counted
    ASSERT_TRUE(client->send("DISKRD 'C:\\BIG.BIN'\n"));
    std::string received;
    ASSERT_TRUE(client->waitForClose(&received));
    // The reply is a block. The 100000-byte length has six digits, so it begins "#6100000", and
    // only the first 5000 bytes of that block arrive before the close.
    EXPECT_EQ(received, ("#6100000" + awkwardBytes(100000)).substr(0, 5000));

    // Counted per connection: the next one gets its own 5000 bytes.
    client = connect();
    EXPECT_EQ(client->query("*IDN?"), "VNASIM,KT7200,100042,1.0.0");
}

TEST_F(SimFaults, ZeroReplyBytesClosesInsteadOfAnswering) {
    SimConfig c = config();
    c.faults.closeAfterReplyBytes = 0;
    start(c);
    const auto client = connect();
    // *CLS has no answer, so the first reply byte would belong to *IDN?. With a limit of zero the
    // connection closes before that byte goes out.
    ASSERT_TRUE(client->send("*CLS\n*IDN?\n"));
    std::string received;
    EXPECT_TRUE(client->waitForClose(&received));
    EXPECT_EQ(received, "");
}

TEST_F(SimFaults, StallsBeforeEveryReply) {
    SimConfig c = config();
    c.faults.stallMs = 300;
    start(c);
    const auto client = connect();
    // Two rounds show that the stall comes before each reply, not just the first.
    for (int i = 0; i < 2; ++i) {
        const auto before = Clock::now();
        EXPECT_EQ(client->query("*OPC?"), "1");
        EXPECT_GE(Clock::now() - before, 300ms);
    }
}

TEST_F(SimFaults, PacesReplies) {
    put("PACE.BIN", awkwardBytes(6000));
    SimConfig c = config();
    c.faults.bytesPerSecond = 10000;
    start(c);
    const auto client = connect();
    const auto before = Clock::now();
    ASSERT_TRUE(client->send("DISKRD 'C:\\PACE.BIN'\n"));
    // The header "#46000" is six bytes. With the 6000 data bytes and the closing line feed, that
    // makes the 6007 counted below.
    EXPECT_EQ(client->readBlock(), awkwardBytes(6000));
    // 6007 bytes at 10000 per second: the last step starts no sooner than 0.55 s in.
    EXPECT_GE(Clock::now() - before, 550ms);
}

TEST_F(SimFaults, GarbageReplacesTheNamedCommandsAnswer) {
    SimConfig c = config();
    // The name is lower-case here while the query is upper-case, so the match ignores case.
    c.faults.garbageCommands = {"*idn?"};
    start(c);
    const auto client = connect();
    const std::string first = client->query("*IDN?; *OPC?").value_or("");
    // The garbage takes the 40 bytes before ";1", the *OPC? answer added after the unit separator.
    // It holds no comma, "#" or line feed, so it stays one line that reads neither as a list nor
    // as a block.
    ASSERT_EQ(first.size(), 42u);
    EXPECT_TRUE(first.ends_with(";1"));
    EXPECT_EQ(first.find_first_of(",#\n"), std::string::npos);
    EXPECT_NE(client->query("*IDN?"), first.substr(0, 40));  // not the same bytes each time
    // The garbage answer leaves no error bit set.
    EXPECT_EQ(client->query("*ESR?"), "0");
}

TEST_F(SimFaults, FailCommandMakesEveryUseAnExecutionError) {
    put("A.TXT", "a");
    SimConfig c = config();
    c.faults.failCommands = {"COPY", "DISKRD", "EXISTF?"};
    start(c);
    auto client = connect();
    // 16 is the execution-error value of *ESR?. The refused COPY also leaves no target file
    // behind.
    EXPECT_EQ(client->query("*CLS; COPY 'C:\\A.TXT', 'C:\\B.TXT'; *ESR?"), "16");
    EXPECT_FALSE(std::filesystem::exists(host("B.TXT")));
    const std::string read = client->query("*CLS; DISKRD 'C:\\A.TXT'; *ESR?").value_or("");
    EXPECT_TRUE(read.starts_with("ERROR ")) << read;
    EXPECT_TRUE(read.ends_with(";16"));
    // EXISTF? still answers, with 0, and the execution error is recorded after it.
    EXPECT_EQ(client->query("*CLS; EXISTF? 'C:\\A.TXT'; *ESR?"), "0;16");
    // A malformed use stays a command error.
    EXPECT_EQ(client->query("*CLS; COPY 'C:\\A.TXT'; *ESR?"), "32");

    // Faults change at run time, from the next message on.
    Faults changed;
    changed.failCommands = {"DEL"};
    sim_->setFaults(changed);
    // setFaults replaces the whole set. COPY is no longer listed, so it succeeds and creates the
    // B.TXT that DEL then fails to remove.
    EXPECT_EQ(client->query("*CLS; COPY 'C:\\A.TXT', 'C:\\B.TXT'; *ESR?"), "0");
    EXPECT_EQ(client->query("*CLS; DEL 'C:\\B.TXT'; *ESR?"), "16");
    EXPECT_TRUE(std::filesystem::exists(host("B.TXT")));
}

class SimConnections : public SimFixture {};

// A client that vanished in the middle of a message leaves nothing behind for the next one.
TEST_F(SimConnections, NewConnectionStartsClean) {
    start(config());
    auto first = connect();
    // The trailing BOGUS sets the command-error bit again after *ESR? has read it, so this
    // connection ends with an error pending.
    EXPECT_EQ(first->query("BOGUS; *ESR?; BOGUS"), "32");
    // The header promises 1000 bytes but only three follow, so the message is still open when the
    // client closes.
    ASSERT_TRUE(first->send("DISKWR 'C:\\HALF.BIN', #9000001000abc"));
    first->close();
    const auto second = connect();
    EXPECT_EQ(second->query("*ESR?"), "0");
    EXPECT_EQ(second->query("*IDN?"), "VNASIM,KT7200,100042,1.0.0");
    EXPECT_FALSE(std::filesystem::exists(host("HALF.BIN")));
}

// A client that keeps its connection open but sends nothing more, or reads nothing more, gives
// way as soon as another one connects.
TEST_F(SimConnections, SilentOrStuckClientsGiveWayToTheNext) {
    // 8 << 20 bytes is 8 MiB. The stuck client below asks for all of it and reads none.
    put("BIG.BIN", awkwardBytes(8 << 20));
    start(config());
    const auto silent = connect();
    // The block header promises 1000 bytes and only three arrive, leaving this client in the
    // middle of a message.
    ASSERT_TRUE(silent->send("DISKWR 'C:\\HALF.BIN', #41000abc"));
    const auto next = connect();
    EXPECT_EQ(next->query("*IDN?"), "VNASIM,KT7200,100042,1.0.0");
    EXPECT_TRUE(silent->waitForClose());

    const auto stuck = connect();
    ASSERT_TRUE(stuck->send("DISKRD 'C:\\BIG.BIN'\n"));  // and never reads the 8 MB
    const auto after = connect();
    EXPECT_EQ(after->query("*OPC?"), "1");
    EXPECT_FALSE(std::filesystem::exists(host("HALF.BIN")));
}

TEST_F(SimConnections, StopsWhileAClientIsConnected) {
    start(config());
    const auto client = connect();
    ASSERT_TRUE(client->send("DISKWR 'C:\\X.BIN', #3100"));
    // Destroys the simulator while the client's message is still waiting for its 100 block bytes.
    sim_.reset();  // joins the server thread
    EXPECT_TRUE(client->waitForClose());
}

// No drives are given, so the simulator supplies its own C: folder; sample asks for the sample
// contents in it.
SimConfig onPort(std::uint16_t port, bool sample = false) {
    SimConfig config;
    config.port = port;
    config.sample = sample;
    return config;
}

TEST(SimDrives, DefaultDriveAndSampleAreTemporary) {
    std::filesystem::path defaultDrive;
    std::filesystem::path sampleDrive;
    {
        // Both simulators live in the inner scope, so their destructors have run before the
        // folders are checked after it.
        Simulator plain(onPort(0));
        std::string error;
        ASSERT_TRUE(plain.start(error)) << error;
        defaultDrive = plain.driveFolder('C');
        EXPECT_TRUE(std::filesystem::is_empty(defaultDrive));

        Simulator sample(onPort(0, true));
        ASSERT_TRUE(sample.start(error)) << error;
        sampleDrive = sample.driveFolder('C');
        EXPECT_GT(std::filesystem::file_size(sampleDrive / "DATA" / "WIDEBAND.DAT"), 1000000u);
        SimClient client;
        ASSERT_TRUE(client.connect(sample.port()));
        EXPECT_EQ(client.query("*CLS; EXISTD? 'C:\\Long sweeps'; EXISTF? 'C:\\STATES\\SETUP1.STA'"),
                  "1;1");
        // Only C: exists, so asking for D: gives an empty path.
        EXPECT_TRUE(plain.driveFolder('D').empty());
    }
    EXPECT_FALSE(std::filesystem::exists(defaultDrive));
    EXPECT_FALSE(std::filesystem::exists(sampleDrive));
}

TEST(SimDrives, RefusesABadConfigurationOrABusyPort) {
    SimConfig badModel = onPort(0);
    // A comma would split the model field of the identification reply, so start refuses it and
    // fills in the error.
    badModel.model = "A,B";
    Simulator bad(badModel);
    std::string error;
    EXPECT_FALSE(bad.start(error));
    EXPECT_FALSE(error.empty());

    Simulator first(onPort(0));
    ASSERT_TRUE(first.start(error)) << error;
    // The second simulator asks for the port that the first already listens on.
    Simulator second(onPort(first.port()));
    EXPECT_FALSE(second.start(error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelvra::sim::test
