#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HostFile.h"

namespace kelvra {

// The PC's file system as the program sees it: drive letters and backslash paths
// ("C:\data\x.s2p"). Each drive letter maps to a host folder; paths are translated to host
// paths only here, at the edge. A path with a "." or ".." component, or one that would
// otherwise leave its drive's root, is refused.

// What kind of drive a root ("C:\") is; the numbers are those of the drive-type query.
enum class DriveType : int {
    Unknown = 0,
    NoRootDir = 1,  // no such drive
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// Attribute bits of an enumerated entry.
namespace FileAttribute {
inline constexpr std::uint32_t ReadOnly = 0x01;
inline constexpr std::uint32_t Hidden = 0x02;
inline constexpr std::uint32_t System = 0x04;
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Archive = 0x20;
inline constexpr std::uint32_t Normal = 0x80;
}  // namespace FileAttribute

struct DriveMapping {
    char letter = 'C';       // upper case A-Z
    std::string hostFolder;  // absolute host folder, the drive's root
    DriveType type = DriveType::Fixed;
    std::string label;          // volume label; empty when it has none
    bool labelReadable = true;  // false: the volume query fails (an empty optical drive)
};

class DriveTable {
  public:
    // The default table of this machine: C: is "/", H: the user's home folder, and mounted
    // removable media (under /media, /run/media, /mnt) take the next free letters from D:.
    static DriveTable systemDefault();
    // The same table built from a home folder (empty: no H:) and the text of a mount table in
    // the /proc/self/mounts format.
    static DriveTable fromMounts(std::string_view homeFolder, std::string_view mountsText);

    // Adds or replaces the mapping of one letter (tests pass their own table). A mapping whose
    // letter is not A-Z or whose folder is not an absolute path without "." or ".." is ignored.
    void add(DriveMapping mapping);
    const std::vector<DriveMapping>& mappings() const { return mappings_; }

    // Drive type of a root text such as "C:\" (case of the letter does not matter);
    // NoRootDir when the letter is not mapped, its folder is gone, or the text is not a root.
    DriveType driveType(std::string_view root) const;
    // Volume label of a root; nullopt when the query fails.
    std::optional<std::string> volumeLabel(std::string_view root) const;

    // "C:\data\x" -> "<host folder of C:>/data/x"; nullopt for an unmapped drive, a relative
    // path, "." or ".." components, empty components (other than the backslash of a root such as
    // "C:\"), or a name holding "/" or a NUL. Symbolic links are left to the OS to follow.
    std::optional<std::string> toHost(std::string_view pcPath) const;
    // The reverse, for an absolute host path inside one of the drive folders (the most specific
    // folder wins); nullopt otherwise, and for names holding a backslash.
    std::optional<std::string> toPc(std::string_view hostPath) const;

  private:
    const DriveMapping* find(char letter) const;
    std::vector<DriveMapping> mappings_;
};

// True for a drive root text "%c:\" (any letter, either case).
bool isDriveRoot(std::string_view pcPath);

// `*` and `?` wildcard match without regard to case (ASCII), over the whole name.
bool matchesPattern(std::string_view pattern, std::string_view name);

// One entry delivered by a folder enumeration.
struct FoundEntry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
};

// Error codes of the enumeration, as the find-next contract reports them.
inline constexpr int kErrorFileNotFound = 2;  // the folder holds nothing the pattern matches
inline constexpr int kErrorPathNotFound = 3;  // bad, unmapped or missing folder
inline constexpr int kErrorAccessDenied = 5;  // the folder may not be read
inline constexpr int kErrorNoMoreFiles = 18;

// A folder enumeration in the find-first/find-next manner, closed when the object goes.
// The search path is a folder and a pattern ("C:\data\*.txt"). "." and ".." are delivered like
// any entry (folders carry the Directory bit, regular files the Archive bit, names beginning with
// "." also Hidden; sockets, pipes and devices carry System only; names holding a backslash are
// left out). Entries come in the order the OS delivers them; symbolic links are described by
// what they point to, and a link that leads nowhere counts as a system entry.
class FolderSearch {
  public:
    FolderSearch();
    FolderSearch(FolderSearch&&) noexcept;
    FolderSearch& operator=(FolderSearch&&) noexcept;
    ~FolderSearch();

    // True with the first entry in `entry`; false when the search fails or finds nothing
    // (lastError() then says why).
    bool findFirst(const DriveTable& drives, std::string_view searchPath, FoundEntry& entry);
    bool findNext(FoundEntry& entry);
    int lastError() const { return lastError_; }

  private:
    struct OpenFolder;
    bool deliverNext(FoundEntry& entry);
    std::unique_ptr<OpenFolder> folder_;
    int lastError_ = 0;
};

// File and folder operations on PC paths. Each returns true when done; on failure the errno of
// the cause is in lastError() (EINVAL for a path that is refused). The queries only answer.
// Drive roots themselves are never moved, deleted or removed.
class PcFileSystem {
  public:
    explicit PcFileSystem(DriveTable drives) : drives_(std::move(drives)) {}
    const DriveTable& drives() const { return drives_; }

    bool folderExists(std::string_view pcPath) const;
    bool fileExists(std::string_view pcPath) const;
    std::optional<std::uint64_t> fileSize(std::string_view pcPath) const;
    // The entry itself is a symbolic link, whatever it points to: removing it must not reach
    // through it.
    bool isLink(std::string_view pcPath) const;

    // Reads a whole regular file; a pipe or device is refused rather than waited on.
    bool readFile(std::string_view pcPath, std::vector<std::uint8_t>& bytes);
    // Creates or replaces the file with exactly these bytes, through a temporary file in the same
    // folder renamed into place; a failed write removes what it made and leaves any old file.
    bool writeFile(std::string_view pcPath, std::span<const std::uint8_t> bytes);
    // Copies a file (with its permission bits) the same way; with failIfExists an existing
    // target is refused and left alone. Both refuse to replace a read-only file (EACCES).
    bool copyFile(std::string_view from, std::string_view to, bool failIfExists);
    // Moves or renames a file or folder; an existing target is refused. Files also move across
    // file systems (copy, then delete); folders do not.
    bool move(std::string_view from, std::string_view to);
    bool deleteFile(std::string_view pcPath);
    bool createFolder(std::string_view pcPath);
    // Removes an empty folder only.
    bool removeFolder(std::string_view pcPath);

    int lastError() const { return lastError_; }

  private:
    // Keeps a failure's errno; true when there was none.
    bool done(int error);
    DriveTable drives_;
    int lastError_ = 0;
};

// A PC file read in pieces from its start, so that a large file need not be held whole.
class PcFileReader {
  public:
    // Opens a regular file for reading; 0 or the errno of the failure.
    int open(const DriveTable& drives, std::string_view pcPath);
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to `into.size()` bytes: how many arrived (0 at the end), or -1 on a failure.
    std::int64_t read(std::span<std::uint8_t> into);

  private:
    hostfile::Descriptor file_;
    std::uint64_t size_ = 0;
};

// A PC file written in pieces under a temporary name beside its path and put in place by
// commit(), replacing a file of that name. A writer that goes without commit leaves nothing
// behind, and a file it would have replaced stays as it was.
class PcFileWriter {
  public:
    // 0 or the errno of the failure (a folder, a read-only file or an unmapped path refused).
    int create(const DriveTable& drives, std::string_view pcPath);
    int write(std::span<const std::uint8_t> bytes);
    int commit();

  private:
    hostfile::ReplacementFile file_;
};

}  // namespace kelvra
