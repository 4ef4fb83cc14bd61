/*
 * Declares SystemVisa, the VisaLibrary that is backed by a shared library loaded at run time. load
 * opens the library through DynamicLibrary and fills one function pointer per VISA call. Each
 * override then forwards to its pointer. The private aliases give each call's C signature, which
 * the overrides adapt to the interface's C++ types.
 */
#pragma once

#include <string>
#include <string_view>

#include "link/VisaApi.h"
#include "platform/DynamicLibrary.h"

namespace kelvra {

// The standard file name of a VISA library installed on the system.
inline constexpr std::string_view kSystemVisaName = "libvisa.so";

// A VISA library installed on the system, loaded by name at run time and bound by the names of
// the twelve calls.
class SystemVisa final : public VisaLibrary {
  public:
    // Loads the library and binds all twelve calls; false (with `error`) when it is not there or
    // lacks one of them.
    bool load(std::string_view name, std::string& error);
    // Reports the state of `library_`, so it is false after a load that failed or that lacked one
    // of the calls.
    bool isLoaded() const { return library_.isLoaded(); }

    ViStatus openDefaultRM(ViSession& manager) override;
    ViStatus open(ViSession manager, std::string_view resource, std::uint32_t accessMode,
                  std::uint32_t openTimeoutMs, ViSession& session) override;
    ViStatus close(ViSession object) override;
    ViStatus setAttribute(ViSession object, ViAttr attribute, ViAttrState value) override;
    ViStatus getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) override;
    ViStatus enableEvent(ViSession session, ViEventType event, std::uint16_t mechanism,
                         std::uint32_t context) override;
    ViStatus disableEvent(ViSession session, ViEventType event, std::uint16_t mechanism) override;
    ViStatus waitOnEvent(ViSession session, ViEventType event, std::uint32_t timeoutMs,
                         ViEventType& type, ViSession& context) override;
    ViStatus terminate(ViSession object, std::uint16_t degree, ViJobId job) override;
    ViStatus statusDesc(ViSession object, ViStatus status, std::string& description) override;
    ViStatus readAsync(ViSession session, std::span<char> buffer, ViJobId& job) override;
    ViStatus writeAsync(ViSession session, std::span<const char> bytes, ViJobId& job) override;

  private:
    using OpenDefaultRM = ViStatus (*)(ViSession*);
    using Open = ViStatus (*)(ViSession, const char*, std::uint32_t, std::uint32_t, ViSession*);
    using Close = ViStatus (*)(ViSession);
    using SetAttribute = ViStatus (*)(ViSession, ViAttr, ViAttrState);
    using GetAttribute = ViStatus (*)(ViSession, ViAttr, void*);
    using EnableEvent = ViStatus (*)(ViSession, ViEventType, std::uint16_t, std::uint32_t);
    using DisableEvent = ViStatus (*)(ViSession, ViEventType, std::uint16_t);
    using WaitOnEvent = ViStatus (*)(ViSession, ViEventType, std::uint32_t, ViEventType*,
                                     ViSession*);
    using Terminate = ViStatus (*)(ViSession, std::uint16_t, ViJobId);
    using StatusDesc = ViStatus (*)(ViSession, ViStatus, char*);
    using ReadAsync = ViStatus (*)(ViSession, unsigned char*, std::uint32_t, ViJobId*);
    using WriteAsync = ViStatus (*)(ViSession, const unsigned char*, std::uint32_t, ViJobId*);

    // Owns the loaded library. The function pointers below point into it and can be used only
    // while it stays loaded.
    DynamicLibrary library_;
    // Each pointer stays null until load binds it, and the overrides call it without checking.
    OpenDefaultRM openDefaultRM_ = nullptr;
    Open open_ = nullptr;
    Close close_ = nullptr;
    SetAttribute setAttribute_ = nullptr;
    GetAttribute getAttribute_ = nullptr;
    EnableEvent enableEvent_ = nullptr;
    DisableEvent disableEvent_ = nullptr;
    WaitOnEvent waitOnEvent_ = nullptr;
    Terminate terminate_ = nullptr;
    StatusDesc statusDesc_ = nullptr;
    ReadAsync readAsync_ = nullptr;
    WriteAsync writeAsync_ = nullptr;
};

}  // namespace kelvra
