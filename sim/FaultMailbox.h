#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "SimConfig.h"

namespace kelvra::sim {

// Faults handed from whoever changes them (a test, on its own thread) to the server thread
// that serves with them. The server takes them up between messages.
class FaultMailbox {
  public:
    explicit FaultMailbox(Faults initial) : posted_(std::move(initial)) {}

    void post(const Faults& faults) {
        const std::lock_guard lock(mutex_);
        posted_ = faults;
        ++version_;
    }

    // The faults as they stand now, marked as taken up.
    Faults take() {
        const std::lock_guard lock(mutex_);
        taken_ = version_;
        return posted_;
    }

    // Copies the faults into `faults` when they changed since they were last taken up.
    bool takeIfChanged(Faults& faults) {
        const std::lock_guard lock(mutex_);
        if (taken_ == version_) {
            return false;
        }
        faults = posted_;
        taken_ = version_;
        return true;
    }

  private:
    std::mutex mutex_;
    Faults posted_;
    std::uint64_t version_ = 0;
    std::uint64_t taken_ = 0;
};

}  // namespace kelvra::sim
