/*
 * Answers small questions about the host and starts other programs. The version record, host name
 * and executable path each come from fixed data or one system call. findOnPath walks PATH the way
 * a shell would, and startDetached runs a program in its own session through a double fork. No
 * state is kept between calls except the version record, which is built once on first use.
 */
#include "platform/HostServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "resources/Version.h"

namespace kelvra {

const VersionRecord& versionRecord() {
    static const VersionRecord record{kProductName, kFileDescription, kProductVersion};
    return record;
}

std::string computerName() {
    std::array<char, 256> name{};
    // Only size - 1 bytes are offered, so the zero-filled last byte ends the string even when the
    // name is cut short.
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return "PC";
    }
    return std::string(name.data());
}

std::string modulePath() {
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating NUL, so the string is built from the returned length.
    return std::string(path.data(), static_cast<std::size_t>(n));
}

std::string findOnPath(std::string_view program) {
    if (program.empty()) {
        return {};
    }
    if (program.find('/') != std::string_view::npos) {
        const std::string copy(program);
        return ::access(copy.c_str(), X_OK) == 0 ? copy : std::string{};
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH entry, as in "/usr/bin::/bin", stands for the current folder, so the
        // second candidate there is "./name".
        if (dir.empty()) {
            dir = ".";
        }
        std::string candidate = dir + "/" + std::string(program);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
}

bool startDetached(std::string_view program, std::span<const std::string> arguments) {
    std::vector<std::string> words;
    words.emplace_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through a close-on-exec pipe: end of file means it ran.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The intermediate child exits at once, so the waitpid below returns quickly while the
        // grandchild, not a child of this process, runs on unwaited in its own session.
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        ::execvp(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Success needs the intermediate child to exit with 0 (its fork worked) and the pipe to reach
    // end of file with no errno written.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace kelvra
