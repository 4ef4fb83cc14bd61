#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FakeGpibControl.h"
#include "platform/DynamicLibrary.h"

namespace kelvra::test {

// Where the fake GPIB driver variants were built, by name ("fake_gpib_full").
inline std::string fakeGpibPath(const std::string& name) {
    return std::string(FAKE_GPIB_FOLDER) + "/" + name + ".so";
}

// The test's own handle on a fake GPIB driver: the program's loader, given the same path, gets
// the same instance, so the test can script it and read what it saw. Starts it afresh.
class FakeGpibLibrary {
  public:
    explicit FakeGpibLibrary(const std::string& path) {
        EXPECT_TRUE(library_.load(path)) << library_.lastError();
        const auto controlOf = library_.function<FakeGpibControlFunction>("fakeGpibControl");
        const auto reset = library_.function<void (*)()>("fakeGpibReset");
        if (controlOf != nullptr && reset != nullptr) {
            reset();
            control_ = controlOf();
        }
    }

    FakeGpibControl& control() { return control_ != nullptr ? *control_ : unused_; }

  private:
    DynamicLibrary library_;
    FakeGpibControl* control_ = nullptr;
    FakeGpibControl unused_;
};

}  // namespace kelvra::test
