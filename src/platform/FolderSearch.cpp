/*
 * Lists a folder named in PC form with a pattern, "X:\folder\pattern", on the host. findFirst maps
 * the folder part through the DriveTable, opens it and delivers the first matching entry; findNext
 * continues the same listing until it runs out, when the open folder is dropped. Each match is
 * stat'ed and given PC-style attributes and size, and lastError_ holds the reason for any false
 * return. findNext without a successful findFirst first reports no more files.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/PcFileSystem.h"

namespace kelvra {

namespace {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::uint32_t attributesOf(std::string_view name, const struct stat& info) {
    // readdir never returns an empty name, so front() is defined; dot names other than "." and
    // ".." count as hidden.
    const bool dotName = name.front() == '.' && name != "." && name != "..";
    const std::uint32_t hidden = dotName ? FileAttribute::Hidden : 0;
    if (S_ISDIR(info.st_mode)) {
        return FileAttribute::Directory | hidden;
    }
    if (S_ISREG(info.st_mode)) {
        const bool writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        // A regular file is read-only only when no one has a write bit.
        return FileAttribute::Archive | hidden | (writable ? 0 : FileAttribute::ReadOnly);
    }
    // Pipes, sockets, devices and links that lead nowhere cannot be copied as files.
    return FileAttribute::System;
}

}  // namespace

struct FolderSearch::OpenFolder {
    std::unique_ptr<DIR, FolderCloser> dir;
    std::string pattern;
};

FolderSearch::FolderSearch() = default;
FolderSearch::FolderSearch(FolderSearch&&) noexcept = default;
FolderSearch& FolderSearch::operator=(FolderSearch&&) noexcept = default;
FolderSearch::~FolderSearch() = default;

bool FolderSearch::findFirst(const DriveTable& drives, std::string_view searchPath,
                             FoundEntry& entry) {
    folder_.reset();
    const std::size_t split = searchPath.rfind('\\');
    // A path without any backslash names no folder to search.
    if (split == std::string_view::npos) {
        lastError_ = kErrorPathNotFound;
        return false;
    }
    // "C:\*" splits into "C:" and "*"; the folder part then names the root itself.
    std::string folder(searchPath.substr(0, split));
    if (folder.size() == 2 && folder[1] == ':') {
        folder += '\\';
    }
    const auto host = drives.toHost(folder);
    if (!host) {
        lastError_ = kErrorPathNotFound;
        return false;
    }
    std::unique_ptr<DIR, FolderCloser> dir(::opendir(host->c_str()));
    if (!dir) {
        // Permission errors are told apart from every other failure, which all count as path not
        // found.
        lastError_ = (errno == EACCES || errno == EPERM) ? kErrorAccessDenied : kErrorPathNotFound;
        return false;
    }
    folder_ = std::make_unique<OpenFolder>(
        OpenFolder{std::move(dir), std::string(searchPath.substr(split + 1))});
    if (!deliverNext(entry)) {
        // A folder with no match at all reports file not found rather than no more files.
        if (lastError_ == kErrorNoMoreFiles) {
            lastError_ = kErrorFileNotFound;
        }
        return false;
    }
    return true;
}

bool FolderSearch::findNext(FoundEntry& entry) {
    if (!folder_) {
        lastError_ = kErrorNoMoreFiles;
        return false;
    }
    return deliverNext(entry);
}

bool FolderSearch::deliverNext(FoundEntry& entry) {
    while (true) {
        // readdir returns null both at the end and on error; only errno tells them apart, so it is
        // cleared first.
        errno = 0;
        const dirent* found = ::readdir(folder_->dir.get());
        if (found == nullptr) {
            // A read error part-way means the folder is no longer there to be listed.
            lastError_ = errno == 0 ? kErrorNoMoreFiles : kErrorPathNotFound;
            folder_.reset();
            return false;
        }
        const std::string_view name = found->d_name;
        // Names holding a backslash are skipped, since no PC path could reach them.
        if (name.find('\\') != std::string_view::npos || !matchesPattern(folder_->pattern, name)) {
            continue;
        }
        const int at = ::dirfd(folder_->dir.get());
        struct stat info {};
        // The link target is tried first; when it is missing, the link itself is stat'ed so that a
        // broken link is still listed, as a System entry.
        if (::fstatat(at, found->d_name, &info, 0) != 0 &&
            ::fstatat(at, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone since the folder was read
        }
        entry.name = std::string(name);
        entry.attributes = attributesOf(name, info);
        // Size is reported only for regular files; folders and others show 0.
        entry.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
        lastError_ = 0;
        return true;
    }
}

}  // namespace kelvra
