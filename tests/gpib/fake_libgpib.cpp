// A stand-in for the open-source Linux GPIB library (libgpib.so.0) with its board-level ABI:
// the global status variables ibsta, iberr, ibcnt and ibcntl, ibfind, and the asynchronous
// transfers that hand their results over at the ibwait that finds them finished. The adapter's
// tests load it under the library's name.

#include <algorithm>
#include <cstring>
#include <string>

#include "FakeLibgpibControl.h"
#include "link/GpibAbi.h"

// Default visibility keeps these symbols exported, so the adapter can resolve them when it loads
// this library by name.
#define FAKE_EXPORT __attribute__((visibility("default")))

extern "C" {
// The status word of the last call. Every call below rewrites it, as the real library does.
FAKE_EXPORT int ibsta = 0;
FAKE_EXPORT int iberr = 0;
FAKE_EXPORT int ibcnt = 0;
FAKE_EXPORT long ibcntl = 0;
}

namespace {

using kelvra::test::FakeGpibCall;
using kelvra::test::FakeLibgpibControl;
namespace gpib = kelvra::gpib;

// One process-wide control block. Tests reach it through fakeLibgpibControl, and it keeps its
// state across calls until fakeLibgpibReset.
FakeLibgpibControl control;

// At most one asynchronous transfer at a time. polls counts the ibwait calls still to come before
// it finishes. count is what ibcnt and ibcntl report when it hands over.
struct Transfer {
    bool inProgress = false;
    int polls = 0;
    long count = 0;
};
Transfer transfer;

int setStatus(int status) {
    // Every status carries the controller-in-charge bit.
    ibsta = status | gpib::kStatusCic;
    return ibsta;
}

int fail(int error) {
    iberr = error;
    // An error status also carries CMPL.
    return setStatus(gpib::kStatusErr | gpib::kStatusCmpl);
}

// Calls other than ibwait, ibstop and ibonl are refused while a transfer runs.
int plain(const char* name, std::vector<long> args, std::string bytes = {}) {
    // The call is recorded before any refusal, so even refused calls appear in calls.
    control.calls.push_back(FakeGpibCall{name, std::move(args), std::move(bytes)});
    if (transfer.inProgress) {
        return fail(gpib::kErrorInProgress);
    }
    return setStatus(gpib::kStatusCmpl);
}

int start(const char* name, std::vector<long> args, std::string bytes, long count) {
    // A call refused because a transfer is running returns its error and leaves that transfer
    // untouched.
    const int status = plain(name, std::move(args), std::move(bytes));
    if ((status & gpib::kStatusErr) != 0) {
        return status;
    }
    // Take the default of one poll: the first ibwait sees 1 and drops it to 0, and the second sees
    // 0 and hands the results over.
    transfer = Transfer{true, control.pollsBeforeFinish, count};
    // No CMPL bit while the transfer runs.
    return setStatus(0);
}

}  // namespace

extern "C" {

FAKE_EXPORT FakeLibgpibControl* fakeLibgpibControl() {
    return &control;
}

FAKE_EXPORT void fakeLibgpibReset() {
    control = FakeLibgpibControl{};
    transfer = Transfer{};
    ibsta = iberr = ibcnt = 0;
    ibcntl = 0;
}

FAKE_EXPORT int ibfind(const char* name) {
    control.calls.push_back(FakeGpibCall{"ibfind", {}, name});
    setStatus(gpib::kStatusCmpl);
    // findResult is returned as the descriptor, 0 unless a test sets it.
    return control.findResult;
}

FAKE_EXPORT int ibcmda(int ud, const void* bytes, long count) {
    return start("ibcmda", {ud, count}, std::string(static_cast<const char*>(bytes), count), count);
}

FAKE_EXPORT int ibwrta(int ud, const void* bytes, long count) {
    return start("ibwrta", {ud, count}, std::string(static_cast<const char*>(bytes), count), count);
}

FAKE_EXPORT int ibrda(int ud, void* buffer, long count) {
    long got = 0;
    // Data is taken only when no transfer runs: at most count bytes from the front reply, with the
    // rest kept for the next read. A 10-byte reply read with count 4 gives 4 bytes now and 6 next
    // time.
    if (!transfer.inProgress && !control.replies.empty()) {
        std::string& reply = control.replies.front();
        got = std::min(count, static_cast<long>(reply.size()));
        std::memcpy(buffer, reply.data(), static_cast<std::size_t>(got));
        reply.erase(0, static_cast<std::size_t>(got));
        if (reply.empty()) {
            control.replies.pop_front();
        }
    }
    // got becomes the count reported at hand-over, 0 when no reply was waiting.
    return start("ibrda", {ud, count}, {}, got);
}

FAKE_EXPORT int ibwait(int, int) {
    // With neverFinish set, the check stops before polls is decremented, so the transfer stays
    // running through every ibwait.
    if (transfer.inProgress && !control.neverFinish && transfer.polls-- <= 0) {
        // The transfer finished: its results are handed over now.
        transfer.inProgress = false;
        ibcnt = static_cast<int>(transfer.count);
        ibcntl = transfer.count;
        // transferError is applied only at hand-over, adding the ERR bit to CMPL.
        iberr = control.transferError;
        return setStatus(gpib::kStatusCmpl | (control.transferError != 0 ? gpib::kStatusErr : 0));
    }
    // A poll that does not hand over clears the error and counts, as described for
    // FakeLibgpibControl.
    iberr = 0;
    ibcnt = 0;
    ibcntl = 0;
    return setStatus(transfer.inProgress ? 0 : gpib::kStatusCmpl);
}

FAKE_EXPORT int ibstop(int ud) {
    control.calls.push_back(FakeGpibCall{"ibstop", {ud}, {}});
    // Stopping a running transfer discards its results and reports the aborted error.
    if (transfer.inProgress) {
        transfer.inProgress = false;
        return fail(gpib::kErrorAborted);
    }
    return setStatus(gpib::kStatusCmpl);
}

FAKE_EXPORT int ibonl(int ud, int value) {
    control.calls.push_back(FakeGpibCall{"ibonl", {ud, value}, {}});
    // Whatever the value, going on or off line drops any transfer without a status error.
    transfer = Transfer{};
    return setStatus(gpib::kStatusCmpl);
}

FAKE_EXPORT int ibconfig(int ud, int option, int value) {
    return plain("ibconfig", {ud, option, value});
}

FAKE_EXPORT int ibdma(int ud, int value) {
    return plain("ibdma", {ud, value});
}

FAKE_EXPORT int ibeos(int ud, int value) {
    return plain("ibeos", {ud, value});
}

FAKE_EXPORT int ibeot(int ud, int value) {
    return plain("ibeot", {ud, value});
}

FAKE_EXPORT int ibpad(int ud, int value) {
    return plain("ibpad", {ud, value});
}

FAKE_EXPORT int ibrsc(int ud, int value) {
    return plain("ibrsc", {ud, value});
}

FAKE_EXPORT int ibsad(int ud, int value) {
    return plain("ibsad", {ud, value});
}

FAKE_EXPORT int ibsic(int ud) {
    return plain("ibsic", {ud});
}

FAKE_EXPORT int ibsre(int ud, int value) {
    return plain("ibsre", {ud, value});
}

FAKE_EXPORT int ibtmo(int ud, int value) {
    return plain("ibtmo", {ud, value});
}

}  // extern "C"
