#include "OrvelCore/Account/AccountStore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "Support/FaultHTTPServer.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

// A store that goes while its request is still being answered stops the transfer and waits
// for it: nothing of the request runs on after the store, however long the service would keep
// it. (A request that ran on used to be inside the TLS library when the process ended, which
// crashed the exit.)
TEST(AccountRequestLifetime, aStoreThatGoesStopsItsRequestAndWaitsForIt) {
    // A reply that never ends: the transfer stays busy until the client gives up.
    FaultHTTPServer server([](const std::string&, const std::string&, int) {
        return FaultHTTPServer::Reply{.status = 200, .body = "{", .endlessChunk = " ", .chunkMilliseconds = 20};
    });
    ManualMainQueue queue;
    MemoryKeychain keychain;
    UserDefaults defaults;
    // What the request's thread holds of the store; the test keeps an eye on it.
    const auto variables = std::make_shared<int>(0);
    bool completed = false;
    auto store = std::make_unique<AccountStore>(AccountStore::Options{
        .keychain = &keychain,
        .userDefaults = &defaults,
        .serviceBase = server.baseURL(),
        .queue = &queue,
        .clock = &queue,
        .environment = [variables](std::string_view) -> std::optional<std::string> { return std::nullopt; }});
    store->request("api/account/config", std::nullopt, std::nullopt, [&](Result<Json>) { completed = true; });

    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.requests().empty() && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.requests().size(), 1u) << "the request never reached the service";

    const auto going = std::chrono::steady_clock::now();
    store.reset();
    // The request's thread has ended, and with it everything it held; it was stopped, not
    // waited out (its own limit is 30 seconds, and the reply never ends).
    EXPECT_EQ(variables.use_count(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - going, std::chrono::seconds(15));
    queue.runPending();
    EXPECT_FALSE(completed);
}

} // namespace
} // namespace tovrin
