#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "InstrumentPath.h"
#include "SimConfig.h"
#include "platform/HostFile.h"

namespace kelvra::sim {

enum class FsStatus {
    Ok,
    NoDrive,        // the drive letter is not served
    NotFound,       // a folder on the way or the entry itself is missing
    AlreadyExists,  // the name is taken
    NotEmpty,       // a folder to remove still holds entries
    IsFolder,       // a file was asked for, a folder is there
    NotFolder,      // a folder was asked for, something else is there
    Refused,        // a symbolic link or special file on the way, or an entry that may not be
                    // touched (a drive's root, a file copied onto itself)
    BadName,        // the new name does not fit the instrument's naming rule
    IoError,        // the host refused the operation
};

enum class EntryKind { Missing, File, Folder, Other };

// One listed entry of a host folder: a regular file or a folder.
struct HostEntry {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
};

// The instrument's drives, each kept in a host folder. Every access walks down from the drive's
// folder one name at a time with O_NOFOLLOW and the *at() calls, so symbolic links are never
// followed and nothing outside the drive folders is ever read or written, whatever the names or
// the host do meanwhile. Names are looked up without regard to letter case, as on the
// instrument: an exact match wins, else the first match in byte order.
class DriveFileSystem {
  public:
    DriveFileSystem(std::vector<DriveSpec> drives, Family family);

    const std::vector<DriveSpec>& drives() const { return drives_; }
    Family family() const { return family_; }

    // The folder's regular files and folders (no "." or ".."; symbolic links, devices, pipes
    // and sockets are left out) and the folder's own modification time.
    FsStatus list(const InstrumentPath& folder, std::vector<HostEntry>& entries,
                  std::int64_t& folderModified) const;
    FsStatus freeBytes(char drive, std::uint64_t& bytes) const;
    EntryKind kindOf(const InstrumentPath& path) const;

    // Opens a regular file for reading; its size comes with it.
    FsStatus openFile(const InstrumentPath& path, hostfile::Descriptor& file,
                      std::uint64_t& size) const;
    // Creates or replaces a file with exactly these bytes. The bytes go to a temporary file
    // first, which then takes the name, so a failed write leaves any old file as it was.
    FsStatus writeFile(const InstrumentPath& path, std::span<const std::uint8_t> bytes);
    FsStatus copyFile(const InstrumentPath& from, const InstrumentPath& to);
    FsStatus makeFolder(const InstrumentPath& path);
    FsStatus removeFolder(const InstrumentPath& path);  // empty folders only
    FsStatus deleteFile(const InstrumentPath& path);

  private:
    struct Leaf {
        hostfile::Descriptor parent;
        std::string name;  // the name on disk when it exists, else the name asked for
        EntryKind kind = EntryKind::Missing;
    };

    FsStatus openRoot(char drive, hostfile::Descriptor& root) const;
    FsStatus openFolder(const InstrumentPath& path, std::size_t depth,
                        hostfile::Descriptor& folder) const;
    FsStatus locate(const InstrumentPath& path, Leaf& leaf) const;
    // Removes a file (wanted File) or an empty folder (wanted Folder); links, special files and
    // roots are refused.
    FsStatus removeEntry(const InstrumentPath& path, EntryKind wanted);
    // Writes a temporary file in the leaf's folder through `fill`, then renames it to the leaf.
    template <typename Fill>
    FsStatus replaceWith(Leaf& leaf, Fill fill);

    std::vector<DriveSpec> drives_;
    Family family_;
};

// Names of the temporary files that writes make; listings leave them out.
inline constexpr std::string_view kTempPrefix = ".vnasim-";

}  // namespace kelvra::sim
