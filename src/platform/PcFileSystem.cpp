#include "platform/PcFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/HostFile.h"

namespace kelvra {

namespace {

using hostfile::Descriptor;
using hostfile::ReplacementFile;

constexpr mode_t kPermissionBits = 07777;

bool statIs(const DriveTable& drives, std::string_view pcPath, mode_t kind, struct stat& info) {
    const auto host = drives.toHost(pcPath);
    return host && ::stat(host->c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// May a new file be renamed onto `target`? Missing is fine; an existing target must be a
// regular file somebody may write, and is refused outright with keepExisting. 0 or errno.
int checkTarget(const std::string& target, bool keepExisting, struct stat& info) {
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

}  // namespace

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

bool PcFileSystem::readFile(std::string_view pcPath, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const auto host = drives_.toHost(pcPath);
    if (!host) {
        lastError_ = EINVAL;
        return false;
    }
    Descriptor file;
    int error = hostfile::openRegularForReading(*host, file);
    if (error == 0) {
        error = hostfile::readAll(file.get(), bytes);
    }
    if (error != 0) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool PcFileSystem::writeFile(std::string_view pcPath, std::span<const std::uint8_t> bytes) {
    const auto host = drives_.toHost(pcPath);
    if (!host) {
        lastError_ = EINVAL;
        return false;
    }
    const std::string target = hostfile::followedTarget(*host);
    struct stat existing {};
    int error = checkTarget(target, false, existing);
    const bool replacing = error == 0 && existing.st_mode != 0;
    ReplacementFile file;
    if (error == 0) {
        error = file.create(target, replacing ? 0600 : 0666);
    }
    // A replaced file keeps its permissions, as rewriting it in place would.
    if (error == 0 && replacing && ::fchmod(file.fd(), existing.st_mode & kPermissionBits) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = hostfile::writeAll(file.fd(), bytes);
    }
    if (error == 0) {
        error = file.commit(false);
    }
    if (error != 0) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool PcFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const auto source = drives_.toHost(from);
    const auto target = drives_.toHost(to);
    if (!source || !target) {
        lastError_ = EINVAL;
        return false;
    }
    Descriptor file;
    mode_t mode = 0;
    int error = hostfile::openRegularForReading(*source, file, &mode);
    const std::string finalPath = hostfile::followedTarget(*target);
    struct stat existing {};
    if (error == 0) {
        error = checkTarget(finalPath, failIfExists, existing);
    }
    if (error == 0) {
        error = copyInto(file.get(), mode, finalPath, failIfExists);
    }
    if (error != 0) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool PcFileSystem::move(std::string_view from, std::string_view to) {
    const auto source = drives_.toHost(from);
    const auto target = drives_.toHost(to);
    if (!source || !target || isDriveRoot(from) || isDriveRoot(to)) {
        lastError_ = EINVAL;
        return false;
    }
    struct stat sourceInfo {};
    if (::lstat(source->c_str(), &sourceInfo) != 0) {
        lastError_ = errno;
        return false;
    }
    struct stat targetInfo {};
    if (::lstat(target->c_str(), &targetInfo) == 0) {
        lastError_ = EEXIST;
        return false;
    }
    int error = hostfile::renameNoReplace(*source, *target);
    // Another file system: a file is copied and the original deleted; anything else stays put.
    if (error == EXDEV && S_ISREG(sourceInfo.st_mode)) {
        error = moveFileAcross(*source, *target);
    }
    if (error != 0) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool PcFileSystem::deleteFile(std::string_view pcPath) {
    const auto host = drives_.toHost(pcPath);
    if (!host || isDriveRoot(pcPath)) {
        lastError_ = EINVAL;
        return false;
    }
    if (::unlink(host->c_str()) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool PcFileSystem::createFolder(std::string_view pcPath) {
    const auto host = drives_.toHost(pcPath);
    if (!host) {
        lastError_ = EINVAL;
        return false;
    }
    if (::mkdir(host->c_str(), 0777) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool PcFileSystem::removeFolder(std::string_view pcPath) {
    const auto host = drives_.toHost(pcPath);
    if (!host || isDriveRoot(pcPath)) {
        lastError_ = EINVAL;
        return false;
    }
    if (::rmdir(host->c_str()) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

}  // namespace kelvra
