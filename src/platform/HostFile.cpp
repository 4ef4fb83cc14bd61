/*
 * POSIX helpers that return 0 or an errno rather than throwing: Descriptor owns one file
 * descriptor, the open, read, write and copy helpers retry interrupted calls, and ReplacementFile
 * writes a temporary file in the target's folder and renames it over the final path, or through
 * renameNoReplace when an existing file must be kept. followedTarget finds where a write to a path
 * would land.
 */
#include "platform/HostFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

namespace kelvra::hostfile {

Descriptor::~Descriptor() {
    close();
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        close();
        // Ownership passes over only after this object's own descriptor is closed.
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int Descriptor::close() {
    if (fd_ < 0) {
        return 0;
    }
    // Linux releases the descriptor even when close() reports an error, so it is never retried.
    const int result = ::close(fd_);
    fd_ = -1;
    // An interrupted close counts as success, since the descriptor is released anyway.
    return result == 0 || errno == EINTR ? 0 : errno;
}

int openRegularForReading(const std::string& path, Descriptor& file, mode_t* mode) {
    // Look before opening: opening some devices already does something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL;
    }
    // Non-blocking, so a file swapped for a pipe in the meantime cannot hang the open.
    Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) {
        return errno;
    }
    // Checking the opened descriptor catches a file swapped between the stat above and the open.
    if (::fstat(opened.get(), &info) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL;
    }
    // The mode reported is that of the file actually opened.
    if (mode != nullptr) {
        *mode = info.st_mode;
    }
    file = std::move(opened);
    return 0;
}

int readAll(int fd, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    struct stat info {};
    std::uint8_t chunk[65536];
    // A file larger than memory allows is a failure to report, not the end of the program.
    try {
        // The size only sizes the reservation; reading goes on to end of file, so a file that
        // grows or shrinks meanwhile is still read whole.
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        }
        while (true) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got == 0) {
                return 0;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int error = errno;
                // A failed read leaves no partial content behind.
                bytes.clear();
                return error;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc&) {
        // Assigning an empty vector also releases whatever capacity was reached.
        bytes = {};
        return ENOMEM;
    }
}

int writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A partial write only advances past what was written; the rest goes out on the next pass.
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return 0;
}

int copyAll(int from, int to) {
    std::vector<std::uint8_t> chunk(256 * 1024);
    while (true) {
        const ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // Each chunk is written out in full before the next read.
        if (const int error = writeAll(to, std::span(chunk).first(static_cast<std::size_t>(got)));
            error != 0) {
            return error;
        }
    }
}

std::string followedTarget(const std::string& path) {
    struct stat info {};
    // lstat leaves non-links unchanged; for a link, realpath resolves it, and a broken link keeps
    // the path as given.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr),
                                                            &::free);
    return resolved ? std::string(resolved.get()) : path;
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::discard() {
    file_.close();
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

int ReplacementFile::create(const std::string& finalPath, mode_t mode) {
    discard();
    // One counter for the whole process, atomic so concurrent creates draw different numbers; with
    // the process id it makes each candidate name unique.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = finalPath.rfind('/');
    // "f" gives ".", "/f" gives "/", "/home/u/f" gives "/home/u"; the temporary file sits in the
    // same folder so the later rename stays within one file system.
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : finalPath.substr(0, slash));
    // A short fixed-form name, so a final name near the length limit still leaves room.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + (folder == "/" ? "" : "/") + ".kelvra-" +
                                std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                                ".tmp";
        // O_EXCL refuses an existing name instead of opening it; on EEXIST the next number is
        // tried, and after 100 tries the create gives up with EEXIST.
        Descriptor made(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (made.isOpen()) {
            file_ = std::move(made);
            tempPath_ = std::move(candidate);
            finalPath_ = finalPath;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int ReplacementFile::commit(bool keepExisting) {
    // Data is flushed before the rename makes it visible; of fsync, close and rename the first
    // error is the one returned.
    int error = ::fsync(file_.get()) == 0 ? 0 : errno;
    const int closeError = file_.close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = keepExisting ? renameNoReplace(tempPath_, finalPath_)
                             : (::rename(tempPath_.c_str(), finalPath_.c_str()) == 0 ? 0 : errno);
    }
    if (error != 0) {
        discard();
        return error;
    }
    // Clearing the name keeps the destructor's discard from unlinking the file now living at its
    // final path.
    tempPath_.clear();
    return 0;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    // Where the kernel and file system support RENAME_NOREPLACE, an existing target is refused in
    // the same step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // Some file systems cannot refuse in one step; look first, then rename.
    struct stat info {};
    // lstat makes even a broken link at the target count as existing.
    if (::lstat(to.c_str(), &info) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace kelvra::hostfile
