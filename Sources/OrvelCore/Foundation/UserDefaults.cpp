#include "OrvelCore/Foundation/UserDefaults.hpp"

#include <chrono>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file)) {}

// Reads the file again and takes its values when its bytes changed since they were last
// read or written, so that what another process of the program stored is seen.
void UserDefaults::refreshLocked() const {
    if (!m_file) return;
    std::optional<std::string> bytes;
    try {
        bytes = readFile(*m_file);
    } catch (const std::exception& error) {
        if (!m_loadedBytes) Log::warning("user defaults: couldn't read " + m_file->string() + ": " + error.what());
        m_loadedBytes.emplace(std::nullopt);
        return;
    }
    if (m_loadedBytes && *m_loadedBytes == bytes) return;
    m_loadedBytes = bytes;
    if (!bytes) {
        m_values = Json::object();
        return;
    }
    try {
        Json values = json::parse(*bytes);
        if (!values.is_object()) throw DecodingError("expected a JSON object");
        m_values = std::move(values);
    } catch (const DecodingError& error) {
        m_values = Json::object();
        try {
            const auto copy = setAsideUnreadable(*m_file, std::chrono::system_clock::now());
            m_loadedBytes.emplace(std::nullopt);
            Log::warning("user defaults: couldn't read " + m_file->string() + ": " + error.what() + "; set aside as " +
                         copy.string());
        } catch (const std::exception& moveError) {
            Log::warning("user defaults: couldn't read " + m_file->string() + ": " + error.what() +
                         "; couldn't set it aside: " + moveError.what());
        }
    }
}

void UserDefaults::writeLocked() {
    if (!m_file) return;
    try {
        const auto folder = m_file->parent_path();
        if (!Paths::fileType(folder)) Paths::prepareDirectory(folder);
        std::string bytes = writeJson(m_values, JsonFormat::recordFile());
        writeFileAtomically(*m_file, bytes, 0600);
        m_loadedBytes.emplace(std::move(bytes));
    } catch (const std::exception& error) {
        Log::warning("user defaults: couldn't save " + m_file->string() + ": " + error.what());
    }
}

std::optional<Json> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return *it;
}

void UserDefaults::set(std::string_view key, Json value) {
    std::lock_guard lock(m_mutex);
    refreshLocked();
    m_values[std::string(key)] = std::move(value);
    writeLocked();
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    refreshLocked();
    if (m_values.erase(std::string(key)) == 0) return;
    writeLocked();
}

} // namespace tovrin
