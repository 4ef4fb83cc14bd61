#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvra {

// The VISA calls the link makes, as one interface with two libraries behind it: a system VISA
// library loaded at run time, or the built-in one. Types and numbers are those of the VISA
// standard on a 64-bit system.

using ViStatus = std::int32_t;
using ViSession = std::uint32_t;  // also an object and an event context
using ViJobId = std::uint32_t;
using ViAttr = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViEventType = std::uint32_t;

inline constexpr ViStatus asStatus(std::uint32_t bits) {
    return static_cast<ViStatus>(bits);
}

inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_EVENT_EN = asStatus(0x3FFF0002);
inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = asStatus(0x3FFF0003);
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = asStatus(0x3FFF0005);
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = asStatus(0x3FFF0006);
inline constexpr ViStatus VI_SUCCESS_QUEUE_NEMPTY = asStatus(0x3FFF0080);

inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = asStatus(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = asStatus(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = asStatus(0xBFFF000F);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = asStatus(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = asStatus(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_TMO = asStatus(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_INV_JOB_ID = asStatus(0xBFFF001C);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = asStatus(0xBFFF001D);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = asStatus(0xBFFF001E);
inline constexpr ViStatus VI_ERROR_INV_EVENT = asStatus(0xBFFF0026);
inline constexpr ViStatus VI_ERROR_INV_MECH = asStatus(0xBFFF0027);
inline constexpr ViStatus VI_ERROR_NENABLED = asStatus(0xBFFF002F);
inline constexpr ViStatus VI_ERROR_ABORT = asStatus(0xBFFF0030);
inline constexpr ViStatus VI_ERROR_INP_PROT_VIOL = asStatus(0xBFFF0037);
inline constexpr ViStatus VI_ERROR_ALLOC = asStatus(0xBFFF003C);
inline constexpr ViStatus VI_ERROR_IO = asStatus(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = asStatus(0xBFFF0067);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = asStatus(0xBFFF0072);
inline constexpr ViStatus VI_ERROR_INV_PARAMETER = asStatus(0xBFFF0078);
inline constexpr ViStatus VI_ERROR_CONN_LOST = asStatus(0xBFFF00A6);

inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
// Attributes of an I/O-completion event context.
inline constexpr ViAttr VI_ATTR_JOB_ID = 0x3FFF4006;
inline constexpr ViAttr VI_ATTR_EVENT_TYPE = 0x3FFF4010;
inline constexpr ViAttr VI_ATTR_STATUS = 0x3FFF4025;
inline constexpr ViAttr VI_ATTR_RET_COUNT = 0x3FFF4026;

inline constexpr std::uint32_t VI_TMO_INFINITE = 0xFFFFFFFF;
inline constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009;
inline constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;
inline constexpr std::uint16_t VI_QUEUE = 1;
inline constexpr std::uint32_t VI_NULL = 0;

// A description from statusDesc holds at most this many characters.
inline constexpr std::size_t kVisaDescriptionMax = 255;

// The twelve calls. Every call returns a VISA status: negative is an error. A buffer handed to
// readAsync or writeAsync must stay as it is until the job's completion event was taken or the
// job was terminated.
class VisaLibrary {
  public:
    virtual ~VisaLibrary() = default;

    virtual ViStatus openDefaultRM(ViSession& manager) = 0;
    virtual ViStatus open(ViSession manager, std::string_view resource, std::uint32_t accessMode,
                          std::uint32_t openTimeoutMs, ViSession& session) = 0;
    virtual ViStatus close(ViSession object) = 0;
    virtual ViStatus setAttribute(ViSession object, ViAttr attribute, ViAttrState value) = 0;
    virtual ViStatus getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) = 0;
    virtual ViStatus enableEvent(ViSession session, ViEventType event, std::uint16_t mechanism,
                                 std::uint32_t context) = 0;
    virtual ViStatus disableEvent(ViSession session, ViEventType event,
                                  std::uint16_t mechanism) = 0;
    virtual ViStatus waitOnEvent(ViSession session, ViEventType event, std::uint32_t timeoutMs,
                                 ViEventType& type, ViSession& context) = 0;
    virtual ViStatus terminate(ViSession object, std::uint16_t degree, ViJobId job) = 0;
    virtual ViStatus statusDesc(ViSession object, ViStatus status, std::string& description) = 0;
    virtual ViStatus readAsync(ViSession session, std::span<char> buffer, ViJobId& job) = 0;
    virtual ViStatus writeAsync(ViSession session, std::span<const char> bytes, ViJobId& job) = 0;
};

}  // namespace kelvra
