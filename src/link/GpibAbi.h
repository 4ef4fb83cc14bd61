#pragma once

// The contract between the program and a GPIB driver library: the library's file name, the C
// signatures of its seventeen entry points, its exported status variables and identity text, and
// the status bits, error codes and configuration options of the board-level function set.
// The driver libraries built here (the simulated bus and the adapter for real hardware) include
// this header to export exactly what the program looks up.

namespace kelvra::gpib {

// The driver library, found through the normal library search path.
inline constexpr const char* kDriverLibrary = "libkelvra-gpib.so.1";

// The identity text a driver exports as "CopyrightString". Characters 13 to 16 are the year of
// the driver's release, which the program does not compare.
#define KELVRA_GPIB_IDENTITY "KELVRA GPIB (2025) board-level bus driver, 488.2 function set"
inline constexpr char kExpectedIdentity[] = KELVRA_GPIB_IDENTITY;
inline constexpr int kIdentityYearAt = 13;
inline constexpr int kIdentityYearLength = 4;

// Names of the exported variables.
inline constexpr const char* kStatusVariable = "user_ibsta";
inline constexpr const char* kErrorVariable = "user_iberr";
inline constexpr const char* kCountVariable = "user_ibcntl";
inline constexpr const char* kIdentityVariable = "CopyrightString";

// Entry point signatures (all return the status word, ibfindA the descriptor).
using CommandFunction = int (*)(int ud, const void* bytes, long count);  // ibcmda, ibwrta
using ReadFunction = int (*)(int ud, void* buffer, long count);          // ibrda
using ValueFunction = int (*)(int ud, int value);  // ibdma, ibeos, ibeot, ibonl, ibpad, ...
using ConfigFunction = int (*)(int ud, int option, int value);  // ibconfig
using BoardFunction = int (*)(int ud);                          // ibsic, ibstop
using FindFunction = int (*)(const char* name);                 // ibfindA

// Status word bits.
inline constexpr int kStatusErr = 0x8000;   // an error occurred
inline constexpr int kStatusTimo = 0x4000;  // a time limit ran out
inline constexpr int kStatusEnd = 0x2000;   // END or the end-of-string byte ended a read
inline constexpr int kStatusCmpl = 0x100;   // I/O complete
inline constexpr int kStatusCic = 0x20;     // the board is controller-in-charge
inline constexpr int kStatusAtn = 0x10;     // attention is asserted
inline constexpr int kStatusTacs = 0x8;     // the board is addressed to talk
inline constexpr int kStatusLacs = 0x4;     // the board is addressed to listen

// Error codes (meaningful while the ERR bit is set).
inline constexpr int kErrorDriver = 0;         // EDVR: system error, count holds its code
inline constexpr int kErrorNotController = 1;  // ECIC: the board is not controller-in-charge
inline constexpr int kErrorNoListeners = 2;    // ENOL: nobody listens
inline constexpr int kErrorNotAddressed = 3;   // EADR: the board is not addressed correctly
inline constexpr int kErrorArgument = 4;       // EARG: bad argument
inline constexpr int kErrorNotSystemCtrl = 5;  // ESAC: the board is not system controller
inline constexpr int kErrorAborted = 6;        // EABO: I/O stopped
inline constexpr int kErrorNoBoard = 7;        // ENEB: no such board
inline constexpr int kErrorInProgress = 10;    // EOIP: asynchronous I/O in progress
inline constexpr int kErrorNoCapability = 11;  // ECAP: no such capability

// Configuration options of ibconfig.
inline constexpr int kOptionAutopoll = 7;
inline constexpr int kOptionInterrupts = 9;
inline constexpr int kOptionTiming = 17;

// Command bytes of the bus (sent with ATN asserted).
inline constexpr unsigned char kUnlisten = 0x3F;
inline constexpr unsigned char kUntalk = 0x5F;
inline constexpr unsigned char kListenBase = 0x20;
inline constexpr unsigned char kTalkBase = 0x40;
inline constexpr unsigned char kSecondaryBase = 0x60;
inline constexpr unsigned char kConfigureEnable = 0x1F;      // CFE, followed by CFG (0x60 + metres)
inline constexpr unsigned char kDeviceClear = 0x14;          // DCL, every device
inline constexpr unsigned char kSelectedDeviceClear = 0x04;  // SDC, the listeners

}  // namespace kelvra::gpib
