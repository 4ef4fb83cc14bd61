// A stand-in for a VISA library installed on the system: the twelve calls with C names, as the
// program loads them by name. Each call appends a line to a log the test reads through
// fakeVisaLog; an asynchronous job completes at once, and its completion event carries the
// job's byte count. Built once with every call and once without viTerminate.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using ViStatus = std::int32_t;
using ViSession = std::uint32_t;

constexpr ViStatus kSuccess = 0;
// Returned by viOpen for a resource containing "MISSING", and by viGetAttribute for any object
// other than kEvent or any attribute it does not know.
constexpr ViStatus kNotFound = static_cast<ViStatus>(0xBFFF0011u);
// Returned by viWaitOnEvent whenever no completion is pending. The wait never blocks, whatever
// time-out it is given.
constexpr ViStatus kTimeout = static_cast<ViStatus>(0xBFFF0015u);
// This and the next two are the only attributes viGetAttribute answers, and only on kEvent;
// kStatus reads as 0.
constexpr std::uint32_t kRetCount = 0x3FFF4026;
constexpr std::uint32_t kJobId = 0x3FFF4006;
constexpr std::uint32_t kStatus = 0x3FFF4025;
// Handed out as the context of each completion and the only object whose attributes can be read.
constexpr ViSession kEvent = 0x500;

// Collects every call's line for the whole process and is never cleared here. The pointer
// fakeVisaLog returns stays usable only until the next call appends to it.
std::string log;
// Incremented before each job is handed out, so the first asynchronous job gets id 1, the next 2,
// and so on.
std::uint32_t lastJob = 0;
// The byte count of the latest asynchronous job; viGetAttribute returns it for kRetCount on the
// event.
std::uint32_t lastCount = 0;
// A single flag, not a queue: two jobs started before one wait give one completion, carrying the
// second job's id and count.
bool eventPending = false;

void note(const char* format, unsigned long long a = 0, unsigned long long b = 0,
          unsigned long long c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    log += line;
    log += "\n";
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* fakeVisaLog() {
    return log.c_str();
}

__attribute__((visibility("default"))) ViStatus viOpenDefaultRM(ViSession* manager) {
    note("viOpenDefaultRM");
    *manager = 0x100;
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viOpen(ViSession manager, const char* resource,
                                                       std::uint32_t mode, std::uint32_t timeout,
                                                       ViSession* session) {
    // Appended directly rather than through note, so a resource of any length is kept whole and a
    // '%' in it is not read as a format.
    log += "viOpen " + std::string(resource) + "\n";
    note("  manager 0x%llX mode %llu timeout %llu", manager, mode, timeout);
    *session = 0x200;
    return std::strstr(resource, "MISSING") != nullptr ? kNotFound : kSuccess;
}

__attribute__((visibility("default"))) ViStatus viClose(ViSession object) {
    // Logs the handle in hex, for example "viClose 0x200" for the session viOpen returns.
    note("viClose 0x%llX", object);
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viSetAttribute(ViSession object,
                                                               std::uint32_t attribute,
                                                               std::uint64_t value) {
    note("viSetAttribute 0x%llX 0x%llX 0x%llX", object, attribute, value);
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viGetAttribute(ViSession object,
                                                               std::uint32_t attribute,
                                                               void* value) {
    if (object != kEvent) {
        return kNotFound;
    }
    // Event attributes are 32 bits wide.
    std::uint32_t result = 0;
    if (attribute == kRetCount) {
        result = lastCount;
    } else if (attribute == kJobId) {
        result = lastJob;
    } else if (attribute != kStatus) {
        return kNotFound;
    }
    // Copies exactly four bytes, so the caller's storage must hold at least that many. For
    // kStatus, result stays 0.
    std::memcpy(value, &result, sizeof result);
    return kSuccess;
}

// Accepts everything and logs nothing, as does viDisableEvent, so neither appears in the log.
__attribute__((visibility("default"))) ViStatus viEnableEvent(ViSession, std::uint32_t,
                                                              std::uint16_t, std::uint32_t) {
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viDisableEvent(ViSession, std::uint32_t,
                                                               std::uint16_t) {
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viWaitOnEvent(ViSession, std::uint32_t,
                                                              std::uint32_t, std::uint32_t* type,
                                                              ViSession* context) {
    if (!eventPending) {
        return kTimeout;
    }
    // Consumes the completion, so a second wait with no new job returns kTimeout.
    eventPending = false;
    *type = 0x3FFF2009;
    *context = kEvent;
    return kSuccess;
}

#ifndef FAKE_VISA_WITHOUT_TERMINATE
__attribute__((visibility("default"))) ViStatus viTerminate(ViSession, std::uint16_t,
                                                            std::uint32_t job) {
    // Logs only; eventPending is left as it is, so the job still completes on the next wait.
    note("viTerminate %llu", job);
    return kSuccess;
}
#endif

__attribute__((visibility("default"))) ViStatus viStatusDesc(ViSession, ViStatus status,
                                                             char* description) {
    // Fills the standard's whole room for a description: 255 characters and the NUL.
    const int start =
        std::snprintf(description, 256, "status 0x%08X ", static_cast<unsigned>(status));
    // Pads with '0' characters up to index 254. The prefix "status 0x", eight hex digits and a
    // space is 18 characters, so 237 of them follow. The caller's buffer must hold 256 bytes.
    std::memset(description + start, '0', static_cast<std::size_t>(255 - start));
    description[255] = '\0';
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viReadAsync(ViSession, unsigned char* buffer,
                                                            std::uint32_t count,
                                                            std::uint32_t* job) {
    note("viReadAsync %llu", count);
    static const char kReply[] = "REPLY\n";
    // sizeof kReply - 1 is 6, leaving out the NUL. A 64-byte request copies all of "REPLY\n"; a
    // 3-byte request copies "REP".
    lastCount = count < sizeof kReply - 1 ? count : sizeof kReply - 1;
    std::memcpy(buffer, kReply, lastCount);
    *job = ++lastJob;
    eventPending = true;
    return kSuccess;
}

__attribute__((visibility("default"))) ViStatus viWriteAsync(ViSession, const unsigned char* bytes,
                                                             std::uint32_t count,
                                                             std::uint32_t* job) {
    // Logs the bytes raw with their given length, so embedded NULs or line feeds go into the log
    // as they are.
    log += "viWriteAsync " + std::string(reinterpret_cast<const char*>(bytes), count) + "\n";
    // The whole request is reported as transferred; a write is never short.
    lastCount = count;
    *job = ++lastJob;
    eventPending = true;
    return kSuccess;
}

}  // extern "C"
