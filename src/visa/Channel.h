#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/VisaApi.h"

namespace kelvra::visa {

// How a read ends besides END and the count.
struct ReadSettings {
    std::uint32_t timeoutMs = VI_TMO_INFINITE;
    bool termCharEnabled = false;
    char termChar = '\n';
};

// One open instrument connection of the built-in library. write and read run on the library's
// worker thread, one at a time; abort and forceStop come from another thread while one runs.
class Channel {
  public:
    virtual ~Channel() = default;

    // Writes all bytes, asserting END with the last one when `end` is set.
    virtual ViStatus write(std::span<const char> bytes, bool end, std::uint32_t timeoutMs,
                           std::size_t& written) = 0;
    // Reads until END, the count, or the termination character when enabled. VI_SUCCESS at END,
    // VI_SUCCESS_MAX_CNT at the count, VI_SUCCESS_TERM_CHAR at the character.
    virtual ViStatus read(std::span<char> into, const ReadSettings& settings, std::size_t& got) = 0;
    // Asks the transfer under way to end soon with VI_ERROR_ABORT; the channel stays usable.
    virtual void abort() = 0;
    // Makes the transfer under way end at once, even with the instrument silent; the channel
    // may be unusable afterwards.
    virtual void forceStop() = 0;
    // Called before the next transfer: an abort asked for earlier is over.
    virtual void clearAbort() = 0;
};

}  // namespace kelvra::visa
