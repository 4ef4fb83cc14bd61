/*
 * Implements VisaLibrary as a test double that appends one text line per call to `calls`, so tests
 * compare exact call sequences. waitOnEvent pops scripted outcomes, and each successful one
 * becomes an event handle; getAttribute later reads count, status and job from that recorded
 * event. Handles are only valid after waitOnEvent has returned them. Session ids count up from
 * 0x201, and read and write jobs share one id counter that starts at 41.
 */
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "link/VisaApi.h"

namespace kelvra::test {

// A VISA library that plays a script: it records every call as a line of text, and answers
// viWaitOnEvent from a queue of outcomes. Each read job copies the next of `reads` into the
// caller's buffer when it starts, as a library would while the job runs.
class ScriptedVisa final : public VisaLibrary {
  public:
    // One answer of viWaitOnEvent. An event carries a count, its job's status and the job id
    // (0: the job started last).
    struct Wait {
        // A Wait left at its defaults is a timeout, so only successful waits need their fields
        // set.
        ViStatus status = VI_ERROR_TMO;
        std::uint32_t count = 0;
        ViStatus jobStatus = VI_SUCCESS;
        // Job 0 stands for the most recent readAsync or writeAsync at the time getAttribute asks,
        // not at the time the Wait was queued.
        ViJobId job = 0;
    };

    std::vector<std::string> calls;
    std::deque<Wait> waits;  // when empty, every wait times out
    std::deque<std::string> reads;
    // openDefaultRM returns managerStatus, open returns openStatus, and both async calls return
    // asyncStatus. The out-parameters are filled even when these report failure.
    ViStatus openStatus = VI_SUCCESS;
    ViStatus managerStatus = VI_SUCCESS;
    ViStatus asyncStatus = VI_SUCCESS;
    ViAttr failingAttribute = 0;  // setAttribute of this one fails
    // Counts every waitOnEvent call, while `calls` records only the first, so a polling loop does
    // not flood the log.
    int waitCalls = 0;

    static std::string hex(std::uint64_t value) {
        char text[24];
        // Uppercase hex with a 0x prefix: 4096 becomes "0x1000" and kManager becomes "0x100".
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
        return text;
    }

    // The calls recorded so far that start with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            // rfind from position 0 only matches at the start, so this is a starts-with test.
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    ViStatus openDefaultRM(ViSession& manager) override {
        calls.push_back("openDefaultRM");
        manager = kManager;
        return managerStatus;
    }
    ViStatus open(ViSession manager, std::string_view resource, std::uint32_t accessMode,
                  std::uint32_t openTimeoutMs, ViSession& session) override {
        calls.push_back("open " + hex(manager) + " " + std::string(resource) + " " +
                        std::to_string(accessMode) + " " + std::to_string(openTimeoutMs));
        // Each open gets a new id, starting at 0x201, so tests can tell sessions apart.
        session = ++lastSession_;
        return openStatus;
    }
    ViStatus close(ViSession object) override {
        calls.push_back("close " + hex(object));
        return VI_SUCCESS;
    }
    ViStatus setAttribute(ViSession object, ViAttr attribute, ViAttrState value) override {
        calls.push_back("set " + hex(object) + " " + hex(attribute) + " " + hex(value));
        return attribute == failingAttribute ? VI_ERROR_NSUP_ATTR : VI_SUCCESS;
    }
    ViStatus getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) override {
        // Only handles 0x9000 up to 0x9000 plus the number of successful waits minus one are
        // valid; any other object, including a session, is rejected.
        if (object < kFirstEvent || object - kFirstEvent >= taken_.size()) {
            return VI_ERROR_INV_OBJECT;
        }
        const Wait& event = taken_[object - kFirstEvent];
        switch (attribute) {
            case VI_ATTR_RET_COUNT:
                value = event.count;
                return VI_SUCCESS;
            case VI_ATTR_STATUS:
                value = static_cast<std::uint32_t>(event.jobStatus);
                return VI_SUCCESS;
            case VI_ATTR_JOB_ID:
                // This lets a script leave `job` at 0 and still match whatever job the code under
                // test started last.
                value = event.job != 0 ? event.job : lastJob_;
                return VI_SUCCESS;
            default:
                return VI_ERROR_NSUP_ATTR;
        }
    }
    ViStatus enableEvent(ViSession session, ViEventType event, std::uint16_t mechanism,
                         std::uint32_t context) override {
        calls.push_back("enable " + hex(session) + " " + hex(event) + " " +
                        std::to_string(mechanism) + " " + std::to_string(context));
        return VI_SUCCESS;
    }
    ViStatus disableEvent(ViSession session, ViEventType event, std::uint16_t mechanism) override {
        calls.push_back("disable " + hex(session) + " " + hex(event) + " " +
                        std::to_string(mechanism));
        return VI_SUCCESS;
    }
    ViStatus waitOnEvent(ViSession session, ViEventType event, std::uint32_t timeoutMs,
                         ViEventType& type, ViSession& context) override {
        ++waitCalls;
        // Only the first wait's arguments are logged; later waits are counted in waitCalls alone.
        if (waitCalls == 1) {
            calls.push_back("wait " + hex(session) + " " + hex(event) + " " +
                            std::to_string(timeoutMs));
        }
        context = 0;
        if (waits.empty()) {
            return VI_ERROR_TMO;
        }
        const Wait next = waits.front();
        waits.pop_front();
        // Only success statuses create an event and set the type. Timeouts and errors return their
        // status with context left at 0.
        if (next.status == VI_SUCCESS || next.status == VI_SUCCESS_QUEUE_NEMPTY) {
            type = VI_EVENT_IO_COMPLETION;
            // The handle encodes the index into taken_: the first event is 0x9000 and the second
            // 0x9001.
            context = kFirstEvent + static_cast<ViSession>(taken_.size());
            taken_.push_back(next);
        }
        return next.status;
    }
    ViStatus terminate(ViSession object, std::uint16_t degree, ViJobId job) override {
        calls.push_back("terminate " + hex(object) + " " + std::to_string(degree) + " " +
                        std::to_string(job));
        return VI_SUCCESS;
    }
    ViStatus statusDesc(ViSession object, ViStatus status, std::string& description) override {
        calls.push_back("statusDesc " + hex(object) + " " +
                        hex(static_cast<std::uint32_t>(status)));
        description = "described " + hex(static_cast<std::uint32_t>(status));
        return VI_SUCCESS;
    }
    ViStatus readAsync(ViSession session, std::span<char> buffer, ViJobId& job) override {
        calls.push_back("readAsync " + hex(session) + " " + std::to_string(buffer.size()));
        // Ids go 41, 42 and so on, shared with writeAsync.
        job = ++lastJob_;
        if (!reads.empty()) {
            // No terminator is written, and a reply longer than the buffer is cut and its rest
            // dropped. The byte count the caller sees comes from the Wait's count, not from this
            // copy.
            reads.front().copy(buffer.data(), std::min(buffer.size(), reads.front().size()));
            reads.pop_front();
        }
        return asyncStatus;
    }
    ViStatus writeAsync(ViSession session, std::span<const char> bytes, ViJobId& job) override {
        calls.push_back("writeAsync " + hex(session) + " " +
                        std::string(bytes.data(), bytes.size()));
        job = ++lastJob_;
        return asyncStatus;
    }

    static constexpr ViSession kManager = 0x100;
    static constexpr ViSession kFirstEvent = 0x9000;

  private:
    ViSession lastSession_ = 0x200;
    ViJobId lastJob_ = 40;
    std::vector<Wait> taken_;
};

}  // namespace kelvra::test
