#include "OrvelCore/Foundation/UserDefaults.hpp"

#include <chrono>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {
namespace {

// The program's small per-user state: a few kilobytes.
constexpr std::uintmax_t largestDefaultsFile = 4 * 1024 * 1024;

} // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file)) {}

// Reads the file again and takes its values when its bytes changed since they were last
// read or written, so that what another process of the program stored is seen.
void UserDefaults::refreshLocked() const {
    if (!m_file) return;
    // A file that is no set of values (damaged, or far larger than any this program writes) is
    // moved out of the way, so that the values stored from now on are kept.
    const auto setAside = [this](const std::string& reason) {
        m_values = Json::object();
        try {
            const auto copy = setAsideUnreadable(*m_file, std::chrono::system_clock::now());
            m_loadedBytes.emplace(std::nullopt);
            Log::warning("user defaults: couldn't read " + m_file->string() + ": " + reason + "; set aside as " +
                         copy.string());
        } catch (const std::exception& moveError) {
            Log::warning("user defaults: couldn't read " + m_file->string() + ": " + reason +
                         "; couldn't set it aside: " + moveError.what());
        }
    };
    std::optional<std::string> bytes;
    try {
        bytes = readFile(*m_file, {.largest = largestDefaultsFile});
    } catch (const FileTooLarge& error) {
        setAside(error.what());
        return;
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
        setAside(error.what());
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
