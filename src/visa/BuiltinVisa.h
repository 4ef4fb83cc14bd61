#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "Channel.h"
#include "link/VisaApi.h"

namespace kelvra::visa {

// The VISA library built into the program, for systems without one: VXI-11 instruments
// ("TCPIP::host::INSTR") over ONC RPC and USB instruments ("USB0::vid::pid::serial::INSTR")
// through the usbtmc driver. Asynchronous jobs run one after another on a worker thread of the
// library, and each queues one completion event on its session while the event is enabled.
class BuiltinVisa final : public VisaLibrary {
  public:
    struct Options {
        std::filesystem::path sysfsRoot = "/sys";
        std::filesystem::path devRoot = "/dev";
        std::uint16_t portmapperPort = 111;  // only tests ask elsewhere
    };

    BuiltinVisa();
    explicit BuiltinVisa(Options options);
    ~BuiltinVisa() override;
    BuiltinVisa(const BuiltinVisa&) = delete;
    BuiltinVisa& operator=(const BuiltinVisa&) = delete;

    ViStatus openDefaultRM(ViSession& manager) override;
    ViStatus open(ViSession manager, std::string_view resource, std::uint32_t accessMode,
                  std::uint32_t openTimeoutMs, ViSession& session) override;
    ViStatus close(ViSession object) override;
    ViStatus setAttribute(ViSession object, ViAttr attribute, ViAttrState value) override;
    ViStatus getAttribute(ViSession object, ViAttr attribute, ViAttrState& value) override;
    ViStatus enableEvent(ViSession session, ViEventType event, std::uint16_t mechanism,
                         std::uint32_t context) override;
    ViStatus disableEvent(ViSession session, ViEventType event, std::uint16_t mechanism) override;
    ViStatus waitOnEvent(ViSession session, ViEventType event, std::uint32_t timeoutMs,
                         ViEventType& type, ViSession& context) override;
    ViStatus terminate(ViSession object, std::uint16_t degree, ViJobId job) override;
    ViStatus statusDesc(ViSession object, ViStatus status, std::string& description) override;
    ViStatus readAsync(ViSession session, std::span<char> buffer, ViJobId& job) override;
    ViStatus writeAsync(ViSession session, std::span<const char> bytes, ViJobId& job) override;

    // The detail of the last failed open (which step failed and why), for diagnosis.
    std::string lastOpenDetail() const;

  private:
    struct Completion {
        ViJobId job = 0;
        ViStatus status = VI_SUCCESS;
        std::uint32_t count = 0;
    };
    struct Job;
    struct Session {
        ViSession manager = 0;
        std::unique_ptr<Channel> channel;
        std::uint32_t timeoutMs = 2000;
        char termChar = '\n';
        bool termCharEnabled = false;
        bool sendEnd = true;
        bool eventEnabled = false;
        bool closing = false;
        std::deque<Completion> events;
        std::shared_ptr<Job> running;
    };
    struct Job {
        ViJobId id = 0;
        std::shared_ptr<Session> session;
        bool isRead = false;
        std::span<char> readInto;
        std::span<const char> writeFrom;
        bool end = false;
        ReadSettings settings;
        bool terminated = false;
    };

    ViStatus startJob(ViSession session, std::shared_ptr<Job> job, ViJobId& id);
    void work();
    // Ends the job under way on the session (terminated) and waits until it has let go of its
    // buffer. Called with the lock held; releases it meanwhile.
    void stopRunning(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Session>& session);
    std::shared_ptr<Session> sessionOf(ViSession handle) const;
    void closeSession(std::unique_lock<std::mutex>& lock, ViSession handle);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<ViSession> managers_;
    std::map<ViSession, std::shared_ptr<Session>> sessions_;
    std::map<ViSession, Completion> eventContexts_;
    std::deque<std::shared_ptr<Job>> queue_;
    ViSession nextHandle_ = 1;
    ViJobId nextJob_ = 1;
    bool stopping_ = false;
    std::string lastOpenDetail_;
    std::thread worker_;
};

}  // namespace kelvra::visa
