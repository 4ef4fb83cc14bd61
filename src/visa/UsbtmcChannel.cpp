/*
 * A Channel over the Linux usbtmc driver's device file. findUsbtmcDevice matches a sysfs usbtmc
 * entry by vendor, product and serial, and open opens the device non-blocking together with a wake
 * pipe. write and read retry non-blocking system calls and poll between tries. Every poll watches
 * both the device and the pipe, so abort, which sets aborted_ and writes a byte to the pipe, ends
 * a wait at once; clearAbort resets both. Waits are cut into slices of at most kDriverTimeoutMs
 * and checked against the caller's deadline after each one.
 */
#include "UsbtmcChannel.h"

#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>

namespace kelvra::visa {

namespace {

// The driver gives up a silent transfer after this long; the read is then asked for again,
// so an instrument may take as long as the caller allows, and an abort is seen within it.
constexpr std::uint32_t kDriverTimeoutMs = 1000;

// A missing file gives an empty line. Only trailing carriage returns and spaces are trimmed, so
// "1ab1 \r" compares as "1ab1".
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// The sysfs ID files hold bare hexadecimal without "0x": "1ab1" becomes 0x1AB1. Empty text or
// trailing characters fail.
bool hexId(const std::string& text, std::uint16_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    return !text.empty() && error == std::errc() && stop == end;
}

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, never a negative count.
std::uint32_t remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
}

Clock::time_point deadlineOf(std::uint32_t timeoutMs) {
    // The largest time point stands for the infinite timeout, instead of adding VI_TMO_INFINITE
    // milliseconds to now.
    if (timeoutMs == VI_TMO_INFINITE) {
        return Clock::time_point::max();
    }
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

// Every "usbtmcN" entry under the usbmisc class has a "device" link that resolves to the USB
// interface. The parent folder of that interface is the USB device, which holds idVendor,
// idProduct and serial. The first match wins, for example usbtmc0 becomes devRoot/usbtmc0. A
// missing class folder gives an empty loop and false.
bool findUsbtmcDevice(const std::filesystem::path& sysfsRoot, const std::filesystem::path& devRoot,
                      std::uint16_t vendorId, std::uint16_t productId, std::string_view serial,
                      std::filesystem::path& deviceFile) {
    std::error_code error;
    const std::filesystem::path classFolder = sysfsRoot / "class" / "usbmisc";
    for (const auto& entry : std::filesystem::directory_iterator(classFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("usbtmc")) {
            continue;
        }
        const std::filesystem::path interface =
            std::filesystem::canonical(entry.path() / "device", error);
        // An entry whose link does not resolve is skipped.
        if (error) {
            error.clear();
            continue;
        }
        const std::filesystem::path device = interface.parent_path();
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
        if (hexId(firstLine(device / "idVendor"), vendor) && vendor == vendorId &&
            hexId(firstLine(device / "idProduct"), product) && product == productId &&
            firstLine(device / "serial") == serial) {
            deviceFile = devRoot / name;
            return true;
        }
    }
    return false;
}

// `channel` is set only on success. On each failure the caller's pointer is left as it was, and
// the partly built channel is destroyed along with any descriptors it had opened.
ViStatus UsbtmcChannel::open(const std::filesystem::path& deviceFile,
                             std::unique_ptr<UsbtmcChannel>& channel, std::string& detail) {
    std::unique_ptr<UsbtmcChannel> fresh(new UsbtmcChannel());
    fresh->device_ = hostfile::Descriptor(
        ::open(deviceFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fresh->device_.isOpen()) {
        detail = deviceFile.string() + ": " + std::strerror(errno);
        // A device file held elsewhere (EBUSY) reports busy, and every other open error reports
        // the resource as not found.
        return errno == EBUSY ? VI_ERROR_RSRC_BUSY : VI_ERROR_RSRC_NFOUND;
    }
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        detail = std::string("wake pipe: ") + std::strerror(errno);
        return VI_ERROR_SYSTEM_ERROR;
    }
    fresh->wakeRead_ = hostfile::Descriptor(ends[0]);
    fresh->wakeWrite_ = hostfile::Descriptor(ends[1]);
    // Settings of the driver; a device file of another kind refuses them, which changes nothing.
    std::uint32_t timeout = kDriverTimeoutMs;
    ::ioctl(fresh->device_.get(), USBTMC_IOCTL_SET_TIMEOUT, &timeout);
    std::uint8_t autoAbort = 1;
    ::ioctl(fresh->device_.get(), USBTMC_IOCTL_AUTO_ABORT, &autoAbort);
    channel = std::move(fresh);
    return VI_SUCCESS;
}

// Returns false only when aborted_ is set after the poll, whatever poll returned. Otherwise it
// returns true, with timedOut set when poll ran out. A poll error counts as no timeout, and the
// caller's loop then tries again.
bool UsbtmcChannel::waitReady(short events, std::uint32_t timeoutMs, bool& timedOut) {
    timedOut = false;
    pollfd fds[2] = {{device_.get(), events, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int wait = timeoutMs == VI_TMO_INFINITE ? -1 : static_cast<int>(timeoutMs);
    const int result = ::poll(fds, 2, wait);
    if (aborted_) {
        return false;
    }
    timedOut = result == 0;
    return true;
}

ViStatus UsbtmcChannel::write(std::span<const char> bytes, bool end, std::uint32_t timeoutMs,
                              std::size_t& written) {
    written = 0;
    // endOfMessage_ remembers the driver's END setting, so the ioctl runs only when `end` changes
    // between writes.
    if (end != endOfMessage_) {
        // Only the driver can leave END off a write; without it every write ends a message.
        std::uint8_t value = end ? 1 : 0;
        ::ioctl(device_.get(), USBTMC_IOCTL_EOM_ENABLE, &value);
        endOfMessage_ = end;
    }
    const Clock::time_point deadline = deadlineOf(timeoutMs);
    while (written < bytes.size()) {
        if (aborted_) {
            return VI_ERROR_ABORT;
        }
        const ssize_t n = ::write(device_.get(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN means the device is not ready yet, and ETIMEDOUT means the driver's own limit
        // passed. Both, like EINTR and a zero-byte write, lead to a wait and another try.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            return VI_ERROR_IO;
        }
        bool timedOut = false;
        // With a 2500 ms timeout the waits last at most 1000, 1000 and 500 ms. After that
        // remainingMs is 0 and the write ends with VI_ERROR_TMO.
        if (!waitReady(POLLOUT, std::min(remainingMs(deadline), kDriverTimeoutMs), timedOut)) {
            return VI_ERROR_ABORT;
        }
        if (remainingMs(deadline) == 0) {
            return VI_ERROR_TMO;
        }
    }
    return VI_SUCCESS;
}

ViStatus UsbtmcChannel::read(std::span<char> into, const ReadSettings& settings, std::size_t& got) {
    got = 0;
    // An empty buffer already counts as full, so the device is never touched.
    if (into.empty()) {
        return VI_SUCCESS_MAX_CNT;
    }
    const Clock::time_point deadline = deadlineOf(settings.timeoutMs);
    for (;;) {
        if (aborted_) {
            return VI_ERROR_ABORT;
        }
        // One read is one transfer of the driver: it returns at the end of the message or when
        // the count is reached.
        const ssize_t n = ::read(device_.get(), into.data(), into.size());
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            // A message shorter than the buffer gives VI_SUCCESS, including a zero-byte read, and
            // one that fills the buffer gives VI_SUCCESS_MAX_CNT.
            return got == into.size() ? VI_SUCCESS_MAX_CNT : VI_SUCCESS;
        }
        const int error = errno;
        if (error != EAGAIN && error != EINTR && error != ETIMEDOUT) {
            return VI_ERROR_IO;
        }
        // The deadline is checked before waiting, so a driver ETIMEDOUT that comes after the
        // caller's time is over ends the read here.
        if (remainingMs(deadline) == 0) {
            return VI_ERROR_TMO;
        }
        bool timedOut = false;
        // Only EAGAIN polls. After EINTR or ETIMEDOUT the read is tried again at once, because the
        // driver's own timeout has already spent that wait.
        if (error == EAGAIN &&
            !waitReady(POLLIN, std::min(remainingMs(deadline), kDriverTimeoutMs), timedOut)) {
            return VI_ERROR_ABORT;
        }
    }
}

void UsbtmcChannel::abort() {
    // The flag is set before the byte is written, so a poll woken by the byte already sees
    // aborted_. If the pipe is full the byte is lost, but the pipe is already readable.
    aborted_ = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_.get(), &byte, 1);
}

void UsbtmcChannel::clearAbort() {
    // The pipe is drained until the non-blocking read fails, so that stale bytes cannot wake the
    // next poll at once.
    aborted_ = false;
    char drained[64];
    while (::read(wakeRead_.get(), drained, sizeof drained) > 0) {
    }
}

}  // namespace kelvra::visa
