#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Small POSIX helpers behind PcFileSystem; host paths only, no drive letters.
namespace kelvra::hostfile {

// An open file descriptor, closed when the object goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now and reports the errno of a failed close (0 when done), which for a file just
    // written can be the first sign of a failed write.
    int close();

  private:
    int fd_ = -1;
};

// Opens a regular file for reading; pipes, sockets and devices are refused (EINVAL) without
// being waited on, folders with EISDIR. Returns 0 or the errno of the failure.
int openRegularForReading(const std::string& path, Descriptor& file, mode_t* mode = nullptr);

// Reads the rest of an open file into `bytes` (cleared first, and again on failure).
int readAll(int fd, std::vector<std::uint8_t>& bytes);
// Writes all of `bytes`, resuming after partial writes and interruptions.
int writeAll(int fd, std::span<const std::uint8_t> bytes);
// Copies the rest of one open file into another. 0 or errno.
int copyAll(int from, int to);

// Where writing to `path` really lands: a symbolic link is followed to its target, as opening
// the path would. Paths that are no link come back unchanged.
std::string followedTarget(const std::string& path);

// A new file built under a temporary name beside its final path and renamed into place only
// when complete, so the final path never shows a half-written file. Removed when the object
// goes without a commit.
class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file with these permission bits (less the umask). 0 or errno.
    int create(const std::string& finalPath, mode_t mode);
    int fd() const { return file_.get(); }
    // Flushes, closes and renames into place; with keepExisting an existing final path is
    // refused (EEXIST) and left alone. 0 or errno; on failure the temporary file is removed.
    int commit(bool keepExisting);

  private:
    void discard();
    Descriptor file_;
    std::string tempPath_;
    std::string finalPath_;
};

// rename(2) that refuses an existing target (EEXIST) where the file system can say so at once.
int renameNoReplace(const std::string& from, const std::string& to);

}  // namespace kelvra::hostfile
