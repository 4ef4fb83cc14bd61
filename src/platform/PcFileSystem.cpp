/*
 * Carries out file operations named by PC paths on the host. Each call first turns its PC path
 * into a host path through the DriveTable, refusing an untranslatable one with EINVAL, then runs
 * stat, rename, unlink or the hostfile helpers. Writes and copies fill a ReplacementFile, and only
 * its commit puts the result at the target's name, so create, then write, then commit is the
 * required order. Every helper reports 0 or an errno; PcFileSystem::done turns that into the bool
 * its methods return and keeps the errno for lastError().
 */
#include "platform/PcFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/HostFile.h"

namespace kelvra {

namespace {

using hostfile::Descriptor;
using hostfile::ReplacementFile;

// Permission bits including set-user-ID, set-group-ID and sticky; a replaced file gets all of them
// back, while copyInto keeps only the 0777 part of the source mode.
constexpr mode_t kPermissionBits = 07777;

bool statIs(const DriveTable& drives, std::string_view pcPath, mode_t kind, struct stat& info) {
    const auto host = drives.toHost(pcPath);
    // stat follows symbolic links, so a link to a folder passes as a folder; a missing or
    // untranslatable path is simply false.
    return host && ::stat(host->c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// May a new file be renamed onto `target`? Missing is fine; an existing target must be a
// regular file somebody may write, and is refused outright with keepExisting. 0 or errno.
int checkTarget(const std::string& target, bool keepExisting, struct stat& info) {
    // A missing target (ENOENT) is accepted; any other stat failure is passed back as it is.
    if (::stat(target.c_str(), &info) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (keepExisting) {
        return EEXIST;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return EINVAL;
    }
    // Read-only by its bits even where this user could write anyway (root).
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(target.c_str(), W_OK) != 0) {
        return EACCES;
    }
    return 0;
}

int readHostFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    Descriptor file;
    if (const int error = hostfile::openRegularForReading(path, file); error != 0) {
        return error;
    }
    return hostfile::readAll(file.get(), bytes);
}

// Starts the replacement of the file at `path` (a link is followed to its target).
int createReplacement(const std::string& path, ReplacementFile& file) {
    const std::string target = hostfile::followedTarget(path);
    struct stat existing {};
    if (const int error = checkTarget(target, false, existing); error != 0) {
        return error;
    }
    // checkTarget returned 0, so a nonzero st_mode means stat found an existing regular file; the
    // zero-initialised struct stands for a new file.
    const bool replacing = existing.st_mode != 0;
    // A replacement starts as 0600 and gets the old file's bits below; a new file asks for 0666.
    if (const int error = file.create(target, replacing ? 0600 : 0666); error != 0) {
        return error;
    }
    // A replaced file keeps its permissions, as rewriting it in place would.
    if (replacing && ::fchmod(file.fd(), existing.st_mode & kPermissionBits) != 0) {
        return errno;
    }
    return 0;
}

int writeHostFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    ReplacementFile file;
    if (const int error = createReplacement(path, file); error != 0) {
        return error;
    }
    if (const int error = hostfile::writeAll(file.fd(), bytes); error != 0) {
        return error;
    }
    // Only commit puts the bytes at the path; on the early returns above any old file is left as
    // it was.
    return file.commit(false);
}

// Copies an open regular file to a new file at `target` (created there only when complete).
int copyInto(int source, mode_t mode, const std::string& target, bool keepExisting) {
    ReplacementFile copy;
    if (const int error = copy.create(target, mode & 0777); error != 0) {
        return error;
    }
    if (const int error = hostfile::copyAll(source, copy.fd()); error != 0) {
        return error;
    }
    return copy.commit(keepExisting);
}

int copyHostFile(const std::string& from, const std::string& to, bool keepExisting) {
    Descriptor file;
    mode_t mode = 0;
    if (const int error = hostfile::openRegularForReading(from, file, &mode); error != 0) {
        return error;
    }
    const std::string target = hostfile::followedTarget(to);
    struct stat existing {};
    // The target is checked before any byte is copied, so a refused or read-only target costs no
    // copy; keepExisting turns any existing target into EEXIST.
    if (const int error = checkTarget(target, keepExisting, existing); error != 0) {
        return error;
    }
    return copyInto(file.get(), mode, target, keepExisting);
}

int moveFileAcross(const std::string& source, const std::string& target) {
    Descriptor file;
    mode_t mode = 0;
    if (const int error = hostfile::openRegularForReading(source, file, &mode); error != 0) {
        return error;
    }
    if (const int error = copyInto(file.get(), mode, target, true); error != 0) {
        return error;
    }
    if (::unlink(source.c_str()) != 0) {
        // The original cannot go: take the copy back, so the file is not in two places.
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

int moveHostEntry(const std::string& source, const std::string& target) {
    struct stat sourceInfo {};
    // lstat, not stat: a symbolic link is moved as itself, and since it is not a regular file it
    // never takes the copy path below.
    if (::lstat(source.c_str(), &sourceInfo) != 0) {
        return errno;
    }
    struct stat targetInfo {};
    // Any entry at the target, even a dangling link, refuses the move with EEXIST before rename is
    // tried.
    if (::lstat(target.c_str(), &targetInfo) == 0) {
        return EEXIST;
    }
    const int error = hostfile::renameNoReplace(source, target);
    // Another file system: a file is copied and the original deleted; anything else stays put.
    if (error == EXDEV && S_ISREG(sourceInfo.st_mode)) {
        return moveFileAcross(source, target);
    }
    return error;
}

// Runs one path call (unlink, rmdir) on a path that is not a drive root. 0 or errno.
int removeEntry(const DriveTable& drives, std::string_view pcPath, int (*remove)(const char*)) {
    const auto host = drives.toHost(pcPath);
    // A drive root is refused so that unlink or rmdir never reaches the host folder a drive is
    // mapped to.
    if (!host || isDriveRoot(pcPath)) {
        return EINVAL;
    }
    return remove(host->c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool PcFileSystem::done(int error) {
    // Success leaves lastError_ alone, so it keeps the errno of the most recent failure until
    // another failure replaces it.
    if (error != 0) {
        lastError_ = error;
    }
    return error == 0;
}

bool PcFileSystem::folderExists(std::string_view pcPath) const {
    struct stat info {};
    return statIs(drives_, pcPath, S_IFDIR, info);
}

bool PcFileSystem::fileExists(std::string_view pcPath) const {
    struct stat info {};
    return statIs(drives_, pcPath, S_IFREG, info);
}

std::optional<std::uint64_t> PcFileSystem::fileSize(std::string_view pcPath) const {
    struct stat info {};
    if (!statIs(drives_, pcPath, S_IFREG, info)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool PcFileSystem::isLink(std::string_view pcPath) const {
    const auto host = drives_.toHost(pcPath);
    struct stat info {};
    return host && ::lstat(host->c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool PcFileSystem::readFile(std::string_view pcPath, std::vector<std::uint8_t>& bytes) {
    // bytes is emptied first, so the caller never sees content from an earlier call.
    bytes.clear();
    const auto host = drives_.toHost(pcPath);
    return done(host ? readHostFile(*host, bytes) : EINVAL);
}

bool PcFileSystem::writeFile(std::string_view pcPath, std::span<const std::uint8_t> bytes) {
    const auto host = drives_.toHost(pcPath);
    return done(host ? writeHostFile(*host, bytes) : EINVAL);
}

bool PcFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const auto source = drives_.toHost(from);
    const auto target = drives_.toHost(to);
    return done(source && target ? copyHostFile(*source, *target, failIfExists) : EINVAL);
}

bool PcFileSystem::move(std::string_view from, std::string_view to) {
    const auto source = drives_.toHost(from);
    const auto target = drives_.toHost(to);
    // Roots are checked on the PC text, so "D:\" cannot be moved or overwritten even though toHost
    // maps it.
    const bool movable = source && target && !isDriveRoot(from) && !isDriveRoot(to);
    return done(movable ? moveHostEntry(*source, *target) : EINVAL);
}

bool PcFileSystem::deleteFile(std::string_view pcPath) {
    return done(removeEntry(drives_, pcPath, ::unlink));
}

bool PcFileSystem::createFolder(std::string_view pcPath) {
    const auto host = drives_.toHost(pcPath);
    if (!host) {
        return done(EINVAL);
    }
    return done(::mkdir(host->c_str(), 0777) == 0 ? 0 : errno);
}

bool PcFileSystem::removeFolder(std::string_view pcPath) {
    return done(removeEntry(drives_, pcPath, ::rmdir));
}

int PcFileReader::open(const DriveTable& drives, std::string_view pcPath) {
    const auto host = drives.toHost(pcPath);
    if (!host) {
        return EINVAL;
    }
    mode_t mode = 0;
    if (const int error = hostfile::openRegularForReading(*host, file_, &mode); error != 0) {
        return error;
    }
    struct stat info {};
    // fstat on the open descriptor measures the file actually opened, not whatever the path names
    // later.
    if (::fstat(file_.get(), &info) != 0) {
        return errno;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

std::int64_t PcFileReader::read(std::span<std::uint8_t> into) {
    while (true) {
        const ssize_t n = ::read(file_.get(), into.data(), into.size());
        // A read interrupted by a signal is retried; any other failure returns -1 with errno left
        // for the caller.
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

int PcFileWriter::create(const DriveTable& drives, std::string_view pcPath) {
    const auto host = drives.toHost(pcPath);
    // Same target check and permission rule as writeFile; write and then commit must follow on the
    // same writer.
    return host ? createReplacement(*host, file_) : EINVAL;
}

int PcFileWriter::write(std::span<const std::uint8_t> bytes) {
    return hostfile::writeAll(file_.fd(), bytes);
}

int PcFileWriter::commit() {
    return file_.commit(false);
}

}  // namespace kelvra
