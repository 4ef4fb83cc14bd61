/*
 * Maps instrument paths onto host folders, one folder per served drive letter. Every operation
 * first resolves its path: openRoot opens the drive folder, openFolder descends one component at a
 * time, and locate stops at the parent of the last name, returning it as a Leaf. Each lookup
 * resolves letter case with findName and checks the kind with kindAt before the next open. Writes
 * and copies go through replaceWith, which fills a temporary file beside the target and renames it
 * over the target.
 */
#include "DriveFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "NameRules.h"

namespace kelvra::sim {

namespace {

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    return EntryKind::Other;
}

// Reads the names of an open folder without disturbing the descriptor the caller keeps.
bool readNames(int folder, std::vector<std::string>& names) {
    // fdopendir takes the descriptor it is given and readdir moves that descriptor's position, so
    // a second descriptor to the same folder is read and then closed by closedir.
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) {
        return false;
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return false;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            // Names are appended, so whatever the caller's vector already held stays in front.
            names.emplace_back(name);
        }
    }
    ::closedir(stream);
    return true;
}

// The name on disk for `wanted` in the folder: itself when it exists, else the first name in
// byte order that equals it without regard to case, else `wanted` (missing).
std::string findName(int folder, const std::string& wanted) {
    // An exact name is checked with one stat, and the folder is read only when that fails.
    struct stat info {};
    if (::fstatat(folder, wanted.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return wanted;
    }
    std::vector<std::string> names;
    if (!readNames(folder, names)) {
        return wanted;
    }
    const std::string* best = nullptr;
    for (const std::string& name : names) {
        // Among several case-blind matches, such as "Data" and "DATA" when "data" is asked for,
        // the smallest in byte order wins ("DATA").
        if (sameNameNoCase(name, wanted) && (best == nullptr || name < *best)) {
            best = &name;
        }
    }
    return best != nullptr ? *best : wanted;
}

// Looks at one name without following a symbolic link; Other covers links and special files.
EntryKind kindAt(int folder, const std::string& name, struct stat* out = nullptr) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Missing;
    }
    // `out` is filled only when the stat succeeds, and it is left as it was for Missing.
    if (out != nullptr) {
        *out = info;
    }
    return kindOfMode(info.st_mode);
}

std::string tempName() {
    // The process id keeps names apart across processes and the atomic counter keeps them apart
    // across threads. A name that still exists makes the O_EXCL open in replaceWith fail.
    static std::atomic<unsigned> counter{0};
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

DriveFileSystem::DriveFileSystem(std::vector<DriveSpec> drives, Family family)
    : drives_(std::move(drives)), family_(family) {}

FsStatus DriveFileSystem::openRoot(char drive, hostfile::Descriptor& root) const {
    for (const DriveSpec& served : drives_) {
        // The first served drive with this exact letter wins. Parsed paths carry an upper-case
        // letter.
        if (served.letter == drive) {
            root = hostfile::Descriptor(
                ::open(served.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            return root.isOpen() ? FsStatus::Ok : FsStatus::NoDrive;
        }
    }
    return FsStatus::NoDrive;
}

FsStatus DriveFileSystem::openFolder(const InstrumentPath& path, std::size_t depth,
                                     hostfile::Descriptor& folder) const {
    if (const FsStatus status = openRoot(path.drive, folder); status != FsStatus::Ok) {
        return status;
    }
    // depth is the number of components to descend: all of them to open the folder itself, one
    // fewer to reach a leaf's parent.
    for (std::size_t i = 0; i < depth; ++i) {
        const std::string name = findName(folder.get(), path.components[i]);
        switch (kindAt(folder.get(), name)) {
            case EntryKind::Missing:
                return FsStatus::NotFound;
            case EntryKind::File:
                return FsStatus::NotFolder;
            case EntryKind::Other:
                return FsStatus::Refused;
            case EntryKind::Folder:
                break;
        }
        // O_NOFOLLOW: should the name have become a link since the look, the open fails.
        hostfile::Descriptor next(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) {
            // A folder that vanished after the look reads as missing. A name that turned into a
            // link or anything else fails the open and is refused.
            return errno == ENOENT ? FsStatus::NotFound : FsStatus::Refused;
        }
        folder = std::move(next);
    }
    return FsStatus::Ok;
}

FsStatus DriveFileSystem::locate(const InstrumentPath& path, Leaf& leaf) const {
    // Callers handle a root path before this point, because with no components the depth size() -
    // 1 would wrap around.
    if (const FsStatus status = openFolder(path, path.components.size() - 1, leaf.parent);
        status != FsStatus::Ok) {
        return status;
    }
    leaf.name = findName(leaf.parent.get(), path.components.back());
    // kind is Missing when no entry of that name exists, so a new name still returns Ok and the
    // caller decides.
    leaf.kind = kindAt(leaf.parent.get(), leaf.name);
    return FsStatus::Ok;
}

FsStatus DriveFileSystem::list(const InstrumentPath& folder, std::vector<HostEntry>& entries,
                               std::int64_t& folderModified) const {
    hostfile::Descriptor fd;
    if (const FsStatus status = openFolder(folder, folder.components.size(), fd);
        status != FsStatus::Ok) {
        return status;
    }
    struct stat own {};
    // A failed stat of the folder itself gives a modification time of 0 rather than failing the
    // listing.
    folderModified = ::fstat(fd.get(), &own) == 0 ? own.st_mtim.tv_sec : 0;
    std::vector<std::string> names;
    if (!readNames(fd.get(), names)) {
        return FsStatus::IoError;
    }
    for (std::string& name : names) {
        struct stat info {};
        const EntryKind kind = kindAt(fd.get(), name, &info);
        // An entry that vanished between reading the names and this stat is Missing and is
        // skipped, as are links, special files and half-written temporary files.
        if ((kind != EntryKind::File && kind != EntryKind::Folder) ||
            std::string_view(name).starts_with(kTempPrefix)) {
            continue;
        }
        HostEntry entry;
        entry.name = std::move(name);
        entry.folder = kind == EntryKind::Folder;
        entry.size = entry.folder ? 0 : static_cast<std::uint64_t>(info.st_size);
        entry.modified = info.st_mtim.tv_sec;
        entries.push_back(std::move(entry));
    }
    return FsStatus::Ok;
}

FsStatus DriveFileSystem::freeBytes(char drive, std::uint64_t& bytes) const {
    hostfile::Descriptor root;
    if (const FsStatus status = openRoot(drive, root); status != FsStatus::Ok) {
        return status;
    }
    struct statvfs info {};
    if (::fstatvfs(root.get(), &info) != 0) {
        return FsStatus::IoError;
    }
    // Blocks free for unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return FsStatus::Ok;
}

EntryKind DriveFileSystem::kindOf(const InstrumentPath& path) const {
    // A root exists exactly when its drive folder opens.
    if (path.isRoot()) {
        hostfile::Descriptor root;
        return openRoot(path.drive, root) == FsStatus::Ok ? EntryKind::Folder : EntryKind::Missing;
    }
    Leaf leaf;
    // Any failure on the way, such as a file where a folder should be, reports the path as
    // missing.
    if (locate(path, leaf) != FsStatus::Ok) {
        return EntryKind::Missing;
    }
    return leaf.kind;
}

FsStatus DriveFileSystem::openFile(const InstrumentPath& path, hostfile::Descriptor& file,
                                   std::uint64_t& size) const {
    if (path.isRoot()) {
        return FsStatus::IsFolder;
    }
    Leaf leaf;
    if (const FsStatus status = locate(path, leaf); status != FsStatus::Ok) {
        return status;
    }
    switch (leaf.kind) {
        case EntryKind::Missing:
            return FsStatus::NotFound;
        case EntryKind::Folder:
            return FsStatus::IsFolder;
        case EntryKind::Other:
            return FsStatus::Refused;
        case EntryKind::File:
            break;
    }
    // O_NONBLOCK keeps a pipe swapped in meanwhile from blocking the open; fstat then refuses it.
    file = hostfile::Descriptor(::openat(leaf.parent.get(), leaf.name.c_str(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        return errno == ENOENT ? FsStatus::NotFound : FsStatus::Refused;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        file = hostfile::Descriptor();
        return FsStatus::Refused;
    }
    // The size comes from the opened descriptor, so it belongs to the file actually opened.
    size = static_cast<std::uint64_t>(info.st_size);
    return FsStatus::Ok;
}

template <typename Fill>
FsStatus DriveFileSystem::replaceWith(Leaf& leaf, Fill fill) {
    switch (leaf.kind) {
        case EntryKind::Folder:
            return FsStatus::IsFolder;
        case EntryKind::Other:
            return FsStatus::Refused;
        case EntryKind::Missing:
            // Only new names must fit the naming rule; an existing file is replaced under its
            // current name.
            if (!nameAllowed(family_, leaf.name)) {
                return FsStatus::BadName;
            }
            break;
        case EntryKind::File:
            break;
    }
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and the target switches from the old contents to the new in one step.
    const std::string temp = tempName();
    hostfile::Descriptor out(::openat(leaf.parent.get(), temp.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.isOpen()) {
        return FsStatus::IoError;
    }
    bool written = fill(out.get());
    // The close runs even when the fill failed, and a close error counts as a failed write,
    // because write errors can first show up on close.
    written = out.close() == 0 && written;
    if (!written ||
        ::renameat(leaf.parent.get(), temp.c_str(), leaf.parent.get(), leaf.name.c_str()) != 0) {
        ::unlinkat(leaf.parent.get(), temp.c_str(), 0);
        return FsStatus::IoError;
    }
    return FsStatus::Ok;
}

FsStatus DriveFileSystem::writeFile(const InstrumentPath& path,
                                    std::span<const std::uint8_t> bytes) {
    if (path.isRoot()) {
        return FsStatus::IsFolder;
    }
    Leaf leaf;
    if (const FsStatus status = locate(path, leaf); status != FsStatus::Ok) {
        return status;
    }
    return replaceWith(leaf, [&](int fd) { return hostfile::writeAll(fd, bytes) == 0; });
}

FsStatus DriveFileSystem::copyFile(const InstrumentPath& from, const InstrumentPath& to) {
    hostfile::Descriptor source;
    std::uint64_t size = 0;
    // The source is opened first, so its errors are reported before any about the destination.
    if (const FsStatus status = openFile(from, source, size); status != FsStatus::Ok) {
        return status;
    }
    if (to.isRoot()) {
        return FsStatus::IsFolder;
    }
    Leaf leaf;
    if (const FsStatus status = locate(to, leaf); status != FsStatus::Ok) {
        return status;
    }
    if (leaf.kind == EntryKind::File) {
        // Copying a file onto itself would truncate it before it is read.
        struct stat target {};
        struct stat origin {};
        // Names resolve without regard to case, so copying "a.txt" to "A.TXT" can reach the same
        // file; equal device and inode numbers reveal it.
        if (::fstatat(leaf.parent.get(), leaf.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(source.get(), &origin) == 0 && target.st_dev == origin.st_dev &&
            target.st_ino == origin.st_ino) {
            return FsStatus::Refused;
        }
    }
    return replaceWith(leaf, [&](int fd) { return hostfile::copyAll(source.get(), fd) == 0; });
}

FsStatus DriveFileSystem::makeFolder(const InstrumentPath& path) {
    if (path.isRoot()) {
        // A root cannot be made; a served drive reports it as existing.
        return kindOf(path) == EntryKind::Folder ? FsStatus::AlreadyExists : FsStatus::NoDrive;
    }
    Leaf leaf;
    if (const FsStatus status = locate(path, leaf); status != FsStatus::Ok) {
        return status;
    }
    // Any entry already under the name, even a link or special file, counts as taken.
    if (leaf.kind != EntryKind::Missing) {
        return FsStatus::AlreadyExists;
    }
    if (!nameAllowed(family_, leaf.name)) {
        return FsStatus::BadName;
    }
    return ::mkdirat(leaf.parent.get(), leaf.name.c_str(), 0777) == 0 ? FsStatus::Ok
                                                                      : FsStatus::IoError;
}

FsStatus DriveFileSystem::removeFolder(const InstrumentPath& path) {
    return removeEntry(path, EntryKind::Folder);
}

FsStatus DriveFileSystem::deleteFile(const InstrumentPath& path) {
    return removeEntry(path, EntryKind::File);
}

FsStatus DriveFileSystem::removeEntry(const InstrumentPath& path, EntryKind wanted) {
    // Asking to remove a folder where a file is gives NotFolder; asking to delete a file where a
    // folder is gives IsFolder.
    const FsStatus wrongKind =
        wanted == EntryKind::Folder ? FsStatus::NotFolder : FsStatus::IsFolder;
    if (path.isRoot()) {
        return wanted == EntryKind::Folder ? FsStatus::Refused : FsStatus::IsFolder;
    }
    Leaf leaf;
    if (const FsStatus status = locate(path, leaf); status != FsStatus::Ok) {
        return status;
    }
    if (leaf.kind == EntryKind::Missing) {
        return FsStatus::NotFound;
    }
    if (leaf.kind == EntryKind::Other) {
        return FsStatus::Refused;
    }
    if (leaf.kind != wanted) {
        return wrongKind;
    }
    const int flags = wanted == EntryKind::Folder ? AT_REMOVEDIR : 0;
    if (::unlinkat(leaf.parent.get(), leaf.name.c_str(), flags) == 0) {
        return FsStatus::Ok;
    }
    // Removing a folder that still holds entries may fail with either ENOTEMPTY or EEXIST, so both
    // map to NotEmpty.
    return (errno == ENOTEMPTY || errno == EEXIST) ? FsStatus::NotEmpty : FsStatus::IoError;
}

}  // namespace kelvra::sim
