#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::sim {

// The instrument families the program tells apart. Family 1 and 2 instruments keep short (8.3)
// names and list them in fixed columns; family 3 instruments keep long names.
enum class Family { One = 1, Two = 2, Three = 3 };

// Family of a model text: "KT731..." is family 2, "KT735..." family 3; any other model is
// family 3 only when its "HELP LANG" answer is long.
Family familyOf(std::string_view model, bool helpLangLong);

// One instrument drive, kept in a host folder.
struct DriveSpec {
    char letter = 'C';  // upper case A-Z
    std::filesystem::path folder;
    std::string description;  // as "ODRIVES" reports it; empty takes a default by letter
};

// Ways to misbehave, so that clients can prove they notice.
struct Faults {
    // Close the connection once this many reply bytes went out on it (the greeting not counted).
    std::optional<std::uint64_t> closeAfterReplyBytes;
    std::uint32_t stallMs = 0;                 // wait this long before every reply
    std::uint64_t bytesPerSecond = 0;          // reply pace; 0 = as fast as the socket takes them
    std::vector<std::string> garbageCommands;  // headers whose answer is replaced by garbage
    std::vector<std::string> failCommands;     // headers that always fail as execution errors
};

struct SimConfig {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t port = 0;  // 0 takes a free port (the executable defaults to 5000)
    std::string model = "KT7200";
    std::string serial = "100042";
    bool helpLangLong = false;
    // With no drives and no sample, C: is served from a fresh temporary folder.
    std::vector<DriveSpec> drives;
    bool sample = false;  // C: is a temporary folder filled with sample measurement files
    Faults faults;
    bool vxi11 = false;  // also serve over VXI-11 (vnasim --vxi11)
    // The GPIB bus endpoint (vnasim --gpib): the instrument's primary address when it is served,
    // and the endpoint's socket path (empty: the simulated driver's default).
    std::optional<std::uint8_t> gpibAddress;
    std::string gpibSocket;
};

// Checks what the configuration can be checked for before anything starts; empty when fine.
std::string validateConfig(const SimConfig& config);

// Upper-cases a command header so that fault lists match however the client spelt it.
std::string upperAscii(std::string_view text);

}  // namespace kelvra::sim
