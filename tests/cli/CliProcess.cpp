/*
 * Runs kelvra-cli as a child process through posix_spawn and collects what it prints. Standard
 * output and error go to pipes; standard input is /dev/null or the slave side of a
 * pseudo-terminal, which may also take standard error. The parent polls every read end until each
 * one closes or the run limit passes, then reaps the child for its exit code.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <vector>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace kelvra::test {

namespace {

// Far beyond any run of the tests, even on a loaded machine; only a hung program reaches it.
constexpr auto kRunLimit = std::chrono::minutes(5);

// The terminal's descriptors must not stay open in the child beyond the ones dup2 places at 0 and
// 2. Otherwise the master would not report the slave closed when the program exits.
void closeOnExec(int fd) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Reads what is there into `into`; false once the other end is closed for good.
bool drain(int fd, std::string& into) {
    std::array<char, 65536> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(n));
        return true;
    }
    // Zero (end of file) and any other error both mean closed; only an interrupted or empty read
    // keeps the descriptor open.
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

CliRun runCli(const CliLaunch& launch) {
    CliRun run;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC removes the child's extra copies of the pipes at exec, leaving fds 1 and 2 as its
    // only write ends, so each pipe reports end of file once the program exits.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        run.finished = false;
        return run;
    }
    int master = -1;
    int slave = -1;
    // A pseudo-terminal is opened only when one of the two streams needs it.
    const bool terminal = launch.inputTerminal || launch.errorTerminal;
    if (terminal) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            run.finished = false;
            return run;
        }
        closeOnExec(master);
        closeOnExec(slave);
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, launch.inputTerminal ? slave : devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, launch.errorTerminal ? slave : errPipe[1], 2);
    if (!launch.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
    }
    const std::string program = launch.program.empty() ? KELVRA_CLI_PATH : launch.program;
    // argv[0] is the program itself; argv points into `words`, which has to stay alive until
    // posix_spawn returns.
    std::vector<std::string> words{program};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(devNull);
    if (slave >= 0) {
        ::close(slave);
    }
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        if (master >= 0) {
            ::close(master);
        }
        run.finished = false;
        return run;
    }
    if (!launch.typed.empty()) {
        // The terminal's line discipline keeps the typing until the program reads it.
        [[maybe_unused]] const ssize_t written =
            ::write(master, launch.typed.data(), launch.typed.size());
    }

    bool outOpen = true;
    bool errOpen = true;
    bool masterOpen = master >= 0;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (outOpen || errOpen || masterOpen) {
        std::vector<pollfd> fds;
        if (outOpen) {
            fds.push_back({outPipe[0], POLLIN, 0});
        }
        if (errOpen) {
            fds.push_back({errPipe[0], POLLIN, 0});
        }
        if (masterOpen) {
            fds.push_back({master, POLLIN, 0});
        }
        // Checked before each poll; after the kill the child is still reaped by waitpid below.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            run.finished = false;
            break;
        }
        // The one-second poll lets the deadline be checked even when the program prints nothing; a
        // failed or empty poll simply goes round again.
        if (::poll(fds.data(), fds.size(), 1000) <= 0) {
            continue;
        }
        for (const pollfd& p : fds) {
            // POLLHUP also lands here; drain then reads end of file and marks the stream closed.
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == outPipe[0]) {
                outOpen = drain(p.fd, run.out);
            } else if (p.fd == errPipe[0]) {
                errOpen = drain(p.fd, run.err);
            } else {
                // Once the program is gone, the terminal's master reads as an error.
                masterOpen = drain(p.fd, run.terminal);
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, including the kill at the deadline, gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (master >= 0) {
        ::close(master);
    }
    return run;
}

}  // namespace kelvra::test
