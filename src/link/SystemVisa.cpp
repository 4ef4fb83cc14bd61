/*
 * Loads a VISA shared library by name, binds each of the twelve calls to a function pointer, and
 * forwards every VisaLibrary method to its pointer. The forwarding methods turn C++ types
 * (references, spans, string views, strings) into the pointer-and-count forms the C calls take.
 * They call through the pointers without checking them, so load must have returned true before any
 * other method is used.
 */
#include "link/SystemVisa.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kelvra {

namespace {

// Binds one call by name; notes the first one missing.
template <typename Function>
void bind(const DynamicLibrary& library, std::string_view name, Function& function,
          std::string& missing) {
    // All twelve names are tried even after a miss, but only the first missing name is recorded,
    // so the error names the earliest call in load's order.
    function = library.function<Function>(name);
    if (function == nullptr && missing.empty()) {
        missing = std::string(name);
    }
}

// Clamps a span size to a 32-bit count. For example, a size of 4294967306 becomes 4294967295, so
// an oversized buffer is offered as its first 4294967295 bytes instead of a wrapped count of 10.
std::uint32_t countOf(std::size_t size) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

bool SystemVisa::load(std::string_view name, std::string& error) {
    // On a load failure, `error` carries the library's own message and no pointer is bound.
    if (!library_.load(name)) {
        error = library_.lastError();
        return false;
    }
    std::string missing;
    bind(library_, "viOpenDefaultRM", openDefaultRM_, missing);
    bind(library_, "viOpen", open_, missing);
    bind(library_, "viClose", close_, missing);
    bind(library_, "viSetAttribute", setAttribute_, missing);
    bind(library_, "viGetAttribute", getAttribute_, missing);
    bind(library_, "viEnableEvent", enableEvent_, missing);
    bind(library_, "viDisableEvent", disableEvent_, missing);
    bind(library_, "viWaitOnEvent", waitOnEvent_, missing);
    bind(library_, "viTerminate", terminate_, missing);
    bind(library_, "viStatusDesc", statusDesc_, missing);
    bind(library_, "viReadAsync", readAsync_, missing);
    bind(library_, "viWriteAsync", writeAsync_, missing);
    // On a miss the library is unloaded, so isLoaded then reports false; the error reads, for
    // example, "libvisa.so has no viOpen".
    if (!missing.empty()) {
        error = std::string(name) + " has no " + missing;
        library_.unload();
        return false;
    }
    return true;
}

ViStatus SystemVisa::openDefaultRM(ViSession& manager) {
    return openDefaultRM_(&manager);
}

ViStatus SystemVisa::open(ViSession manager, std::string_view resource, std::uint32_t accessMode,
                          std::uint32_t openTimeoutMs, ViSession& session) {
    // The view need not end in a NUL, and the C call takes a C string, so it is copied into a
    // std::string first.
    const std::string text(resource);
    return open_(manager, text.c_str(), accessMode, openTimeoutMs, &session);
}

ViStatus SystemVisa::close(ViSession object) {
    return close_(object);
}

ViStatus SystemVisa::setAttribute(ViSession object, ViAttr attribute, ViAttrState value) {
    return setAttribute_(object, attribute, value);
}

ViStatus SystemVisa::getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) {
    // Room for the widest attribute; the ones read here are 32 bits, in the low half.
    std::array<std::uint32_t, 2> room{};
    const ViStatus status = getAttribute_(object, attribute, room.data());
    // `room` starts zeroed, so the part of `value` the call does not write reads as 0.
    value = room[0];
    return status;
}

ViStatus SystemVisa::enableEvent(ViSession session, ViEventType event, std::uint16_t mechanism,
                                 std::uint32_t context) {
    return enableEvent_(session, event, mechanism, context);
}

ViStatus SystemVisa::disableEvent(ViSession session, ViEventType event, std::uint16_t mechanism) {
    return disableEvent_(session, event, mechanism);
}

ViStatus SystemVisa::waitOnEvent(ViSession session, ViEventType event, std::uint32_t timeoutMs,
                                 ViEventType& type, ViSession& context) {
    return waitOnEvent_(session, event, timeoutMs, &type, &context);
}

ViStatus SystemVisa::terminate(ViSession object, std::uint16_t degree, ViJobId job) {
    return terminate_(object, degree, job);
}

ViStatus SystemVisa::statusDesc(ViSession object, ViStatus status, std::string& description) {
    // One byte beyond the longest description leaves room for a terminator.
    std::array<char, kVisaDescriptionMax + 1> text{};
    const ViStatus result = statusDesc_(object, status, text.data());
    // The last byte is forced to NUL so that `text.data()` is a C string even if the library
    // filled every byte.
    text.back() = '\0';
    description = text.data();
    return result;
}

ViStatus SystemVisa::readAsync(ViSession session, std::span<char> buffer, ViJobId& job) {
    // The count is clamped by countOf, so a buffer over 4294967295 bytes is read only up to that
    // many.
    return readAsync_(session, reinterpret_cast<unsigned char*>(buffer.data()),
                      countOf(buffer.size()), &job);
}

ViStatus SystemVisa::writeAsync(ViSession session, std::span<const char> bytes, ViJobId& job) {
    return writeAsync_(session, reinterpret_cast<const unsigned char*>(bytes.data()),
                       countOf(bytes.size()), &job);
}

}  // namespace kelvra
