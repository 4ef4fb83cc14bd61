#pragma once

#include <deque>
#include <string>
#include <vector>

#include "link/FakeGpibControl.h"

namespace kelvra::test {

// How the fake of the open-source Linux GPIB library behaves, and what it saw. As that library
// does, it runs each asynchronous transfer apart from the caller and hands its results over to
// the first ibwait that finds it finished; other ibwait calls only report the status (this fake
// clears the error and count then, as a library may).
struct FakeLibgpibControl {
    std::vector<FakeGpibCall> calls;  // every call but ibwait
    int findResult = 0;
    int pollsBeforeFinish = 1;
    bool neverFinish = false;
    int transferError = 0;            // ERR with this code at the end of the transfers; 0 none
    std::deque<std::string> replies;  // what reads deliver, one reply after the other
};

}  // namespace kelvra::test

using FakeLibgpibControlFunction = kelvra::test::FakeLibgpibControl* (*)();
