/*
 * Checks how vnasim's options parse a GPIB address and a bus socket path: each case runs
 * parseOptions over fresh command line defaults, and compares the result and, on Run, the address
 * and socket, or on Error that a message was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Options.h"

namespace kelvra::sim {
namespace {

TEST(VnasimGpibOptions, AddressAndSocketPath) {
    struct Case {
        std::vector<std::string_view> arguments;
        OptionsResult result;
        std::optional<std::uint8_t> address;
        std::string socket;
    };
    // Addresses 6 and 30 are accepted and 0 and 31 refused; trailing characters, a missing value
    // and an empty socket path are errors.
    const Case cases[] = {
        {{"--sample"}, OptionsResult::Run, std::nullopt, ""},
        {{"--gpib", "6"}, OptionsResult::Run, 6, ""},
        {{"--gpib", "30", "--gpib-socket", "/tmp/bus.sock"},
         OptionsResult::Run,
         30,
         "/tmp/bus.sock"},
        {{"--gpib", "0"}, OptionsResult::Error, std::nullopt, ""},  // the controller's address
        {{"--gpib", "31"}, OptionsResult::Error, std::nullopt, ""},
        {{"--gpib", "6x"}, OptionsResult::Error, std::nullopt, ""},
        {{"--gpib"}, OptionsResult::Error, std::nullopt, ""},
        {{"--gpib-socket", ""}, OptionsResult::Error, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Fresh defaults for each case keep one case's values out of the next.
        SimConfig config = commandLineDefaults();
        std::string message;
        ASSERT_EQ(parseOptions(c.arguments, config, message), c.result);
        if (c.result == OptionsResult::Run) {
            EXPECT_EQ(config.gpibAddress, c.address);
            EXPECT_EQ(config.gpibSocket, c.socket);
        } else {
            EXPECT_FALSE(message.empty());
        }
    }
}

}  // namespace
}  // namespace kelvra::sim
