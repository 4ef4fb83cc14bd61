/*
 * Runs an instrument link over a VISA library. A resource manager is opened once per link, and
 * then an instrument session for the link's interface kind. Each session is configured with fixed
 * attributes and queues I/O-completion events. Writes and reads are started as asynchronous jobs,
 * and waitVisaIo drains their events inside the link's abortable wait. All state lives in the
 * InstrumentLink: open flags, handles, the connected kind, and the count and status of the last
 * wait. The call order is ensureVisaManager, then openVisaSession, then writes and reads;
 * closeVisa closes the session before the manager.
 */
#include "link/VisaTransport.h"

#include <array>
#include <cstdio>
#include <limits>

#include "link/LinkWait.h"
#include "link/SocketTransport.h"
#include "link/VisaProvider.h"

namespace kelvra {

namespace {

// One attribute and the value openVisaSession gives it.
struct AttributeSetting {
    ViAttr attribute;
    ViAttrState value;
};

// Set at every open, in this order: the library never times out (the link's wait does), and
// neither reads nor writes end at a line feed inside the data.
constexpr AttributeSetting kSessionAttributes[] = {
    {VI_ATTR_TMO_VALUE, VI_TMO_INFINITE},
    {VI_ATTR_TERMCHAR, '\n'},
    {VI_ATTR_TERMCHAR_EN, 0},
    {VI_ATTR_SEND_END_EN, 0},
};

// What the events of one job told so far.
struct JobProgress {
    // Stays VI_SUCCESS until an event reports a negative job status; then it holds that status.
    ViStatus status = VI_SUCCESS;
};

// Takes one event context apart: adds its count and notes a failed job. An event of another
// job (one terminated earlier, whose completion came after its wait had ended) is only closed.
// Returns false for such a foreign event.
bool takeEvent(InstrumentLink& link, VisaLibrary& visa, ViSession context, ViJobId job,
               JobProgress& progress) {
    ViAttrState value = 0;
    // When the job id cannot be read, the event is counted as this job's.
    if (visa.getAttribute(context, VI_ATTR_JOB_ID, value) >= 0 &&
        static_cast<ViJobId>(value) != job) {
        visa.close(context);
        return false;
    }
    value = 0;
    // Counts of all events taken during one wait add up in `visaCount`.
    if (visa.getAttribute(context, VI_ATTR_RET_COUNT, value) >= 0) {
        link.visaCount += static_cast<std::uint32_t>(value);
    }
    value = 0;
    if (visa.getAttribute(context, VI_ATTR_STATUS, value) >= 0) {
        // The job itself can fail (a broken connection): that is no completion.
        const auto jobStatus = static_cast<ViStatus>(static_cast<std::uint32_t>(value));
        if (jobStatus < 0) {
            progress.status = jobStatus;
        }
    }
    // Each taken context is closed exactly once, on either path.
    visa.close(context);
    return true;
}

}  // namespace

void attachVisa(InstrumentLink& link, VisaLibrary* library) {
    link.visaLibrary = library;
}

VisaLibrary& linkVisa(InstrumentLink& link) {
    // With nothing attached, the process-wide library from systemVisaLibrary is used.
    return link.visaLibrary != nullptr ? *link.visaLibrary : systemVisaLibrary();
}

std::string visaResourceText(const InstrumentLink& link) {
    // Zero-filled so that the text always ends in a NUL. snprintf cuts anything past 63
    // characters.
    std::array<char, kVisaResourceTextSize> text{};
    if (link.interfaceKind == KindUsb) {
        // %.4X pads to at least four hex digits: vendor 0x12 gives "0x0012".
        std::snprintf(text.data(), text.size(), "USB0::0x%.4X::0x%.4X::%s::INSTR",
                      static_cast<unsigned>(link.usbVendorId),
                      static_cast<unsigned>(link.usbProductId), link.usbSerial.c_str());
    } else {
        std::snprintf(text.data(), text.size(), "TCPIP::%s::INSTR", link.ipAddress.c_str());
    }
    return text.data();
}

ViStatus ensureVisaManager(InstrumentLink& link) {
    // An open manager is reused with no library call.
    if (link.visaManagerOpen == 1) {
        return VI_SUCCESS;
    }
    stopWinsock(link);
    ViSession manager = 0;
    const ViStatus status = linkVisa(link).openDefaultRM(manager);
    if (status >= 0) {
        link.visaManager = manager;
        link.visaManagerOpen = 1;
    }
    return status;
}

LinkStatus openVisaSession(InstrumentLink& link) {
    VisaLibrary& visa = linkVisa(link);
    ViStatus status = ensureVisaManager(link);
    // A new session is opened only when the manager is usable and the kind changed or no session
    // is open. A kept session is still reconfigured below.
    if (status >= 0 && (link.connectedKind != link.interfaceKind || link.visaSessionOpen != 1)) {
        // A session for another kind was closed by closeLink; this opens the new resource.
        closeVisaSession(link);
        ViSession session = 0;
        // Only the open gets a time limit; later waits rely on the infinite library time-out set
        // below.
        status = visa.open(link.visaManager, visaResourceText(link), VI_NULL, kVisaOpenTimeoutMs,
                           session);
        if (status >= 0) {
            link.visaSession = session;
            link.visaSessionOpen = 1;
            link.connectedKind = link.interfaceKind;
        } else {
            std::string description;
            // The library's text for the failure is kept, cut to kStatusTextMax.
            visa.statusDesc(link.visaManager, status, description);
            link.statusText = description.substr(0, kStatusTextMax);
        }
    }
    // The loop stops at the first failing attribute; a failed open skips them all.
    for (const AttributeSetting& setting : kSessionAttributes) {
        if (status < 0) {
            break;
        }
        status = visa.setAttribute(link.visaSession, setting.attribute, setting.value);
    }
    if (status >= 0) {
        // Completion events are queued so that waitOnEvent can return them.
        status = visa.enableEvent(link.visaSession, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);
    }
    if (status >= 0) {
        return LinkDone;
    }
    // After any failure, clearing connectedKind makes the next open start a new session.
    closeVisaSession(link);
    link.connectedKind = KindNone;
    return LinkFailed;
}

void closeVisaSession(InstrumentLink& link) {
    if (link.visaSessionOpen == 1) {
        linkVisa(link).close(link.visaSession);
        // Zeroing the handle and flag makes a second close do nothing.
        link.visaSession = 0;
        link.visaSessionOpen = 0;
    }
}

void closeVisa(InstrumentLink& link) {
    closeVisaSession(link);
    if (link.visaManagerOpen == 1) {
        linkVisa(link).close(link.visaManager);
        link.visaManager = 0;
        link.visaManagerOpen = 0;
    }
}

ViStatus waitVisaIo(InstrumentLink& link, ViJobId job) {
    VisaLibrary& visa = linkVisa(link);
    // Results of the previous wait are cleared before this one starts.
    link.visaCount = 0;
    link.visaStatus = 0;
    link.visaError = 0;
    JobProgress progress;
    ViStatus ended = VI_SUCCESS;
    // runLinkWait calls this step repeatedly; each call blocks at most kVisaWaitSliceMs in the
    // library.
    const WaitOutcome outcome = runLinkWait(link, [&] {
        ViEventType type = 0;
        ViSession context = 0;
        const ViStatus status = visa.waitOnEvent(link.visaSession, VI_ALL_ENABLED_EVENTS,
                                                 kVisaWaitSliceMs, type, context);
        // An empty slice is no failure; the wait goes on.
        if (status == VI_ERROR_TMO) {
            return PollStep::Pending;
        }
        if (status == VI_SUCCESS || status == VI_SUCCESS_QUEUE_NEMPTY) {
            // Completion needs this job's event returned with plain VI_SUCCESS.
            // VI_SUCCESS_QUEUE_NEMPTY means more events are queued, so they are drained first, and
            // foreign events keep the wait going.
            if (takeEvent(link, visa, context, job, progress) && status == VI_SUCCESS) {
                ended = progress.status;
                return PollStep::Complete;
            }
            return PollStep::Pending;
        }
        // Any other status ends the wait as failed, closing a context if one was handed back.
        if (context != 0) {
            visa.close(context);
        }
        ended = status;
        return PollStep::Failed;
    });
    if (outcome == WaitAborted || outcome == WaitTimedOut) {
        // The terminated job's completion may still arrive later; takeEvent then discards it as
        // foreign.
        visa.terminate(link.visaSession, VI_NULL, job);
        link.visaStatus = kVisaWaitEnded;
        // `visaError` holds the WaitOutcome value itself.
        link.visaError = outcome;
        return kVisaWaitEndedStatus;
    }
    return ended;
}

LinkStatus visaWrite(InstrumentLink& link, std::span<const char> bytes) {
    if (bytes.empty()) {
        return LinkDone;
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        // Example: a span of 2147483648 bytes fails without any library call.
        return LinkFailed;  // the length of a write is a signed 32-bit count
    }
    VisaLibrary& visa = linkVisa(link);
    // The event is enabled around every job and disabled afterwards, even when the write failed;
    // their statuses are ignored.
    visa.enableEvent(link.visaSession, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);
    ViJobId job = 0;
    ViStatus status = visa.writeAsync(link.visaSession, bytes, job);
    if (status >= 0) {
        status = waitVisaIo(link, job);
    }
    visa.disableEvent(link.visaSession, VI_EVENT_IO_COMPLETION, VI_QUEUE);
    // Non-negative statuses, warnings included, count as done.
    return status < 0 ? LinkFailed : LinkDone;
}

LinkStatus visaWriteWithEnd(InstrumentLink& link, std::span<const char> bytes) {
    VisaLibrary& visa = linkVisa(link);
    visa.setAttribute(link.visaSession, VI_ATTR_SEND_END_EN, 1);
    const LinkStatus status = visaWrite(link, bytes);
    visa.setAttribute(link.visaSession, VI_ATTR_SEND_END_EN, 0);
    return status;
}

LinkStatus visaRead(InstrumentLink& link, std::span<char> buffer, std::uint32_t& count) {
    link.visaCount = 0;
    count = 0;
    if (buffer.empty()) {
        return LinkDone;
    }
    // One byte is kept for the NUL: a 100-byte buffer reads at most 99 bytes.
    const std::size_t maximum =
        std::min<std::size_t>(buffer.size() - 1, std::numeric_limits<std::uint32_t>::max());
    VisaLibrary& visa = linkVisa(link);
    visa.enableEvent(link.visaSession, VI_EVENT_IO_COMPLETION, VI_QUEUE, VI_NULL);
    ViJobId job = 0;
    ViStatus status = visa.readAsync(link.visaSession, buffer.first(maximum), job);
    if (status >= 0) {
        status = waitVisaIo(link, job);
    }
    visa.disableEvent(link.visaSession, VI_EVENT_IO_COMPLETION, VI_QUEUE);
    const LinkStatus result = status < 0 ? LinkFailed : LinkDone;
    // A failed read reports no bytes, whatever the events counted.
    if (result != LinkDone) {
        link.visaCount = 0;
    }
    // A library that reports more than was asked for is not believed past the buffer.
    link.visaCount = static_cast<std::uint32_t>(std::min<std::size_t>(link.visaCount, maximum));
    // The index is at most `maximum`, which is below buffer.size(), so the NUL always fits.
    buffer[link.visaCount] = '\0';
    count = link.visaCount;
    return result;
}

}  // namespace kelvra
