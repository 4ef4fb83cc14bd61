// A GPIB driver library for the link's tests: the exports the program looks up, behaving as
// FakeGpibControl says and recording every call. Built in variants that lack a variable or an
// entry point or carry another identity text.

#include <algorithm>
#include <cstring>
#include <string>

#include "FakeGpibControl.h"
#include "link/GpibAbi.h"

#ifndef FAKE_GPIB_IDENTITY
// Variants built with another identity define this first; otherwise the program's own identity
// text is used.
#define FAKE_GPIB_IDENTITY KELVRA_GPIB_IDENTITY
#endif

// Default visibility keeps these symbols findable by name when the library is built with hidden
// visibility.
#define FAKE_EXPORT __attribute__((visibility("default")))

namespace {

using kelvra::test::FakeGpibCall;
using kelvra::test::FakeGpibControl;
namespace gpib = kelvra::gpib;

// One control block per loaded library instance, reached by tests through fakeGpibControl.
FakeGpibControl control;

// At most one transfer is tracked; each new start replaces the previous one whether or not it
// finished.
struct Transfer {
    bool pending = false;
    int polls = 0;
    long count = 0;
};
Transfer transfer;

}  // namespace

extern "C" {
// Status globals that real drivers also export, updated after every call.
FAKE_EXPORT int user_ibsta = 0;
FAKE_EXPORT int user_iberr = 0;
#ifndef FAKE_GPIB_WITHOUT_COUNT
FAKE_EXPORT long user_ibcntl = 0;
#endif
#ifdef FAKE_GPIB_READONLY_IDENTITY
// Read-only: declared extern first so that the const text keeps external linkage.
FAKE_EXPORT extern const char CopyrightString[];
const char CopyrightString[] = FAKE_GPIB_IDENTITY;
#else
FAKE_EXPORT char CopyrightString[] = FAKE_GPIB_IDENTITY;
#endif
}

#ifdef FAKE_GPIB_WITHOUT_COUNT
namespace {
// The count variant still needs a variable for the code below, but keeps it unexported so the
// symbol lookup fails.
long user_ibcntl = 0;
}
#endif

extern "C" {

FAKE_EXPORT FakeGpibControl* fakeGpibControl() {
    return &control;
}

// Starts a test afresh: no calls seen, nothing pending, default behaviour.
FAKE_EXPORT void fakeGpibReset() {
    control = FakeGpibControl{};
    transfer = Transfer{};
    user_ibsta = 0;
    user_iberr = 0;
    user_ibcntl = 0;
}

}  // extern "C"

namespace {

// A call made while a transfer is pending reports no CMPL. Because the async calls start their
// transfer before recording, they always return without CMPL, and the failing entry adds ERR on
// top.
int finish(const std::string& name) {
    int status = transfer.pending ? 0 : gpib::kStatusCmpl;
    if (name == control.failEntry) {
        status |= gpib::kStatusErr;
        user_iberr = control.failError;
    }
    user_ibsta = status;
    return status;
}

int record(const char* name, std::vector<long> args, std::string bytes = {}) {
    control.calls.push_back(FakeGpibCall{name, std::move(args), std::move(bytes)});
    return finish(name);
}

void start(long count) {
    transfer.pending = true;
    transfer.polls = control.pollsBeforeComplete;
    transfer.count = count;
}

}  // namespace

extern "C" {

FAKE_EXPORT int ibcmda(int ud, const void* bytes, long count) {
    // shortBy shortens only the count reported at completion, never below 0; the recorded bytes
    // are the full command.
    start(std::max(0L, count - control.shortBy));
    return record("ibcmda", {ud, count}, std::string(static_cast<const char*>(bytes), count));
}

FAKE_EXPORT int ibwrta(int ud, const void* bytes, long count) {
    start(std::max(0L, count - control.shortBy));
    return record("ibwrta", {ud, count}, std::string(static_cast<const char*>(bytes), count));
}

FAKE_EXPORT int ibrda(int ud, void* buffer, long count) {
    long got = 0;
    // A read takes up to `count` bytes from the front reply and drops that reply only once it is
    // drained, so the next read continues it. With no reply queued, it completes with 0 bytes.
    if (!control.replies.empty()) {
        std::string& reply = control.replies.front();
        got = std::min(count, static_cast<long>(reply.size()));
        std::memcpy(buffer, reply.data(), static_cast<std::size_t>(got));
        reply.erase(0, static_cast<std::size_t>(got));
        if (reply.empty()) {
            control.replies.pop_front();
        }
    }
    start(got);
    return record("ibrda", {ud, count});
}

// ibwait is counted but never recorded in `calls`. With pollsBeforeComplete at 2, the first two
// polls return 0 and the third returns CMPL and publishes the count.
FAKE_EXPORT int ibwait(int, int) {
    ++control.waitCalls;
    if (control.waitError >= 0) {
        user_iberr = control.waitError;
        user_ibsta = gpib::kStatusErr;
        return user_ibsta;
    }
    if (transfer.pending && !control.neverComplete) {
        if (transfer.polls > 0) {
            --transfer.polls;
        } else {
            transfer.pending = false;
            user_ibcntl = transfer.count;
            user_iberr = control.completeError;
            user_ibsta = gpib::kStatusCmpl | (control.completeError != 0 ? gpib::kStatusErr : 0);
            return user_ibsta;
        }
    }
    // Reached when nothing is pending, or when neverComplete keeps the transfer waiting for
    // ibstop.
    user_ibsta = transfer.pending ? 0 : gpib::kStatusCmpl;
    return user_ibsta;
}

// Aborting sets iberr, and because pending is cleared first, the recorded call then reports CMPL.
FAKE_EXPORT int ibstop(int ud) {
    if (transfer.pending) {
        transfer.pending = false;
        user_iberr = gpib::kErrorAborted;
    }
    return record("ibstop", {ud});
}

FAKE_EXPORT int ibsic(int ud) {
    // An interface clear moves nothing: the copies it leaves say so.
    user_iberr = 0;
    // Zeroing the count means a copy taken after the clear shows that nothing moved.
    user_ibcntl = 0;
    return record("ibsic", {ud});
}

// Returns findResult instead of a status, yet still sets ibsta, including ERR when failEntry names
// it.
FAKE_EXPORT int ibfindA(const char* name) {
    control.calls.push_back(FakeGpibCall{"ibfindA", {}, name});
    finish("ibfindA");
    return control.findResult;
}

FAKE_EXPORT int ibconfig(int ud, int option, int value) {
    return record("ibconfig", {ud, option, value});
}

#ifndef FAKE_GPIB_WITHOUT_IBDMA
// Left out of the variant built with FAKE_GPIB_WITHOUT_IBDMA, so that the entry point cannot be
// found.
FAKE_EXPORT int ibdma(int ud, int value) {
    return record("ibdma", {ud, value});
}
#endif

FAKE_EXPORT int ibeos(int ud, int value) {
    return record("ibeos", {ud, value});
}

FAKE_EXPORT int ibeot(int ud, int value) {
    return record("ibeot", {ud, value});
}

FAKE_EXPORT int ibonl(int ud, int value) {
    return record("ibonl", {ud, value});
}

FAKE_EXPORT int ibpad(int ud, int value) {
    return record("ibpad", {ud, value});
}

FAKE_EXPORT int ibrsc(int ud, int value) {
    return record("ibrsc", {ud, value});
}

FAKE_EXPORT int ibsad(int ud, int value) {
    return record("ibsad", {ud, value});
}

FAKE_EXPORT int ibsre(int ud, int value) {
    return record("ibsre", {ud, value});
}

FAKE_EXPORT int ibtmo(int ud, int value) {
    return record("ibtmo", {ud, value});
}

}  // extern "C"
