#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DriveFileSystem.h"
#include "MessageFramer.h"
#include "Reply.h"
#include "SimConfig.h"
#include "UnitParser.h"

namespace kelvra::sim {

// Bits of the IEEE 488.2 standard event status register that the instrument sets.
inline constexpr std::uint8_t kExecutionError = 0x10;
inline constexpr std::uint8_t kCommandError = 0x20;

// The instrument's command interpreter: runs the units of each message in order against the
// drives and keeps the event status register.
class Interpreter {
  public:
    Interpreter(const SimConfig& config, DriveFileSystem& files);

    // A new connection starts clean.
    void startConnection() { eventStatus_ = 0; }
    void setFaults(const Faults& faults) { faults_ = faults; }
    Reply run(const Message& message);
    std::uint8_t eventStatus() const { return eventStatus_; }
    Family family() const { return family_; }

  private:
    // What one unit answers: nothing, or text followed by an open file's bytes.
    using Answer = std::optional<ReplyPiece>;

    Answer runUnit(std::string_view unit);
    Answer execute(const ParsedUnit& unit);
    Answer failed(const std::string& header, std::string_view line);
    Answer listFolder(const std::string& pattern);
    Answer readFile(const std::string& path);
    void writeFile(const std::string& path, std::string_view data);
    Answer exists(const std::string& path, EntryKind wanted);
    // Runs one file operation on a parsed path; a bad path or a failure is an execution error.
    template <typename Operation>
    void fileOperation(const std::string& path, Operation operation);
    std::string driveList() const;
    std::string garbage();

    bool listed(const std::vector<std::string>& headers, const std::string& header) const;

    std::string identification_;
    Family family_;
    bool helpLangLong_;
    DriveFileSystem& files_;
    Faults faults_;
    std::uint8_t eventStatus_ = 0;
    std::uint32_t garbageSeed_ = 0x2545F491u;
};

}  // namespace kelvra::sim
