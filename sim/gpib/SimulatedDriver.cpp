// The simulated GPIB driver library: the exports the program looks up, each entry point handed
// to the one simulated board, and the board's status copied into the exported variables after
// every call. The bus behind the board is vnasim's GPIB endpoint, found through the variable
// VNASIM_GPIB_SOCKET or at its default path.

#include "SimulatedBoard.h"
#include "link/GpibAbi.h"

#define KELVRA_GPIB_EXPORT __attribute__((visibility("default")))

extern "C" {
KELVRA_GPIB_EXPORT int user_ibsta = 0;
KELVRA_GPIB_EXPORT int user_iberr = 0;
KELVRA_GPIB_EXPORT long user_ibcntl = 0;
KELVRA_GPIB_EXPORT char CopyrightString[] = KELVRA_GPIB_IDENTITY;
}

namespace {

using kelvra::sim::gpibbus::SimulatedBoard;

SimulatedBoard& board() {
    static SimulatedBoard instance;
    return instance;
}

int publish(int result) {
    const kelvra::sim::gpibbus::DriverStatus& status = board().status();
    user_ibsta = status.ibsta;
    user_iberr = status.iberr;
    user_ibcntl = status.ibcntl;
    return result;
}

}  // namespace

extern "C" {

KELVRA_GPIB_EXPORT int ibcmda(int ud, const void* bytes, long count) {
    return publish(board().command(ud, bytes, count));
}

KELVRA_GPIB_EXPORT int ibconfig(int ud, int option, int value) {
    return publish(board().configure(ud, option, value));
}

KELVRA_GPIB_EXPORT int ibdma(int ud, int value) {
    return publish(board().dma(ud, value));
}

KELVRA_GPIB_EXPORT int ibeos(int ud, int value) {
    return publish(board().endOfString(ud, value));
}

KELVRA_GPIB_EXPORT int ibeot(int ud, int value) {
    return publish(board().endOfTransfer(ud, value));
}

KELVRA_GPIB_EXPORT int ibfindA(const char* name) {
    return publish(board().find(name));
}

KELVRA_GPIB_EXPORT int ibonl(int ud, int value) {
    return publish(board().online(ud, value));
}

KELVRA_GPIB_EXPORT int ibpad(int ud, int value) {
    return publish(board().primaryAddress(ud, value));
}

KELVRA_GPIB_EXPORT int ibrda(int ud, void* buffer, long count) {
    return publish(board().read(ud, buffer, count));
}

KELVRA_GPIB_EXPORT int ibrsc(int ud, int value) {
    return publish(board().systemControl(ud, value));
}

KELVRA_GPIB_EXPORT int ibsad(int ud, int value) {
    return publish(board().secondaryAddress(ud, value));
}

KELVRA_GPIB_EXPORT int ibsic(int ud) {
    return publish(board().interfaceClear(ud));
}

KELVRA_GPIB_EXPORT int ibsre(int ud, int value) {
    return publish(board().remoteEnable(ud, value));
}

KELVRA_GPIB_EXPORT int ibstop(int ud) {
    return publish(board().stop(ud));
}

KELVRA_GPIB_EXPORT int ibtmo(int ud, int value) {
    return publish(board().timeLimit(ud, value));
}

KELVRA_GPIB_EXPORT int ibwait(int ud, int mask) {
    return publish(board().wait(ud, mask));
}

KELVRA_GPIB_EXPORT int ibwrta(int ud, const void* bytes, long count) {
    return publish(board().write(ud, bytes, count));
}

}  // extern "C"
