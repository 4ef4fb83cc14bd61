/*
 * Turns a VISA status into fixed English text by searching a table in order. Statuses the table
 * lacks get a text with their code in hexadecimal. Every table text begins with the status name,
 * so the caller sees both the name and the meaning.
 */
#include "StatusDescription.h"

#include <array>
#include <cstdio>

namespace kelvra::visa {

namespace {

struct Description {
    ViStatus status;
    const char* text;
};

// The lookup takes the first entry that matches, so a repeated status would hide any later entry
// with the same value; the texts are static literals and are copied into each returned string.
constexpr Description kDescriptions[] = {
    {VI_SUCCESS, "VI_SUCCESS: Operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN: The event was already enabled."},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS: The event was already disabled."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The termination character was read."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT: The number of bytes asked for was read."},
    {VI_SUCCESS_QUEUE_NEMPTY, "VI_SUCCESS_QUEUE_NEMPTY: More events are queued."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: Unknown system error."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The session or object is not valid."},
    {VI_ERROR_RSRC_LOCKED, "VI_ERROR_RSRC_LOCKED: The resource is locked by another link."},
    {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND: The resource is not present in the system."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: Invalid resource reference."},
    {VI_ERROR_TMO, "VI_ERROR_TMO: Timeout expired before the operation completed."},
    {VI_ERROR_INV_JOB_ID, "VI_ERROR_INV_JOB_ID: No such job is pending."},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR: The attribute is not supported."},
    {VI_ERROR_NSUP_ATTR_STATE, "VI_ERROR_NSUP_ATTR_STATE: The attribute value is not supported."},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT: The event type is not valid."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: The mechanism is not valid."},
    {VI_ERROR_NENABLED, "VI_ERROR_NENABLED: The event is not enabled for queueing."},
    {VI_ERROR_ABORT, "VI_ERROR_ABORT: The operation was aborted."},
    {VI_ERROR_INP_PROT_VIOL, "VI_ERROR_INP_PROT_VIOL: Protocol violation in the input."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Not enough memory."},
    {VI_ERROR_IO, "VI_ERROR_IO: An unknown I/O error occurred."},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER: The operation is not supported."},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY: The resource is busy."},
    {VI_ERROR_INV_PARAMETER, "VI_ERROR_INV_PARAMETER: A parameter is not valid."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection to the instrument was lost."},
};

}  // namespace

// The search is linear over a small fixed table. A status that is not listed falls through to the
// formatted text below, and this function never fails.
std::string describeStatus(ViStatus status) {
    for (const Description& description : kDescriptions) {
        if (description.status == status) {
            return description.text;
        }
    }
    // "Unknown status 0x" takes 17 characters, then 8 hex digits and the terminating NUL, 26 in
    // all, so 48 bytes always hold it. %08X pads to eight digits, so status 1 gives "Unknown
    // status 0x00000001". A negative status goes through the unsigned cast, so -1 prints as
    // 0xFFFFFFFF.
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "Unknown status 0x%08X", static_cast<unsigned>(status));
    return text.data();
}

}  // namespace kelvra::visa
