#pragma once

#include <deque>
#include <string>
#include <vector>

namespace kelvra::test {

// One call a fake GPIB driver received: the entry point, its number arguments, and the bytes of
// a command or write.
struct FakeGpibCall {
    std::string name;
    std::vector<long> args;
    std::string bytes;

    bool operator==(const FakeGpibCall&) const = default;
};

// How the fake GPIB driver behaves, and what it saw. Every transfer is asynchronous: it
// completes at the ibwait poll after `pollsBeforeComplete` polls without CMPL.
struct FakeGpibControl {
    std::vector<FakeGpibCall> calls;  // every call but ibwait
    int waitCalls = 0;

    int findResult = 0;     // what ibfindA returns
    std::string failEntry;  // calls of this entry report ERR with `failError`
    int failError = 4;

    int pollsBeforeComplete = 0;
    bool neverComplete = false;  // transfers stay pending until ibstop
    int waitError = -1;          // when 0 or more, ibwait fails with ERR and this code
    long shortBy = 0;            // writes complete this many bytes short
    int completeError = 0;       // iberr at completion; ERR with it when not 0

    // What reads deliver: each reply in turn, a read taking at most its count and the reply
    // ending (END) when its last byte went.
    std::deque<std::string> replies;

    std::vector<FakeGpibCall> callsNamed(const std::string& name) const {
        std::vector<FakeGpibCall> named;
        for (const FakeGpibCall& call : calls) {
            if (call.name == name) {
                named.push_back(call);
            }
        }
        return named;
    }
};

}  // namespace kelvra::test

// The fake driver's one control block (exported by the fake, looked up by the tests).
using FakeGpibControlFunction = kelvra::test::FakeGpibControl* (*)();
