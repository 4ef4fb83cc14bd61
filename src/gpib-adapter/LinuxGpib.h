#pragma once

#include "platform/DynamicLibrary.h"

namespace kelvra::gpibadapter {

// The open-source Linux GPIB library (libgpib.so.0), bound at run time so that the adapter
// loads, and reports the missing library through the status, where it is not installed.
// Its board-level calls have the same arguments as the program's driver; only ibfind has
// another name, and its count variable may be the older int ibcnt alone.
class LinuxGpib {
  public:
    // Loads the library unless it is loaded; false when it is not installed or incomplete.
    bool load();

    using CommandFunction = int (*)(int, const void*, long);
    using ReadFunction = int (*)(int, void*, long);
    using ValueFunction = int (*)(int, int);
    using ConfigFunction = int (*)(int, int, int);
    using BoardFunction = int (*)(int);
    using FindFunction = int (*)(const char*);

    CommandFunction ibcmda = nullptr;
    ConfigFunction ibconfig = nullptr;
    ValueFunction ibdma = nullptr;
    ValueFunction ibeos = nullptr;
    ValueFunction ibeot = nullptr;
    FindFunction ibfind = nullptr;
    ValueFunction ibonl = nullptr;
    ValueFunction ibpad = nullptr;
    ReadFunction ibrda = nullptr;
    ValueFunction ibrsc = nullptr;
    ValueFunction ibsad = nullptr;
    BoardFunction ibsic = nullptr;
    ValueFunction ibsre = nullptr;
    BoardFunction ibstop = nullptr;
    ValueFunction ibtmo = nullptr;
    ValueFunction ibwait = nullptr;
    CommandFunction ibwrta = nullptr;

    // The library's status variables.
    int status() const { return *ibsta_; }
    int error() const { return *iberr_; }
    long count() const { return ibcntl_ != nullptr ? *ibcntl_ : *ibcnt_; }

  private:
    void forget();

    DynamicLibrary library_;
    const volatile int* ibsta_ = nullptr;
    const volatile int* iberr_ = nullptr;
    const volatile int* ibcnt_ = nullptr;
    const volatile long* ibcntl_ = nullptr;
};

}  // namespace kelvra::gpibadapter
