#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvra {

// The compiled-in version record: what the program calls itself.
struct VersionRecord {
    std::string_view productName;
    std::string_view fileDescription;
    std::string_view productVersion;
};

const VersionRecord& versionRecord();

// The computer's host name; "PC" when it cannot be had.
std::string computerName();

// Full path of the running executable; empty when it cannot be had.
std::string modulePath();

// Starts a program detached from this one (it outlives us and is never waited for).
// Returns false when it could not be started.
bool startDetached(std::string_view program, std::span<const std::string> arguments);

// Finds a program on PATH; empty when there is none of that name.
std::string findOnPath(std::string_view program);

}  // namespace kelvra
