#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// A keychain held in memory: the tests' keyring, and the one of runs that must never open the
// user's (the design pictures). Nothing is written anywhere. `failing` makes every call throw, as an unreachable
// Secret Service does; `locked` makes every call but `contains` throw, as a keyring whose
// unlock the user refused does.
class MemoryKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        std::lock_guard lock(m_mutex);
        check(true);
        const auto it = m_items.find({std::string(service), std::string(account)});
        if (it == m_items.end()) return std::nullopt;
        return it->second.secret;
    }
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override {
        std::lock_guard lock(m_mutex);
        check(true);
        m_items[{std::string(service), std::string(account)}] = {std::string(secret), std::string(label)};
    }
    void remove(std::string_view service, std::string_view account) override {
        std::lock_guard lock(m_mutex);
        check(true);
        m_items.erase({std::string(service), std::string(account)});
    }
    std::map<std::string, std::string> readAll(std::string_view service) override {
        std::lock_guard lock(m_mutex);
        check(true);
        std::map<std::string, std::string> found;
        for (const auto& [key, item] : m_items)
            if (key.first == service) found[key.second] = item.secret;
        return found;
    }
    void removeAll(std::string_view service) override {
        std::lock_guard lock(m_mutex);
        check(true);
        std::erase_if(m_items, [&](const auto& entry) { return entry.first.first == service; });
    }
    bool contains(std::string_view service, std::string_view account) override {
        std::lock_guard lock(m_mutex);
        check(false);
        return m_items.contains({std::string(service), std::string(account)});
    }

    // The label an item was written with; none when there is no such item.
    std::optional<std::string> label(std::string_view service, std::string_view account) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_items.find({std::string(service), std::string(account)});
        if (it == m_items.end()) return std::nullopt;
        return it->second.label;
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    bool failing = false;
    bool locked = false;

private:
    struct Item {
        std::string secret;
        std::string label;
    };

    void check(bool unlocks) const {
        if (failing) throw KeychainError("the keyring is not available");
        if (unlocks && locked) throw KeychainError("the keyring is locked");
    }

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, Item> m_items;
};

} // namespace tovrin
