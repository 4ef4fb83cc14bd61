#include "platform/MessagePump.h"

#include <chrono>
#include <thread>

namespace kelvra {

void QuietMessagePump::pauseWithFrameEvents(std::uint16_t ms) {
    // Nothing to dispatch, so the pause may sleep instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kelvra
