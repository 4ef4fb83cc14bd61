/*
 * Tests the layer that maps PC drive-letter paths onto host folders. DriveTable turns paths such
 * as C:\data into host paths and back, refusing any that would leave a drive folder or cannot be
 * expressed. FolderSearch lists a folder by wildcard through matchesPattern, and PcFileSystem,
 * PcFileReader and PcFileWriter read, write, copy, move and delete through the same table,
 * reporting errno-style codes through lastError. The fixture maps a fresh temporary folder as
 * drive C and gives helpers to set up and inspect it directly on the host.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PcFileSystem.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// One row of the wildcard table: a pattern, a file name, and whether the pattern is expected to
// match the name.
struct PatternCase {
    std::string_view pattern;
    std::string_view name;
    bool matches;
};

// The rows fix the rules: '*' takes any run including none, '?' exactly one character, ASCII
// letters compare without case, and the whole name must be used up, so one extra trailing
// character fails.
TEST(MatchesPattern, TableOfCases) {
    const PatternCase cases[] = {
        {"*", "anything.txt", true},
        {"*", "", true},
        {"*.*", "noext", false},
        {"*.*", "a.b", true},
        {"*.s2p", "Trace1.S2P", true},
        {"*.S2P", "trace1.s2p", true},
        {"*.s2p", "trace1.s2p.bak", false},
        {"trace?.s1p", "trace7.s1p", true},
        {"trace?.s1p", "trace.s1p", false},
        {"trace?.s1p", "trace12.s1p", false},
        {"??", "ab", true},
        {"??", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcZ", false},
        {"a*b*c", "abc", true},
        {"*ab", "aab", true},
        {"*ab", "abab", true},
        {"*a?c*", "xxabxaxc", true},
        {"exact", "exact", true},
        {"exact", "exactly", false},
        {"exact", "exac", false},
        {"", "", true},
        {"", "x", false},
        {"**", "x", true},
        {"a**", "a", true},
        {"?*", "", false},
        {"\xC4*", "\xE4x", false},  // case is folded for ASCII letters only
    };
    // Each row is checked on its own, and a failure message names the pattern and the name.
    for (const auto& c : cases) {
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

TEST(MatchesPattern, ManyStarsOnALongNameFinish) {
    // A backtracking matcher that retries every star combination would never finish this.
    const std::string name(20000, 'a');
    // 200 repetitions of '*a' against 20000 letters 'a' can match, since each pattern 'a' takes
    // one letter and the stars absorb the rest.
    std::string pattern;
    for (int i = 0; i < 200; ++i) {
        pattern += "*a";
    }
    EXPECT_TRUE(matchesPattern(pattern, name));
    // A trailing 'b' can never match a name made only of 'a', so the matcher must also reject in
    // bounded time.
    EXPECT_FALSE(matchesPattern(pattern + "b", name));
}

// Each test gets its own temporary folder mapped as fixed drive C with label SYSTEM, and a
// PcFileSystem built over that table.
class PcFileSystemTest : public ::testing::Test {
  protected:
    // dir_ is declared before fs_, so the folder already exists when the table is built from its
    // path.
    PcFileSystemTest() : fs_(tableFor(dir_.path())) {}

    static DriveTable tableFor(const std::filesystem::path& root) {
        DriveTable table;
        table.add({'C', root.string(), DriveType::Fixed, "SYSTEM", true});
        return table;
    }
    // Builds a host path under the drive folder without going through the mapping, so tests can
    // set up and inspect files directly.
    std::filesystem::path host(std::string_view relative) const { return dir_.path() / relative; }

    void put(std::string_view relative, std::string_view text) const {
        // Binary mode keeps the byte count equal to the string length.
        std::ofstream(host(relative), std::ios::binary) << text;
    }
    std::string text(std::string_view relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Directory iteration order is unspecified, so names are sorted before comparison.
    std::vector<std::string> namesIn(std::string_view relative) const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(host(relative))) {
            names.push_back(item.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs a whole FolderSearch and collects entries by name, failing the test if any name is
    // delivered twice. endError receives the final lastError, which tells apart how the search
    // ended: no more files, no file found, or no path.
    std::map<std::string, FoundEntry> search(std::string_view searchPath, int& endError) const {
        std::map<std::string, FoundEntry> found;
        FolderSearch search;
        FoundEntry entry;
        for (bool more = search.findFirst(fs_.drives(), searchPath, entry); more;
             more = search.findNext(entry)) {
            EXPECT_TRUE(found.emplace(entry.name, entry).second) << "twice: " << entry.name;
        }
        endError = search.lastError();
        return found;
    }
    static std::vector<std::uint8_t> bytesOf(std::string_view text) {
        return {text.begin(), text.end()};
    }

    test::TempDir dir_;
    PcFileSystem fs_;
};

// Drive letters ignore case, backslashes become slashes, and a name like '...' is ordinary rather
// than a parent reference.
TEST_F(PcFileSystemTest, DriveTableMapsBothWays) {
    const std::string root = dir_.path().string();
    struct Case {
        std::string_view pc;
        std::string host;
    };
    const Case cases[] = {
        {"C:\\", root},
        {"c:\\", root},
        {"C:\\data", root + "/data"},
        {"c:\\data\\x.s2p", root + "/data/x.s2p"},
        {"C:\\...\\a b", root + "/.../a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs_.drives().toHost(c.pc), c.host) << c.pc;
    }
    // toPc accepts a trailing slash and collapses repeated slashes.
    EXPECT_EQ(fs_.drives().toPc(root), "C:\\");
    EXPECT_EQ(fs_.drives().toPc(root + "/"), "C:\\");
    EXPECT_EQ(fs_.drives().toPc(root + "/data/x.s2p"), "C:\\data\\x.s2p");
    EXPECT_EQ(fs_.drives().toPc(root + "//data/"), "C:\\data");
    EXPECT_EQ(fs_.drives().toPc(root + "x/data"), std::nullopt);  // a sibling, not inside
    // A host name holding a backslash has no PC form, because the backslash would read as a
    // separator.
    EXPECT_EQ(fs_.drives().toPc(root + "/a\\b"), std::nullopt);
    // '..' would leave the drive folder, and a relative path has no drive, so neither maps.
    EXPECT_EQ(fs_.drives().toPc(root + "/../x"), std::nullopt);
    EXPECT_EQ(fs_.drives().toPc("data/x"), std::nullopt);

    DriveTable table = fs_.drives();
    // The lower-case letter is reported as D, and the folder's trailing slash does not double up
    // when a name is appended.
    table.add({'d', root + "/media/", DriveType::Removable, "STICK", true});
    table.add({'R', "/", DriveType::Fixed, "", true});
    EXPECT_EQ(table.toHost("D:\\x"), root + "/media/x");
    EXPECT_EQ(table.toHost("r:\\etc\\hosts"), "/etc/hosts");
    // The most specific drive folder wins.
    EXPECT_EQ(table.toPc(root + "/media/x"), "D:\\x");
    // 'mediax' only shares a prefix with 'media', so it is not inside D and falls back to C.
    EXPECT_EQ(table.toPc(root + "/mediax"), "C:\\mediax");
    // /etc/hosts lies only under R's '/', so R is chosen; C's folder is the temporary directory.
    EXPECT_EQ(table.toPc("/etc/hosts"), "R:\\etc\\hosts");
}

TEST_F(PcFileSystemTest, PathsThatEscapeOrCannotBeMappedAreRefused) {
    // Refused forms: any '.' or '..' component, unknown or non-letter drives, no backslash after
    // the colon, empty components from doubled or trailing backslashes, forward slashes, and the
    // empty string.
    const std::string_view refused[] = {
        "C:\\..\\x", "C:\\a\\..\\..", "C:\\.\\x", "C:\\..", "C:\\a\\.",   "Q:\\x",
        "data\\x",   "\\x",           "C:",       "C:x",    "C:\\a\\\\b", "C:\\a\\",
        "C:\\a/b",   "C:\\../x",      "1:\\x",    "",       "C:/x",       "C:\\a\\b\\",
    };
    for (std::string_view path : refused) {
        EXPECT_EQ(fs_.drives().toHost(path), std::nullopt) << path;
    }
    // The 6-character view keeps an embedded NUL, which no host path can carry, so it is refused
    // too.
    EXPECT_EQ(fs_.drives().toHost(std::string_view("C:\\a\0b", 6)), std::nullopt);

    // Refused before anything is touched: nothing appears beside the drive folder.
    const auto before = namesIn("..");
    EXPECT_FALSE(fs_.writeFile("C:\\..\\escaped", bytesOf("x")));
    // A refused path sets lastError to EINVAL.
    EXPECT_EQ(fs_.lastError(), EINVAL);
    EXPECT_FALSE(fs_.createFolder("C:\\..\\escaped"));
    EXPECT_EQ(namesIn(".."), before);
    int endError = 0;
    EXPECT_TRUE(search("C:\\..\\*", endError).empty());
    // A search on a refused path yields no entries and ends with kErrorPathNotFound.
    EXPECT_EQ(endError, kErrorPathNotFound);
}

TEST_F(PcFileSystemTest, DriveTypeAndVolumeLabel) {
    DriveTable table = fs_.drives();
    // E has an existing folder but was added with the last field false, and its label is reported
    // absent.
    table.add({'E', dir_.path().string(), DriveType::CdRom, "", false});
    table.add({'G', (dir_.path() / "gone").string(), DriveType::Fixed, "OLD", true});
    EXPECT_EQ(table.driveType("C:\\"), DriveType::Fixed);
    EXPECT_EQ(table.driveType("c:\\"), DriveType::Fixed);
    EXPECT_EQ(table.volumeLabel("c:\\"), "SYSTEM");
    EXPECT_EQ(table.driveType("E:\\"), DriveType::CdRom);
    EXPECT_EQ(table.volumeLabel("E:\\"), std::nullopt);
    // A mapping whose host folder does not exist reports NoRootDir and no label.
    EXPECT_EQ(table.driveType("G:\\"), DriveType::NoRootDir);
    EXPECT_EQ(table.volumeLabel("G:\\"), std::nullopt);
    // Only an exact root such as 'C:\' names a drive; anything else is NoRootDir with no label.
    for (std::string_view notRoot : {"Z:\\", "C:", "C:\\x", "C", ""}) {
        EXPECT_EQ(table.driveType(notRoot), DriveType::NoRootDir) << notRoot;
        EXPECT_EQ(table.volumeLabel(notRoot), std::nullopt) << notRoot;
    }
}

TEST(DriveTableDefault, RemovableMediaTakeTheNextFreeLetters) {
    const std::string mounts =
        "/dev/vda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\n"
        "/dev/sdc1 /run/media/ann/CAMERA exfat rw 0 0\n"
        "/dev/sdb1 /media/ann/MY\\040STICK vfat rw 0 0\n"
        "/dev/vda2 /boot ext4 rw 0 0\n"
        "tmpfs /mnt tmpfs rw 0 0\n"
        "/dev/sdd1 /mnt/usb ext4 rw 0 0\n"
        "/dev/sde1 /mnt/e vfat rw 0 0\n"
        "/dev/sdf1 /mnt/f vfat rw 0 0\n"
        "/dev/sdg1 /mnt/g vfat rw 0 0\n"
        "broken-line-without-fields";
    // The mounts text gives '/' as C and the home folder as a fixed drive, whose trailing slash is
    // dropped. The repeated stick line yields one drive, while /boot, the tmpfs on /mnt and the
    // line without fields yield none.
    const DriveTable table = DriveTable::fromMounts("/home/ann/", mounts);
    struct Expected {
        char letter;
        std::string_view folder;
        DriveType type;
        std::string_view label;
    };
    const Expected expected[] = {
        {'C', "/", DriveType::Fixed, ""},
        {'D', "/media/ann/MY STICK", DriveType::Removable, "MY STICK"},
        {'E', "/run/media/ann/CAMERA", DriveType::Removable, "CAMERA"},
        {'F', "/mnt/usb", DriveType::Removable, "usb"},
        {'G', "/mnt/e", DriveType::Removable, "e"},
        {'H', "/home/ann", DriveType::Fixed, "ann"},
        {'I', "/mnt/f", DriveType::Removable, "f"},
        {'J', "/mnt/g", DriveType::Removable, "g"},
    };
    // mappings() must list exactly these drives in exactly this order.
    ASSERT_EQ(table.mappings().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const DriveMapping& got = table.mappings()[i];
        EXPECT_EQ(got.letter, expected[i].letter);
        EXPECT_EQ(got.hostFolder, expected[i].folder);
        EXPECT_EQ(got.type, expected[i].type);
        EXPECT_EQ(got.label, expected[i].label);
    }

    // systemDefault reads the real machine, so only C mapped to the host root is checked.
    const DriveTable machine = DriveTable::systemDefault();
    EXPECT_EQ(machine.toHost("C:\\etc"), "/etc");
    EXPECT_EQ(machine.driveType("C:\\"), DriveType::Fixed);
}

// Attributes come from the host: folders and links to them are Directory, dot names are Hidden, a
// file without owner write is ReadOnly, and regular files and links to them are Archive with the
// target's size. Anything else, such as a fifo or a dangling link, is System with size 0.
TEST_F(PcFileSystemTest, SearchDeliversEntriesWithTheirAttributes) {
    std::filesystem::create_directory(host("sub"));
    std::filesystem::create_directory(host(".config"));
    put("plain.txt", "12345");
    put(".profile", "x");
    put("locked.txt", "ro");
    std::filesystem::permissions(host("locked.txt"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read);
    // A host name containing a backslash cannot be written as a PC name, so the search must leave
    // it out.
    put("back\\slash", "unreachable");
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("plain.txt", host("link"));
    std::filesystem::create_symlink("nowhere", host("dangling"));
    std::filesystem::create_directory_symlink("sub", host("sublink"));
    { std::ofstream(host("huge")); }
    // 5 GiB checks that sizes above 32 bits come through whole; the file is sparse, so it takes no
    // disk space.
    std::filesystem::resize_file(host("huge"), std::uint64_t{5} << 30);  // sparse

    int endError = 0;
    const auto found = search("C:\\*", endError);
    // A full listing ends with kErrorNoMoreFiles, and '.' and '..' are among the entries.
    EXPECT_EQ(endError, kErrorNoMoreFiles);
    using namespace FileAttribute;
    const std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> expected = {
        {".", {Directory, 0}},
        {"..", {Directory, 0}},
        {"sub", {Directory, 0}},
        {"sublink", {Directory, 0}},
        {".config", {Directory | Hidden, 0}},
        {"plain.txt", {Archive, 5}},
        {"link", {Archive, 5}},
        {".profile", {Archive | Hidden, 1}},
        {"locked.txt", {Archive | ReadOnly, 2}},
        {"pipe", {System, 0}},
        {"dangling", {System, 0}},
        {"huge", {Archive, std::uint64_t{5} << 30}},
    };
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& [name, attributesAndSize] : expected) {
        const auto at = found.find(name);
        ASSERT_NE(at, found.end()) << name;
        EXPECT_EQ(at->second.attributes, attributesAndSize.first) << name;
        EXPECT_EQ(at->second.size, attributesAndSize.second) << name;
    }
}

TEST_F(PcFileSystemTest, SearchPatternAndErrors) {
    std::filesystem::create_directory(host("data"));
    std::filesystem::create_directory(host("data/old.TXT"));
    put("data/a.txt", "");
    put("data/b.dat", "");
    std::filesystem::create_directory_symlink(host("data"), host("via"));

    struct Case {
        std::string_view searchPath;
        std::vector<std::string> names;
        int endError;
    };
    const Case cases[] = {
        {"C:\\data\\*.txt", {"a.txt", "old.TXT"}, kErrorNoMoreFiles},
        {"c:\\DATA\\*", {}, kErrorPathNotFound},  // host names keep their case
        {"C:\\via\\?.???", {"a.txt", "b.dat"}, kErrorNoMoreFiles},
        {"C:\\data\\*.s2p", {}, kErrorFileNotFound},
        {"C:\\data\\", {}, kErrorFileNotFound},
        {"C:\\missing\\*", {}, kErrorPathNotFound},
        {"C:\\data\\a.txt\\*", {}, kErrorPathNotFound},
        {"Q:\\*", {}, kErrorPathNotFound},
        {"*", {}, kErrorPathNotFound},
    };
    for (const auto& c : cases) {
        int endError = 0;
        std::vector<std::string> names;
        for (const auto& [name, entry] : search(c.searchPath, endError)) {
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names) << c.searchPath;
        EXPECT_EQ(endError, c.endError) << c.searchPath;
    }

    // Past its end a search stays ended.
    FolderSearch ended;
    FoundEntry entry;
    ASSERT_TRUE(ended.findFirst(fs_.drives(), "C:\\data\\b.*", entry));
    // Calling findNext again after the end keeps returning false with the same error.
    EXPECT_FALSE(ended.findNext(entry));
    EXPECT_FALSE(ended.findNext(entry));
    EXPECT_EQ(ended.lastError(), kErrorNoMoreFiles);
}

// writeFile replaces the whole content, also with empty content, and only the two target files
// remain, so no temporary file is left behind.
TEST_F(PcFileSystemTest, WriteCreatesAndReplacesWithoutLeavingATemporaryFile) {
    ASSERT_TRUE(fs_.writeFile("C:\\new.bin", bytesOf("first")));
    ASSERT_TRUE(fs_.writeFile("C:\\new.bin", bytesOf("second, longer")));
    ASSERT_TRUE(fs_.writeFile("C:\\empty.bin", {}));
    EXPECT_EQ(text("new.bin"), "second, longer");
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"empty.bin", "new.bin"}));

    std::vector<std::uint8_t> read;
    ASSERT_TRUE(fs_.readFile("C:\\new.bin", read));
    EXPECT_EQ(read, bytesOf("second, longer"));
    // 14 is the length of 'second, longer'.
    EXPECT_EQ(fs_.fileSize("C:\\new.bin"), 14u);
    EXPECT_TRUE(fs_.fileExists("C:\\empty.bin"));
    EXPECT_FALSE(fs_.folderExists("C:\\empty.bin"));
    EXPECT_TRUE(fs_.folderExists("C:\\"));

    // Writing through a link changes the file it points to and keeps the link.
    std::filesystem::create_symlink("new.bin", host("alias"));
    ASSERT_TRUE(fs_.writeFile("C:\\alias", bytesOf("through")));
    EXPECT_TRUE(std::filesystem::is_symlink(host("alias")));
    EXPECT_EQ(text("new.bin"), "through");

    // A missing parent folder is not created; the write fails with ENOENT.
    EXPECT_FALSE(fs_.writeFile("C:\\missing\\x.bin", bytesOf("x")));
    EXPECT_EQ(fs_.lastError(), ENOENT);
}

TEST_F(PcFileSystemTest, StreamsReadAndWriteInPieces) {
    put("old.bin", "old content");
    {
        // A writer that goes without commit leaves the old file as it was and nothing else.
        PcFileWriter writer;
        // create, write and commit return 0 on success and an errno value otherwise.
        ASSERT_EQ(writer.create(fs_.drives(), "C:\\old.bin"), 0);
        ASSERT_EQ(writer.write(bytesOf("half")), 0);
    }
    EXPECT_EQ(text("old.bin"), "old content");
    // Only old.bin remains, so the dropped writer left no partial file behind.
    EXPECT_EQ(namesIn(""), std::vector<std::string>{"old.bin"});

    PcFileWriter writer;
    ASSERT_EQ(writer.create(fs_.drives(), "C:\\old.bin"), 0);
    ASSERT_EQ(writer.write(bytesOf("new ")), 0);
    ASSERT_EQ(writer.write(bytesOf("pieces")), 0);
    // commit puts the accumulated pieces in place of the old file.
    ASSERT_EQ(writer.commit(), 0);
    EXPECT_EQ(text("old.bin"), "new pieces");

    PcFileReader reader;
    ASSERT_EQ(reader.open(fs_.drives(), "C:\\old.bin"), 0);
    // size reports the whole file, 10 bytes, before any read.
    EXPECT_EQ(reader.size(), 10u);
    std::vector<std::uint8_t> piece(4);
    std::string back;
    // read returns the count placed in the 4-byte buffer, here 4, 4 and then 2, and a value of 0
    // or less ends the loop.
    for (std::int64_t n; (n = reader.read(piece)) > 0;) {
        back.append(piece.begin(), piece.begin() + n);
    }
    EXPECT_EQ(back, "new pieces");

    std::filesystem::create_directory(host("dir"));
    PcFileWriter refused;
    // A folder as target makes create fail with EISDIR; opening a folder for reading fails with
    // some nonzero code, and an escaping path with EINVAL.
    EXPECT_EQ(refused.create(fs_.drives(), "C:\\dir"), EISDIR);
    EXPECT_NE(PcFileReader().open(fs_.drives(), "C:\\dir"), 0);
    EXPECT_EQ(PcFileReader().open(fs_.drives(), "C:\\..\\x"), EINVAL);
}

// Each failed write below must leave the existing file unchanged and add nothing to the folder.
TEST_F(PcFileSystemTest, FailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    put("keep.bin", "old contents");
    std::filesystem::create_directory(host("folder"));
    put("locked.bin", "locked");
    std::filesystem::permissions(host("locked.bin"), std::filesystem::perms::owner_read);
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    const auto before = namesIn("");

    // A file size limit makes the write itself fail part-way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ turns the over-limit write into an EFBIG error instead of ending the test
    // process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 4096-byte limit is far below the 100000 bytes written, so the write fails part-way.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = fs_.writeFile("C:\\keep.bin", std::vector<std::uint8_t>(100000, 7));
    // lastError is read before the limit is restored, and both limit and handler are restored
    // before any check runs.
    const int error = fs_.lastError();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);

    EXPECT_FALSE(fs_.writeFile("C:\\locked.bin", bytesOf("new")));
    // The file has only owner read, so replacing it fails with EACCES.
    EXPECT_EQ(fs_.lastError(), EACCES);
    EXPECT_FALSE(fs_.writeFile("C:\\folder", bytesOf("new")));
    EXPECT_EQ(fs_.lastError(), EISDIR);
    EXPECT_FALSE(fs_.writeFile("C:\\pipe", bytesOf("new")));  // would block for a reader
    // A fifo target is refused with EINVAL.
    EXPECT_EQ(fs_.lastError(), EINVAL);

    EXPECT_EQ(text("keep.bin"), "old contents");
    EXPECT_EQ(text("locked.bin"), "locked");
    // Comparing with the earlier listing proves the failed writes left no temporary files.
    EXPECT_EQ(namesIn(""), before);
}

// readFile clears the output vector on failure, even when it held stale bytes.
TEST_F(PcFileSystemTest, ReadRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(host("folder"));
    std::vector<std::uint8_t> bytes = bytesOf("stale");
    EXPECT_FALSE(fs_.readFile("C:\\pipe", bytes));  // returns at once, no writer needed
    EXPECT_EQ(fs_.lastError(), EINVAL);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(fs_.readFile("C:\\folder", bytes));
    EXPECT_EQ(fs_.lastError(), EISDIR);
    EXPECT_FALSE(fs_.readFile("C:\\missing", bytes));
    EXPECT_EQ(fs_.lastError(), ENOENT);
    // A fifo is not a file for fileExists, and a folder has no fileSize.
    EXPECT_FALSE(fs_.fileExists("C:\\pipe"));
    EXPECT_EQ(fs_.fileSize("C:\\folder"), std::nullopt);
}

// The third argument refuses an existing target with EEXIST when true; when false the target is
// overwritten.
TEST_F(PcFileSystemTest, CopyWithAndWithoutOverwrite) {
    put("source.s2p", "new data");
    put("target.s2p", "precious");
    // Owner execute is set on the source so the copy can be checked to carry it.
    std::filesystem::permissions(host("source.s2p"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::owner_exec);

    EXPECT_FALSE(fs_.copyFile("C:\\source.s2p", "C:\\target.s2p", true));
    EXPECT_EQ(fs_.lastError(), EEXIST);
    EXPECT_EQ(text("target.s2p"), "precious");

    ASSERT_TRUE(fs_.copyFile("C:\\source.s2p", "C:\\target.s2p", false));
    EXPECT_EQ(text("target.s2p"), "new data");
    ASSERT_TRUE(fs_.copyFile("C:\\source.s2p", "C:\\fresh.s2p", true));
    EXPECT_EQ(text("fresh.s2p"), "new data");
    EXPECT_TRUE((std::filesystem::status(host("fresh.s2p")).permissions() &
                 std::filesystem::perms::owner_exec) != std::filesystem::perms::none);
    // Onto itself: the file stays whole.
    ASSERT_TRUE(fs_.copyFile("C:\\source.s2p", "C:\\source.s2p", false));
    EXPECT_EQ(text("source.s2p"), "new data");

    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    // A fifo source cannot be copied.
    EXPECT_FALSE(fs_.copyFile("C:\\pipe", "C:\\from-pipe", false));
    EXPECT_FALSE(fs_.copyFile("C:\\missing", "C:\\from-missing", false));
    EXPECT_EQ(fs_.lastError(), ENOENT);
    // Failed copies leave no target files behind.
    EXPECT_EQ(namesIn(""),
              (std::vector<std::string>{"fresh.s2p", "pipe", "source.s2p", "target.s2p"}));
}

// move never replaces anything: an existing file or folder target fails and both sides stay as
// they were.
TEST_F(PcFileSystemTest, MoveRefusesAnExistingTarget) {
    put("a.txt", "a");
    put("b.txt", "b");
    std::filesystem::create_directory(host("dir"));
    std::filesystem::create_directory(host("other"));

    EXPECT_FALSE(fs_.move("C:\\a.txt", "C:\\b.txt"));
    EXPECT_EQ(fs_.lastError(), EEXIST);
    EXPECT_FALSE(fs_.move("C:\\a.txt", "C:\\dir"));
    EXPECT_FALSE(fs_.move("C:\\dir", "C:\\other"));
    EXPECT_EQ(text("a.txt"), "a");
    EXPECT_EQ(text("b.txt"), "b");

    ASSERT_TRUE(fs_.move("C:\\a.txt", "C:\\dir\\moved.txt"));
    EXPECT_EQ(text("dir/moved.txt"), "a");
    ASSERT_TRUE(fs_.move("C:\\dir", "C:\\other\\dir2"));
    EXPECT_EQ(text("other/dir2/moved.txt"), "a");
    // A folder cannot be moved into its own subtree.
    EXPECT_FALSE(fs_.move("C:\\other", "C:\\other\\dir2\\inside"));
    EXPECT_FALSE(fs_.move("C:\\missing", "C:\\x"));
    EXPECT_EQ(fs_.lastError(), ENOENT);
    // The drive root itself cannot be moved; lastError is EINVAL.
    EXPECT_FALSE(fs_.move("C:\\", "C:\\other\\root"));
    EXPECT_EQ(fs_.lastError(), EINVAL);
    // Only b.txt and other remain, with every earlier move landing inside other.
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"b.txt", "other"}));
}

TEST_F(PcFileSystemTest, MoveAcrossFileSystemsCopiesFilesOnly) {
    std::error_code ignored;
    // The test needs /dev/shm on a separate device, so it skips when that is not available.
    if (!std::filesystem::is_directory("/dev/shm", ignored)) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    std::string pattern = "/dev/shm/kelvra-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Removes the created folder when the test leaves, also after a skip or a failed assertion.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{pattern};
    struct stat here {};
    struct stat there {};
    ASSERT_EQ(::stat(dir_.path().c_str(), &here), 0);
    ASSERT_EQ(::stat(pattern.c_str(), &there), 0);
    // An equal st_dev means one file system, where the cross-device path would never be taken.
    if (here.st_dev == there.st_dev) {
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    DriveTable table = fs_.drives();
    table.add({'D', pattern, DriveType::RamDisk, "", true});
    // A separate PcFileSystem is needed because fs_ only knows drive C.
    PcFileSystem fs(table);
    put("far.bin", "travels");
    std::filesystem::create_directory(host("folder"));

    // A file is copied to the other device and the source removed.
    ASSERT_TRUE(fs.move("C:\\far.bin", "D:\\far.bin"));
    EXPECT_FALSE(std::filesystem::exists(host("far.bin")));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(fs.readFile("D:\\far.bin", bytes));
    EXPECT_EQ(bytes, bytesOf("travels"));
    // A folder cannot cross devices: move fails with EXDEV and the folder stays where it was.
    EXPECT_FALSE(fs.move("C:\\folder", "D:\\folder"));
    EXPECT_EQ(fs.lastError(), EXDEV);
    EXPECT_TRUE(std::filesystem::is_directory(host("folder")));
}

TEST_F(PcFileSystemTest, FoldersAndDeletion) {
    ASSERT_TRUE(fs_.createFolder("C:\\data"));
    // Creating an existing folder fails with EEXIST.
    EXPECT_FALSE(fs_.createFolder("C:\\data"));
    EXPECT_EQ(fs_.lastError(), EEXIST);
    put("data/x.txt", "x");

    // A non-empty folder is not removed; its content stays and lastError is ENOTEMPTY.
    EXPECT_FALSE(fs_.removeFolder("C:\\data"));
    EXPECT_EQ(fs_.lastError(), ENOTEMPTY);
    EXPECT_EQ(text("data/x.txt"), "x");
    // deleteFile does not remove folders.
    EXPECT_FALSE(fs_.deleteFile("C:\\data"));
    EXPECT_TRUE(fs_.folderExists("C:\\data"));

    ASSERT_TRUE(fs_.deleteFile("C:\\data\\x.txt"));
    // Deleting the same file twice gives ENOENT the second time.
    EXPECT_FALSE(fs_.deleteFile("C:\\data\\x.txt"));
    EXPECT_EQ(fs_.lastError(), ENOENT);
    ASSERT_TRUE(fs_.removeFolder("C:\\data"));
    EXPECT_FALSE(fs_.folderExists("C:\\data"));

    // The drive folder itself is never removed, even when empty.
    EXPECT_FALSE(fs_.removeFolder("C:\\"));
    // Refusing the drive root sets EINVAL.
    EXPECT_EQ(fs_.lastError(), EINVAL);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path()));
}

}  // namespace
}  // namespace kelvra
