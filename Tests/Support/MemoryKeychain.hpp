#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// A keychain in memory for tests. `failing` makes every call throw, as an unreachable
// Secret Service does.
class MemoryKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        std::lock_guard lock(m_mutex);
        check();
        const auto it = m_items.find({std::string(service), std::string(account)});
        if (it == m_items.end()) return std::nullopt;
        return it->second;
    }
    void write(std::string_view service, std::string_view account, std::string_view secret) override {
        std::lock_guard lock(m_mutex);
        check();
        m_items[{std::string(service), std::string(account)}] = std::string(secret);
    }
    void remove(std::string_view service, std::string_view account) override {
        std::lock_guard lock(m_mutex);
        check();
        m_items.erase({std::string(service), std::string(account)});
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    bool failing = false;

private:
    void check() const {
        if (failing) throw KeychainError("the keyring is not available");
    }

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_items;
};

} // namespace tovrin
