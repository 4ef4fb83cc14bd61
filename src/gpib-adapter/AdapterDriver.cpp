// The GPIB driver library for real hardware: the exports the program looks up, each call
// forwarded to the open-source Linux GPIB library (libgpib.so.0) when it is installed, and that
// library's status variables copied into the exported ones after every call.
//
// That library hands the results of a finished asynchronous transfer over to the first ibwait
// that finds it finished; the program polls with mask 0 and reads the count and error after
// further calls, so the adapter keeps those results and reports them until the next transfer.

#include <cerrno>

#include "LinuxGpib.h"
#include "link/GpibAbi.h"

#define KELVRA_GPIB_EXPORT __attribute__((visibility("default")))

extern "C" {
KELVRA_GPIB_EXPORT int user_ibsta = 0;
KELVRA_GPIB_EXPORT int user_iberr = 0;
KELVRA_GPIB_EXPORT long user_ibcntl = 0;
KELVRA_GPIB_EXPORT char CopyrightString[] = KELVRA_GPIB_IDENTITY;
}

namespace {

namespace abi = kelvra::gpib;
using kelvra::gpibadapter::LinuxGpib;

LinuxGpib& library() {
    static LinuxGpib instance;
    return instance;
}

// The last asynchronous transfer, and once it finished, its results.
struct Transfer {
    bool pending = false;
    bool finished = false;
    bool failed = false;
    int error = 0;
    long count = 0;
};
Transfer transfer;

int publish(int status) {
    user_ibsta = status;
    user_iberr = library().error();
    user_ibcntl = library().count();
    return status;
}

// Without the library no call can be made: ERR, the driver error, the system's error code.
int missing() {
    user_ibsta = abi::kStatusErr;
    user_iberr = abi::kErrorDriver;
    user_ibcntl = ENOENT;
    return user_ibsta;
}

template <typename Function, typename... Args>
int forward(Function LinuxGpib::*function, Args... args) {
    if (!library().load()) {
        return missing();
    }
    return publish((library().*function)(args...));
}

void finishTransfer(int status) {
    transfer = Transfer{false, true, (status & abi::kStatusErr) != 0, library().error(),
                        library().count()};
}

// A transfer that could not start is finished at once, with the reason it gave.
int startTransfer(int status) {
    if ((status & abi::kStatusErr) != 0) {
        finishTransfer(status);
    } else {
        transfer = Transfer{true};
    }
    return status;
}

}  // namespace

extern "C" {

KELVRA_GPIB_EXPORT int ibcmda(int ud, const void* bytes, long count) {
    return startTransfer(forward(&LinuxGpib::ibcmda, ud, bytes, count));
}

KELVRA_GPIB_EXPORT int ibwrta(int ud, const void* bytes, long count) {
    return startTransfer(forward(&LinuxGpib::ibwrta, ud, bytes, count));
}

KELVRA_GPIB_EXPORT int ibrda(int ud, void* buffer, long count) {
    return startTransfer(forward(&LinuxGpib::ibrda, ud, buffer, count));
}

KELVRA_GPIB_EXPORT int ibwait(int ud, int mask) {
    const int status = forward(&LinuxGpib::ibwait, ud, mask);
    if (transfer.pending && (status & abi::kStatusCmpl) != 0) {
        finishTransfer(status);
    }
    if (transfer.finished) {
        user_iberr = transfer.error;
        user_ibcntl = transfer.count;
        if (transfer.failed) {
            user_ibsta |= abi::kStatusErr;
        }
    }
    return user_ibsta;
}

KELVRA_GPIB_EXPORT int ibstop(int ud) {
    const int status = forward(&LinuxGpib::ibstop, ud);
    if (transfer.pending) {
        finishTransfer(status | abi::kStatusErr);
    }
    return status;
}

KELVRA_GPIB_EXPORT int ibfindA(const char* name) {
    transfer = Transfer{};
    if (!library().load()) {
        missing();
        return -1;
    }
    const int descriptor = library().ibfind(name);
    publish(library().status());
    return descriptor;
}

KELVRA_GPIB_EXPORT int ibonl(int ud, int value) {
    transfer = Transfer{};
    return forward(&LinuxGpib::ibonl, ud, value);
}

KELVRA_GPIB_EXPORT int ibconfig(int ud, int option, int value) {
    return forward(&LinuxGpib::ibconfig, ud, option, value);
}

KELVRA_GPIB_EXPORT int ibdma(int ud, int value) {
    return forward(&LinuxGpib::ibdma, ud, value);
}

KELVRA_GPIB_EXPORT int ibeos(int ud, int value) {
    return forward(&LinuxGpib::ibeos, ud, value);
}

KELVRA_GPIB_EXPORT int ibeot(int ud, int value) {
    return forward(&LinuxGpib::ibeot, ud, value);
}

KELVRA_GPIB_EXPORT int ibpad(int ud, int value) {
    return forward(&LinuxGpib::ibpad, ud, value);
}

KELVRA_GPIB_EXPORT int ibrsc(int ud, int value) {
    return forward(&LinuxGpib::ibrsc, ud, value);
}

KELVRA_GPIB_EXPORT int ibsad(int ud, int value) {
    return forward(&LinuxGpib::ibsad, ud, value);
}

KELVRA_GPIB_EXPORT int ibsic(int ud) {
    return forward(&LinuxGpib::ibsic, ud);
}

KELVRA_GPIB_EXPORT int ibsre(int ud, int value) {
    return forward(&LinuxGpib::ibsre, ud, value);
}

KELVRA_GPIB_EXPORT int ibtmo(int ud, int value) {
    return forward(&LinuxGpib::ibtmo, ud, value);
}

}  // extern "C"
