#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScriptedAIService.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// An account store against the scripted hosted service over TLS, on a manual main queue
// whose virtual clock reads 2026-11-01T00:00:00Z.
class AccountServiceTest : public testing::Test {
protected:
    static constexpr std::int64_t now = 1793491200; // 2026-11-01T00:00:00Z

    AccountServiceTest() {
        queue.setNow(Clock::WallTime(std::chrono::seconds(now)));
        (*environment)["TOVRIN_TEST_CA"] = service.authorityFile().string();
    }

    std::unique_ptr<AccountStore> makeStore() {
        return std::make_unique<AccountStore>(AccountStore::Options{
            .keychain = keychainInUse,
            .userDefaults = &defaults,
            .serviceBase = service.baseURL(),
            .queue = &queue,
            .clock = &queue,
            .workspace = &workspace,
            .activate = [this] { ++activations; },
            // A request's thread may outlive the fixture: it shares the variables, never borrows them.
            .environment = [variables = environment](std::string_view name) -> std::optional<std::string> {
                const auto it = variables->find(std::string(name));
                if (it == variables->end()) return std::nullopt;
                return it->second;
            }});
    }

    void refresh(AccountStore& store) {
        bool done = false;
        store.refresh([&] { done = true; });
        queue.runUntil([&] { return done; });
    }

    void signOut(AccountStore& store) {
        bool done = false;
        store.signOut([&] { done = true; });
        queue.runUntil([&] { return done; });
    }

    // Requests of `path` the service received.
    std::size_t requestsOf(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : service.received())
            if (request.path == path) ++count;
        return count;
    }

    std::string savedItem(std::string_view account) {
        return keychain.read("com.kelvane.tovrin.account-session", account).value_or("");
    }

    // Saves a session as an earlier run would have left it.
    void saveSession(const std::string& token, std::int64_t expiresAt, const std::string& hashOf) {
        const TovrinUser user{"user-1", "Mira Okafor", "mira@example.com", AccountProvider::google};
        keychain.write("com.kelvane.tovrin.account-session", "session", token, "Tovrin account");
        keychain.write("com.kelvane.tovrin.account-session", "context",
                       AccountSessionContext{user, AccountStore::tokenHash(hashOf), expiresAt}.toJson().dump(), "");
    }

    TemporaryFolder folder;
    ScriptedAIService service{folder.path()};
    ManualMainQueue queue;
    MemoryKeychain keychain;
    Keychain* keychainInUse = &keychain;
    UserDefaults defaults;
    FakeWorkspace workspace;
    std::shared_ptr<std::map<std::string, std::string>> environment = std::make_shared<std::map<std::string, std::string>>();
    int activations = 0;
};

} // namespace tovrin
