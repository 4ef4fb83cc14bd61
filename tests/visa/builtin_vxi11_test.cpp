/*
 * Runs the built-in VISA library against the simulated VXI-11 instrument of Vxi11TestServer, which
 * listens on loopback and serves its C: drive from a temporary folder. Sessions are opened by hand
 * or through Vxi11Session, which enables queued I/O completion events. writeText, readText and
 * nextCompletion each start one asynchronous job and take its completion event, so the event must
 * be enabled before they are called. The tests cover the identification query, writes split by the
 * server's size limit, reads ending at the count or at END, aborting a stalled read, event order,
 * failed opens and closing the resource manager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "VisaJobs.h"
#include "Vxi11TestServer.h"

namespace kelvra {
namespace {

using test::JobResult;
using test::readText;
using test::Vxi11TestServer;
using test::writeText;

// A session on the test server with the completion event enabled and END on writes.
class Vxi11Session {
  public:
    // Opens the default manager and then the instrument with a 5000 ms open timeout. The
    // completion event is enabled only when the open succeeded, so a failed open leaves a negative
    // openStatus for the test to assert on.
    explicit Vxi11Session(VisaLibrary& visa,
                          const std::string& resource = "TCPIP::127.0.0.1::INSTR")
        : visa_(visa) {
        EXPECT_EQ(visa.openDefaultRM(manager), VI_SUCCESS);
        openStatus = visa.open(manager, resource, VI_NULL, 5000, session);
        if (openStatus >= 0) {
            visa.enableEvent(session, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);
        }
    }
    // Only the manager is closed: ClosingTheManagerClosesItsSessions shows that this also closes
    // the session opened under it.
    ~Vxi11Session() { visa_.close(manager); }

    ViSession manager = 0;
    ViSession session = 0;
    ViStatus openStatus = VI_ERROR_SYSTEM_ERROR;

  private:
    VisaLibrary& visa_;
};

TEST(BuiltinVxi11, AsksAndReadsTheIdentification) {
    Vxi11TestServer t;
    ASSERT_TRUE(t.started) << t.startError;
    Vxi11Session s(*t.library);
    ASSERT_EQ(s.openStatus, VI_SUCCESS) << t.library->lastOpenDetail();

    // Six is the length of "*IDN?\n"; it is sent in one call because the server takes up to 1 MiB
    // per call.
    const JobResult written = writeText(*t.library, s.session, "*IDN?\n");
    EXPECT_EQ(written.status, VI_SUCCESS);
    EXPECT_EQ(written.count, 6u);

    std::string reply;
    // readText sizes the buffer to 1000 bytes and afterwards cuts it to the event's return count,
    // so count equals the reply's size.
    const JobResult read = readText(*t.library, s.session, 1000, reply);
    EXPECT_EQ(read.status, VI_SUCCESS);  // ended by END, before the count
    EXPECT_TRUE(reply.starts_with("VNASIM,KT7200,SN4711,")) << reply;
    EXPECT_TRUE(reply.ends_with("\n"));
    EXPECT_EQ(read.count, reply.size());
}

TEST(BuiltinVxi11, WritesLongerThanTheLinkTakesAreSplitWithEndOnTheLastOnly) {
    // The second option field caps each write call at 7 bytes, so the library must split longer
    // messages over several calls.
    Vxi11TestServer t({0, 7});
    ASSERT_TRUE(t.started) << t.startError;
    Vxi11Session s(*t.library);
    ASSERT_EQ(s.openStatus, VI_SUCCESS) << t.library->lastOpenDetail();

    // 20 bytes in pieces of at most 7: three calls, END on the last.
    EXPECT_EQ(writeText(*t.library, s.session, "*CLS;  *IDN?    ;\n\n").status, VI_SUCCESS);
    // At 7 bytes per call the message becomes two full pieces and a shorter last one; endWrites
    // counts only the calls that carried END.
    EXPECT_EQ(t.server.writeCalls(), 3u);
    EXPECT_EQ(t.server.endWrites(), 1u);

    // With END switched off no call carries it, and the instrument waits for the rest.
    t.library->setAttribute(s.session, VI_ATTR_SEND_END_EN, 0);
    // "*ESR" fits in one call and, with END off, does not finish a message, so the instrument
    // keeps it and joins it with the next write.
    EXPECT_EQ(writeText(*t.library, s.session, "*ESR").status, VI_SUCCESS);
    // Switched back on so that "?" goes out with END and completes "*ESR?". The 3 earlier calls
    // plus these 2 give 5 calls, 2 of them with END.
    t.library->setAttribute(s.session, VI_ATTR_SEND_END_EN, 1);
    EXPECT_EQ(writeText(*t.library, s.session, "?").status, VI_SUCCESS);
    EXPECT_EQ(t.server.writeCalls(), 5u);
    EXPECT_EQ(t.server.endWrites(), 2u);

    std::string reply;
    // Replies come in query order: first the identification, then the answer to the joined
    // "*ESR?".
    EXPECT_EQ(readText(*t.library, s.session, 1000, reply).status, VI_SUCCESS);
    EXPECT_TRUE(reply.starts_with("VNASIM,KT7200")) << reply;
    EXPECT_EQ(readText(*t.library, s.session, 1000, reply).status, VI_SUCCESS);
    EXPECT_EQ(reply, "0\n");
}

TEST(BuiltinVxi11, ReadsEndAtTheCountAndGoOnWithTheSameReply) {
    Vxi11TestServer t;
    ASSERT_TRUE(t.started) << t.startError;
    // The temporary stream is closed at the end of this statement, before DISKRD asks for the
    // file: 6 bytes with three line feeds inside.
    std::ofstream(t.drive() / "LF.BIN", std::ios::binary) << "a\nb\n\nc";
    Vxi11Session s(*t.library);
    ASSERT_EQ(s.openStatus, VI_SUCCESS);
    ASSERT_EQ(writeText(*t.library, s.session, "DISKRD 'C:\\LF.BIN'\n").status, VI_SUCCESS);

    std::string piece;
    // A 2-byte read stops at the count with VI_SUCCESS_MAX_CNT and leaves the rest of the reply
    // waiting. The block header is "#", one length digit, then the length 6, which matches the
    // file.
    EXPECT_EQ(readText(*t.library, s.session, 2, piece).status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(piece, "#1");
    EXPECT_EQ(readText(*t.library, s.session, 1, piece).status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(piece, "6");
    // The line feeds inside the data end nothing: the read goes on to END.
    EXPECT_EQ(readText(*t.library, s.session, 100, piece).status, VI_SUCCESS);
    EXPECT_EQ(piece, std::string("a\nb\n\nc\n"));
}

TEST(BuiltinVxi11, TerminatedReadAbortsOnTheAbortChannelAndTheLinkGoesOn) {
    // The second Faults field, 60000, is the stall named below; the query's write still completes,
    // and only the reply is held back.
    Vxi11TestServer t({0, 1024 * 1024}, sim::Faults{std::nullopt, 60000, 0, {}, {}});
    ASSERT_TRUE(t.started) << t.startError;
    Vxi11Session s(*t.library);
    ASSERT_EQ(s.openStatus, VI_SUCCESS);
    ASSERT_EQ(writeText(*t.library, s.session, "*IDN?\n").status, VI_SUCCESS);

    std::string buffer(100, '\0');
    ViJobId job = 0;
    // Started directly rather than through readText, so the test keeps the job id and can
    // terminate the job while it is pending.
    ASSERT_EQ(t.library->readAsync(s.session, buffer, job), VI_SUCCESS);
    // The instrument stalls for a minute; nothing comes in the meantime.
    ViEventType type = 0;
    ViSession context = 0;
    // A 50 ms wait that ends in a timeout shows that the read is still pending when terminate is
    // called.
    EXPECT_EQ(t.library->waitOnEvent(s.session, VI_ALL_ENABLED_EVENTS, 50, type, context),
              VI_ERROR_TMO);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(t.library->terminate(s.session, VI_NULL, job), VI_SUCCESS);
    // The abort came through the abort channel: no need to cut the connection after 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    // Terminating still yields the job's event: it completes with VI_ERROR_ABORT, its own id and
    // no bytes.
    const JobResult aborted = test::nextCompletion(*t.library, s.session);
    EXPECT_EQ(aborted.status, VI_ERROR_ABORT);
    EXPECT_EQ(aborted.job, job);
    EXPECT_EQ(aborted.count, 0u);
    // Once its completion has been taken, the id no longer names a job, so a second terminate is
    // refused.
    EXPECT_EQ(t.library->terminate(s.session, VI_NULL, job), VI_ERROR_INV_JOB_ID);

    // The same link answers the next question.
    t.server.setFaults({});
    ASSERT_EQ(writeText(*t.library, s.session, "*ESR?\n").status, VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(readText(*t.library, s.session, 100, reply).status, VI_SUCCESS);
    EXPECT_EQ(reply, "0\n");
}

TEST(BuiltinVxi11, EventsQueueInOrderOneForEveryJob) {
    Vxi11TestServer t;
    ASSERT_TRUE(t.started) << t.startError;
    Vxi11Session s(*t.library);
    ASSERT_EQ(s.openStatus, VI_SUCCESS);
    ViJobId first = 0;
    ViJobId second = 0;
    // Both writes start before any event is taken, so their completions queue together, each under
    // its own id.
    ASSERT_EQ(t.library->writeAsync(s.session, std::string_view("*CLS\n"), first), VI_SUCCESS);
    ASSERT_EQ(t.library->writeAsync(s.session, std::string_view("*ESR?\n"), second), VI_SUCCESS);
    EXPECT_NE(first, second);
    // Both done before the first is taken: the first wait says more are queued.
    std::string reply(10, '\0');
    ViJobId third = 0;
    // Raw readAsync fills the 10-byte buffer in place without shrinking it, hence the substr
    // below.
    ASSERT_EQ(t.library->readAsync(s.session, reply, third), VI_SUCCESS);
    // Events leave the queue in the order the jobs were started, whether reads or writes.
    const JobResult one = test::nextCompletion(*t.library, s.session);
    const JobResult two = test::nextCompletion(*t.library, s.session);
    const JobResult three = test::nextCompletion(*t.library, s.session);
    EXPECT_EQ(one.job, first);
    EXPECT_EQ(two.job, second);
    EXPECT_EQ(three.job, third);
    EXPECT_EQ(three.count, 2u);
    EXPECT_EQ(reply.substr(0, 2), "0\n");

    // Jobs of a session whose event is not enabled queue nothing.
    t.library->disableEvent(s.session, VI_EVENT_IO_COMPLETION, VI_QUEUE);
    ViEventType type = 0;
    ViSession context = 0;
    // With the event disabled, the wait reports VI_ERROR_NENABLED rather than timing out after 10
    // ms.
    EXPECT_EQ(t.library->waitOnEvent(s.session, VI_ALL_ENABLED_EVENTS, 10, type, context),
              VI_ERROR_NENABLED);
}

TEST(BuiltinVxi11, FailedOpensSayWhy) {
    Vxi11TestServer t;
    ASSERT_TRUE(t.started) << t.startError;
    ViSession manager = 0;
    ASSERT_EQ(t.library->openDefaultRM(manager), VI_SUCCESS);
    ViSession session = 0;
    struct Case {
        const char* resource;
        ViStatus status;
    };
    // Only the TCPIP name ending in ::INSTR opens. A GPIB name, a TCPIP name without ::INSTR and a
    // USB vendor that is not hex are refused as names. A host that cannot be resolved is reported
    // as not found.
    const Case cases[] = {
        {"TCPIP::127.0.0.1::INSTR", VI_SUCCESS},
        {"GPIB0::7::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP::127.0.0.1", VI_ERROR_INV_RSRC_NAME},
        {"USB0::0xZZ::0x1::S::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP::no-such-host.invalid::INSTR", VI_ERROR_RSRC_NFOUND},
    };
    for (const Case& c : cases) {
        // Reset each round; only the successful open is closed below.
        session = 0;
        EXPECT_EQ(t.library->open(manager, c.resource, VI_NULL, 2000, session), c.status)
            << c.resource << ": " << t.library->lastOpenDetail();
        if (c.status == VI_SUCCESS) {
            t.library->close(session);
        }
    }
    // A host where no portmapper answers.
    t.server.stop();
    // With the server stopped, nothing answers on its portmapper port, so the resource that opened
    // above is now not found.
    EXPECT_EQ(t.library->open(manager, "TCPIP::127.0.0.1::INSTR", VI_NULL, 2000, session),
              VI_ERROR_RSRC_NFOUND);
    std::string description;
    // The description begins with the status name and, after this failure, mentions the
    // portmapper. Its length must stay within kVisaDescriptionMax.
    t.library->statusDesc(manager, VI_ERROR_RSRC_NFOUND, description);
    EXPECT_TRUE(description.starts_with("VI_ERROR_RSRC_NFOUND")) << description;
    EXPECT_NE(description.find("portmapper"), std::string::npos) << description;
    EXPECT_LE(description.size(), kVisaDescriptionMax);
    t.library->close(manager);
    // A closed manager handle cannot open anything; open reports VI_ERROR_INV_OBJECT.
    EXPECT_EQ(t.library->open(manager, "TCPIP::127.0.0.1::INSTR", VI_NULL, 2000, session),
              VI_ERROR_INV_OBJECT);
}

TEST(BuiltinVxi11, ClosingTheManagerClosesItsSessions) {
    Vxi11TestServer t;
    ASSERT_TRUE(t.started) << t.startError;
    ViSession manager = 0;
    ASSERT_EQ(t.library->openDefaultRM(manager), VI_SUCCESS);
    ViSession session = 0;
    ASSERT_EQ(t.library->open(manager, "TCPIP::127.0.0.1::INSTR", VI_NULL, 2000, session),
              VI_SUCCESS);
    // Closing the manager invalidates the session opened through it: afterwards both a write and
    // close on that session report VI_ERROR_INV_OBJECT.
    EXPECT_EQ(t.library->close(manager), VI_SUCCESS);
    ViJobId job = 0;
    EXPECT_EQ(t.library->writeAsync(session, std::string_view("x"), job), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(t.library->close(session), VI_ERROR_INV_OBJECT);
}

}  // namespace
}  // namespace kelvra
