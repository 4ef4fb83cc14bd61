#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GpibBusServer.h"
#include "Options.h"
#include "Simulator.h"
#include "Vxi11Server.h"

// Serves until SIGINT or SIGTERM, then stops the server thread, which removes any temporary
// drive folder on the way out.
int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    kelvra::sim::SimConfig config = kelvra::sim::commandLineDefaults();
    std::string message;
    switch (kelvra::sim::parseOptions(arguments, config, message)) {
        case kelvra::sim::OptionsResult::Help:
            std::fputs(kelvra::sim::usageText().c_str(), stdout);
            return 0;
        case kelvra::sim::OptionsResult::Error:
            std::fprintf(stderr, "vnasim: %s\n%s", message.c_str(),
                         kelvra::sim::usageText().c_str());
            return 2;
        case kelvra::sim::OptionsResult::Run:
            break;
    }

    // The signals are blocked before the server thread exists, so that it inherits the mask
    // and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kelvra::sim::Simulator simulator(config);
    if (!simulator.start(message)) {
        std::fprintf(stderr, "vnasim: %s\n", message.c_str());
        return 1;
    }
    std::printf("listening on %s:%u\n", simulator.address().c_str(),
                static_cast<unsigned>(simulator.port()));

    // VXI-11 serves the same drives as the socket server.
    std::optional<kelvra::sim::vxi11::Vxi11Server> vxi11;
    if (config.vxi11) {
        kelvra::sim::SimConfig vxi11Config = config;
        vxi11Config.drives = simulator.servedDrives();
        vxi11Config.sample = false;
        vxi11.emplace(vxi11Config, kelvra::sim::vxi11::Vxi11Options{});
        if (!vxi11->start(message)) {
            std::fprintf(stderr, "vnasim: %s\n", message.c_str());
            return 1;
        }
        std::printf("VXI-11 on %s: portmapper port %u, core port %u, abort port %u\n",
                    config.listenAddress.c_str(), static_cast<unsigned>(vxi11->portmapperPort()),
                    static_cast<unsigned>(vxi11->corePort()),
                    static_cast<unsigned>(vxi11->abortPort()));
    }

    // The GPIB bus serves the same drives as the socket server.
    std::optional<kelvra::sim::GpibBusServer> gpib;
    if (config.gpibAddress) {
        kelvra::sim::SimConfig gpibConfig = config;
        gpibConfig.drives = simulator.servedDrives();
        gpibConfig.sample = false;
        gpib.emplace(gpibConfig);
        if (!gpib->start(message)) {
            std::fprintf(stderr, "vnasim: %s\n", message.c_str());
            return 1;
        }
        std::printf("GPIB address %u on %s\n", static_cast<unsigned>(gpib->address()),
                    gpib->socketPath().c_str());
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    if (vxi11) {
        vxi11->stop();
    }
    if (gpib) {
        gpib->stop();
    }
    simulator.stop();
    return 0;
}
