#pragma once

#include <string>
#include <string_view>

#include "link/VisaApi.h"

namespace kelvra::test {

// What the completion event of a job told.
struct JobResult {
    ViStatus waitStatus = VI_ERROR_TMO;
    ViStatus status = VI_ERROR_TMO;
    std::uint32_t count = 0;
    ViJobId job = 0;
};

// Takes the next completion event of the session, waiting up to timeoutMs.
inline JobResult nextCompletion(VisaLibrary& visa, ViSession session,
                                std::uint32_t timeoutMs = 10000) {
    JobResult result;
    ViEventType type = 0;
    ViSession context = 0;
    result.waitStatus = visa.waitOnEvent(session, VI_ALL_ENABLED_EVENTS, timeoutMs, type, context);
    if (result.waitStatus < 0) {
        return result;
    }
    ViAttrState value = 0;
    visa.getAttribute(context, VI_ATTR_STATUS, value);
    result.status = static_cast<ViStatus>(static_cast<std::uint32_t>(value));
    visa.getAttribute(context, VI_ATTR_RET_COUNT, value);
    result.count = static_cast<std::uint32_t>(value);
    visa.getAttribute(context, VI_ATTR_JOB_ID, value);
    result.job = static_cast<ViJobId>(value);
    visa.close(context);
    return result;
}

// Writes the text as one job and waits for it; the event must be enabled.
inline JobResult writeText(VisaLibrary& visa, ViSession session, std::string_view text) {
    ViJobId job = 0;
    if (const ViStatus status = visa.writeAsync(session, text, job); status < 0) {
        return JobResult{status, status, 0, 0};
    }
    return nextCompletion(visa, session);
}

// Reads up to `maximum` bytes as one job and waits for it; the event must be enabled.
inline JobResult readText(VisaLibrary& visa, ViSession session, std::size_t maximum,
                          std::string& text) {
    text.assign(maximum, '\0');
    ViJobId job = 0;
    if (const ViStatus status = visa.readAsync(session, text, job); status < 0) {
        return JobResult{status, status, 0, 0};
    }
    JobResult result = nextCompletion(visa, session);
    text.resize(result.count);
    return result;
}

}  // namespace kelvra::test
