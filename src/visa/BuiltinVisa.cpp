/*
 * Serves a VISA-style session API over VXI-11 and USBTMC channels. Managers, sessions and event
 * contexts draw their handles from one counter, so a handle names exactly one kind of object, and
 * all maps are guarded by mutex_. One worker thread runs queued asynchronous reads and writes one
 * at a time, across all sessions, in queue order. It posts each result as a completion that
 * waitOnEvent turns into an event-context handle for getAttribute to read and close to free.
 * changed_ signals every change of queue, completions, running job or closing state. Channel I/O,
 * aborts and teardown happen with the lock released.
 */
#include "BuiltinVisa.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "ResourceName.h"
#include "StatusDescription.h"
#include "UsbtmcChannel.h"
#include "Vxi11Channel.h"

namespace kelvra::visa {

namespace {

// How long an abort may take before the connection is cut under the transfer.
constexpr std::chrono::seconds kAbortGrace{3};

// Only the I/O-completion event is served, and only queued.
ViStatus checkEventCall(const void* session, ViEventType event, std::uint16_t mechanism) {
    // The null check comes first, so an unknown handle reports INV_OBJECT whatever event or
    // mechanism was asked for.
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (event != VI_EVENT_IO_COMPLETION && event != VI_ALL_ENABLED_EVENTS) {
        return VI_ERROR_INV_EVENT;
    }
    return mechanism == VI_QUEUE ? VI_SUCCESS : VI_ERROR_INV_MECH;
}

}  // namespace

BuiltinVisa::BuiltinVisa() : BuiltinVisa(Options{}) {}

// The worker starts at once and sleeps on changed_ until a job is queued or stopping_ is set.
BuiltinVisa::BuiltinVisa(Options options)
    : options_(std::move(options)), worker_([this] { work(); }) {}

BuiltinVisa::~BuiltinVisa() {
    std::unique_lock lock(mutex_);
    // Takes begin() again each time, because closeSession erases the entry and drops the lock
    // while it runs.
    while (!sessions_.empty()) {
        closeSession(lock, sessions_.begin()->first);
    }
    // Every session is gone, so no job can be queued any more and the worker returns as soon as it
    // wakes. The lock is released before join so the worker can take it.
    stopping_ = true;
    changed_.notify_all();
    lock.unlock();
    worker_.join();
}

// The caller must hold mutex_. The shared_ptr keeps a session alive after it is erased from the
// map.
std::shared_ptr<BuiltinVisa::Session> BuiltinVisa::sessionOf(ViSession handle) const {
    const auto found = sessions_.find(handle);
    return found != sessions_.end() ? found->second : nullptr;
}

std::string BuiltinVisa::lastOpenDetail() const {
    const std::lock_guard lock(mutex_);
    return lastOpenDetail_;
}

ViStatus BuiltinVisa::openDefaultRM(ViSession& manager) {
    const std::lock_guard lock(mutex_);
    // Each call mints a new manager handle; there is no single shared manager.
    manager = nextHandle_++;
    managers_.insert(manager);
    return VI_SUCCESS;
}

ViStatus BuiltinVisa::open(ViSession manager, std::string_view resource,
                           [[maybe_unused]] std::uint32_t accessMode, std::uint32_t openTimeoutMs,
                           ViSession& session) {
    {
        // The lock covers only this check and is released while the channel opens, since that may
        // wait on the network or a device.
        const std::lock_guard lock(mutex_);
        if (managers_.count(manager) == 0) {
            return VI_ERROR_INV_OBJECT;
        }
    }
    ResourceName name;
    std::unique_ptr<Channel> channel;
    std::string detail;
    ViStatus status = VI_SUCCESS;
    // A name that parses but is not VXI-11 is looked up as a USBTMC device by vendor, product and
    // serial.
    if (!parseResourceName(resource, name)) {
        detail = "not a resource of this library: " + std::string(resource);
        status = VI_ERROR_INV_RSRC_NAME;
    } else if (name.kind == ResourceName::Kind::Vxi11) {
        std::unique_ptr<Vxi11Channel> vxi11;
        status = Vxi11Channel::open(name, options_.portmapperPort, openTimeoutMs, vxi11, detail);
        channel = std::move(vxi11);
    } else {
        std::filesystem::path deviceFile;
        if (findUsbtmcDevice(options_.sysfsRoot, options_.devRoot, name.vendorId, name.productId,
                             name.serial, deviceFile)) {
            std::unique_ptr<UsbtmcChannel> usb;
            status = UsbtmcChannel::open(deviceFile, usb, detail);
            channel = std::move(usb);
        } else {
            detail = "no usbtmc device with this vendor, product and serial";
            status = VI_ERROR_RSRC_NFOUND;
        }
    }
    const std::lock_guard lock(mutex_);
    // Every open, successful or not, overwrites the detail that statusDesc appends.
    lastOpenDetail_ = detail;
    // Only negative codes are errors; a positive warning from a channel still yields a session and
    // VI_SUCCESS.
    if (status < 0) {
        return status;
    }
    auto fresh = std::make_shared<Session>();
    fresh->manager = manager;
    fresh->channel = std::move(channel);
    session = nextHandle_++;
    sessions_[session] = std::move(fresh);
    return VI_SUCCESS;
}

// Called with the lock held and returns with it held, though it drops it in between. The order
// matters: closing stops startJob and ends waits in waitOnEvent, queued jobs are dropped without
// completions, and the running job is stopped while the channel still exists.
void BuiltinVisa::closeSession(std::unique_lock<std::mutex>& lock, ViSession handle) {
    const std::shared_ptr<Session> session = sessionOf(handle);
    if (!session) {
        return;
    }
    session->closing = true;
    std::erase_if(queue_, [&](const std::shared_ptr<Job>& job) { return job->session == session; });
    stopRunning(lock, session);
    sessions_.erase(handle);
    std::unique_ptr<Channel> channel = std::move(session->channel);
    changed_.notify_all();
    // Taking the link down talks to the instrument: not under the lock.
    lock.unlock();
    // The channel is destroyed here, after its session has left the map, so no other call can
    // reach it.
    channel.reset();
    lock.lock();
}

ViStatus BuiltinVisa::close(ViSession object) {
    std::unique_lock lock(mutex_);
    // Event contexts are tried first, then sessions, then managers.
    if (eventContexts_.erase(object) > 0) {
        return VI_SUCCESS;
    }
    if (sessions_.count(object) > 0) {
        closeSession(lock, object);
        return VI_SUCCESS;
    }
    if (managers_.erase(object) > 0) {
        // The handles are collected first, because closeSession erases from sessions_ and unlocks,
        // which would break a loop over the map.
        std::vector<ViSession> opened;
        for (const auto& [handle, session] : sessions_) {
            if (session->manager == object) {
                opened.push_back(handle);
            }
        }
        for (const ViSession handle : opened) {
            closeSession(lock, handle);
        }
        return VI_SUCCESS;
    }
    return VI_ERROR_INV_OBJECT;
}

ViStatus BuiltinVisa::setAttribute(ViSession object, ViAttr attribute, ViAttrState value) {
    const std::lock_guard lock(mutex_);
    const std::shared_ptr<Session> session = sessionOf(object);
    if (!session) {
        // An event context has no settable attributes; any other unknown handle is INV_OBJECT.
        return eventContexts_.count(object) > 0 ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    }
    switch (attribute) {
        // New values take effect only for jobs started afterwards, since startJob copies them into
        // each job.
        case VI_ATTR_TMO_VALUE:
            if (value > VI_TMO_INFINITE) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            session->timeoutMs = static_cast<std::uint32_t>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            if (value > 0xFF) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            session->termChar = static_cast<char>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN:
        case VI_ATTR_SEND_END_EN:
            if (value > 1) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            (attribute == VI_ATTR_TERMCHAR_EN ? session->termCharEnabled : session->sendEnd) =
                value == 1;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus BuiltinVisa::getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) {
    const std::lock_guard lock(mutex_);
    if (const auto event = eventContexts_.find(object); event != eventContexts_.end()) {
        switch (attribute) {
            case VI_ATTR_JOB_ID:
                value = event->second.job;
                return VI_SUCCESS;
            case VI_ATTR_STATUS:
                // A negative status is stored as its unsigned bit pattern.
                value = static_cast<std::uint32_t>(event->second.status);
                return VI_SUCCESS;
            case VI_ATTR_RET_COUNT:
                value = event->second.count;
                return VI_SUCCESS;
            case VI_ATTR_EVENT_TYPE:
                value = VI_EVENT_IO_COMPLETION;
                return VI_SUCCESS;
            default:
                return VI_ERROR_NSUP_ATTR;
        }
    }
    const std::shared_ptr<Session> session = sessionOf(object);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    switch (attribute) {
        case VI_ATTR_TMO_VALUE:
            value = session->timeoutMs;
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            // Goes through unsigned char so that 0xFF reads as 255, not -1.
            value = static_cast<unsigned char>(session->termChar);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN:
            value = session->termCharEnabled ? 1 : 0;
            return VI_SUCCESS;
        case VI_ATTR_SEND_END_EN:
            value = session->sendEnd ? 1 : 0;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus BuiltinVisa::enableEvent(ViSession handle, ViEventType event, std::uint16_t mechanism,
                                  [[maybe_unused]] std::uint32_t context) {
    const std::lock_guard lock(mutex_);
    const std::shared_ptr<Session> session = sessionOf(handle);
    if (const ViStatus refused = checkEventCall(session.get(), event, mechanism); refused < 0) {
        return refused;
    }
    // Enabling twice is not an error; the second call reports VI_SUCCESS_EVENT_EN.
    const bool wasEnabled = std::exchange(session->eventEnabled, true);
    return wasEnabled ? VI_SUCCESS_EVENT_EN : VI_SUCCESS;
}

ViStatus BuiltinVisa::disableEvent(ViSession handle, ViEventType event, std::uint16_t mechanism) {
    const std::lock_guard lock(mutex_);
    const std::shared_ptr<Session> session = sessionOf(handle);
    if (const ViStatus refused = checkEventCall(session.get(), event, mechanism); refused < 0) {
        return refused;
    }
    const bool wasEnabled = std::exchange(session->eventEnabled, false);
    // Completions already queued stay queued, and waitOnEvent still hands them out after
    // disabling.
    return wasEnabled ? VI_SUCCESS : VI_SUCCESS_EVENT_DIS;
}

ViStatus BuiltinVisa::waitOnEvent(ViSession handle, ViEventType event, std::uint32_t timeoutMs,
                                  ViEventType& type, ViSession& context) {
    std::unique_lock lock(mutex_);
    // Set before any check, so every failure returns a zero context.
    context = 0;
    const std::shared_ptr<Session> session = sessionOf(handle);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    if (event != VI_EVENT_IO_COMPLETION && event != VI_ALL_ENABLED_EVENTS) {
        return VI_ERROR_INV_EVENT;
    }
    if (!session->eventEnabled && session->events.empty()) {
        return VI_ERROR_NENABLED;
    }
    const auto ready = [&] { return !session->events.empty() || session->closing; };
    // A timeout of 0 makes wait_for check once and return, which amounts to a poll.
    if (timeoutMs == VI_TMO_INFINITE) {
        changed_.wait(lock, ready);
    } else {
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    // A session that is closing still hands out completions already queued before reporting
    // INV_OBJECT.
    if (session->events.empty()) {
        return session->closing ? VI_ERROR_INV_OBJECT : VI_ERROR_TMO;
    }
    // The completion is kept until the caller closes this context handle.
    context = nextHandle_++;
    eventContexts_[context] = session->events.front();
    session->events.pop_front();
    type = VI_EVENT_IO_COMPLETION;
    return session->events.empty() ? VI_SUCCESS : VI_SUCCESS_QUEUE_NEMPTY;
}

void BuiltinVisa::stopRunning(std::unique_lock<std::mutex>& lock,
                              const std::shared_ptr<Session>& session) {
    const std::shared_ptr<Job> job = session->running;
    if (!job) {
        return;
    }
    // Set first, so the worker reports VI_ERROR_ABORT whatever the channel returns.
    job->terminated = true;
    // The raw pointer stays valid because closeSession moves the channel out only after this
    // returns.
    Channel* channel = session->channel.get();
    lock.unlock();
    channel->abort();
    lock.lock();
    const auto letGo = [&] { return session->running != job; };
    // The worker clears running when its transfer ends, so letGo turns true once the job has
    // finished or given up.
    if (!changed_.wait_for(lock, kAbortGrace, letGo)) {
        // The instrument does not answer the abort: cut the connection under the transfer.
        lock.unlock();
        channel->forceStop();
        lock.lock();
        changed_.wait(lock, letGo);
    }
}

ViStatus BuiltinVisa::terminate(ViSession object, [[maybe_unused]] std::uint16_t degree,
                                ViJobId id) {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Session> session = sessionOf(object);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    // A job is only matched within the session it was started on.
    const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const auto& job) {
        return job->id == id && job->session == session;
    });
    if (queued != queue_.end()) {
        const std::shared_ptr<Job> job = *queued;
        queue_.erase(queued);
        if (session->eventEnabled) {
            // A queued job never reaches the worker, so its completion, with count 0, is posted
            // here.
            session->events.push_back(Completion{id, VI_ERROR_ABORT, 0});
        }
        changed_.notify_all();
        return VI_SUCCESS;
    }
    if (session->running && session->running->id == id) {
        // The worker posts the running job's completion itself, with VI_ERROR_ABORT.
        stopRunning(lock, session);
        return VI_SUCCESS;
    }
    // Jobs already finished also land here.
    return VI_ERROR_INV_JOB_ID;
}

ViStatus BuiltinVisa::statusDesc([[maybe_unused]] ViSession object, ViStatus status,
                                 std::string& description) {
    description = describeStatus(status);
    const std::lock_guard lock(mutex_);
    // The detail of the latest open is appended to any negative status, not only to open failures.
    if (status < 0 && !lastOpenDetail_.empty()) {
        description += " (" + lastOpenDetail_ + ")";
    }
    description = description.substr(0, kVisaDescriptionMax);
    return VI_SUCCESS;
}

ViStatus BuiltinVisa::startJob(ViSession handle, std::shared_ptr<Job> job, ViJobId& id) {
    const std::lock_guard lock(mutex_);
    const std::shared_ptr<Session> session = sessionOf(handle);
    if (!session || session->closing) {
        return VI_ERROR_INV_OBJECT;
    }
    job->id = nextJob_++;
    // When the counter wraps to 0 it restarts at 1.
    if (nextJob_ == 0) {
        nextJob_ = 1;  // 0 is no job
    }
    job->session = session;
    // The session's settings are copied now, so a later setAttribute does not change a job already
    // queued.
    job->end = session->sendEnd;
    job->settings = ReadSettings{session->timeoutMs, session->termCharEnabled, session->termChar};
    id = job->id;
    queue_.push_back(std::move(job));
    changed_.notify_all();
    return VI_SUCCESS;
}

ViStatus BuiltinVisa::readAsync(ViSession session, std::span<char> buffer, ViJobId& id) {
    auto job = std::make_shared<Job>();
    job->isRead = true;
    // The job holds only a span, so the buffer must stay valid until the job's completion.
    job->readInto = buffer;
    return startJob(session, std::move(job), id);
}

ViStatus BuiltinVisa::writeAsync(ViSession session, std::span<const char> bytes, ViJobId& id) {
    auto job = std::make_shared<Job>();
    job->writeFrom = bytes;
    return startJob(session, std::move(job), id);
}

void BuiltinVisa::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Reaching this point with an empty queue means stopping_ is set; jobs still queued run
        // before the worker exits.
        if (queue_.empty()) {
            return;
        }
        const std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        const std::shared_ptr<Session> session = job->session;
        // Under the lock, so that an abort for this job can only come after it.
        session->channel->clearAbort();
        session->running = job;
        // The reference stays valid while unlocked, because closeSession waits in stopRunning for
        // running to clear before taking the channel away.
        Channel& channel = *session->channel;
        lock.unlock();

        std::size_t count = 0;
        ViStatus status =
            job->isRead ? channel.read(job->readInto, job->settings, count)
                        : channel.write(job->writeFrom, job->end, job->settings.timeoutMs, count);

        lock.lock();
        if (job->terminated) {
            // An abort overrides the channel's own status, even if the transfer had completed.
            status = VI_ERROR_ABORT;
        }
        session->running.reset();
        // Whether a completion is posted depends on enabling at the moment the job ends, not when
        // it started.
        if (session->eventEnabled) {
            session->events.push_back(
                Completion{job->id, status, static_cast<std::uint32_t>(count)});
        }
        changed_.notify_all();
    }
}

}  // namespace kelvra::visa
