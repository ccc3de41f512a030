#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// Per-user interface and one-time state (window places, dismissed hints, what was sent
// where): a small JSON object of keys and values in the config folder. Every change is
// written at once, atomically and owner-only, so nothing is lost when the program stops.
// Another process of the program may share the file: a change made there is seen on the
// next read, and a write keeps the keys the other process wrote.
//
// A file that is not a JSON object is set aside as "<name>.unreadable.json" and the store
// starts empty. A failed write is logged; the value stays in memory for this run. Safe to
// use from any thread.
class UserDefaults {
public:
    static constexpr std::string_view fileName = "user-defaults.json";

    // Kept in memory only: nothing is read or written. For tests and for runs that must
    // leave no trace.
    UserDefaults();

    // Backed by `file`; its folder is made (0700) on the first write when it is missing.
    explicit UserDefaults(std::filesystem::path file);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The value stored under `key`; none when there is none.
    std::optional<Json> value(std::string_view key) const;
    void set(std::string_view key, Json value);
    void remove(std::string_view key);

    // The file behind the store; none for a store in memory.
    const std::optional<std::filesystem::path>& file() const { return m_file; }

private:
    void refreshLocked() const;
    void writeLocked();

    std::optional<std::filesystem::path> m_file;
    mutable std::mutex m_mutex;
    mutable Json m_values = Json::object();
    // The bytes of the file as last read or written (none: no file); unset until first read.
    mutable std::optional<std::optional<std::string>> m_loadedBytes;
};

} // namespace tovrin
