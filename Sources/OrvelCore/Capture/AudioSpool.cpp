#include "OrvelCore/Capture/AudioSpool.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <random>
#include <system_error>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

namespace {

std::string randomHexTag() {
    std::random_device device;
    std::uniform_int_distribution<std::uint32_t> distribution;
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(distribution(device)));
    return text;
}

constexpr std::string_view secureFieldMark = "secure";

std::string spoolName(Date date, bool secureField) {
    const double milliseconds = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    char number[64];
    std::snprintf(number, sizeof number, "%.0f", milliseconds);
    std::string name = std::string("dictation-") + number + "-" + randomHexTag();
    if (secureField) name += "-" + std::string(secureFieldMark);
    return name + ".f32";
}

// The dash-separated fields of a spool file's name without its extension, empty ones dropped.
std::vector<std::string> nameFields(const std::filesystem::path& file) {
    const std::string stem = file.filename().stem().string();
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= stem.size()) {
        const std::size_t dash = std::min(stem.find('-', start), stem.size());
        if (dash > start) fields.push_back(stem.substr(start, dash - start));
        start = dash + 1;
    }
    return fields;
}

bool writeAll(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

AudioSpool::FileHandle::~FileHandle() {
    close();
}

void AudioSpool::FileHandle::close() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
}

std::unique_ptr<AudioSpool> AudioSpool::create(const std::filesystem::path& folder, Date date, bool secureField) {
    const std::filesystem::path url = folder / spoolName(date, secureField);
    try {
        Paths::prepareDirectory(folder);
        Paths::preparePrivateFile(url);
        const int descriptor = ::open(url.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + url.string());
        return std::unique_ptr<AudioSpool>(new AudioSpool(url, descriptor));
    } catch (const std::exception& error) {
        Log::info(std::string("dictation spool: cannot create: ") + error.what());
        std::error_code ignored;
        std::filesystem::remove(url, ignored);
        return nullptr;
    }
}

AudioSpool::AudioSpool(std::filesystem::path url, int descriptor)
    : m_url(std::move(url))
    , m_handle(descriptor)
    , m_queue("tovrin.dictation.spool") {}

AudioSpool::~AudioSpool() = default;

void AudioSpool::append(std::span<const float> samples) {
    if (samples.empty()) return;
    std::vector<char> chunk;
    {
        std::lock_guard lock(m_lock);
        const auto* bytes = reinterpret_cast<const char*>(samples.data());
        m_pending.insert(m_pending.end(), bytes, bytes + samples.size_bytes());
        if (m_pending.size() >= handOffBytes) chunk.swap(m_pending);
    }
    if (chunk.empty()) return;
    m_queue.post([this, chunk = std::move(chunk)] { write(chunk); });
}

void AudioSpool::write(const std::vector<char>& chunk) {
    if (m_handle.get() < 0 || chunk.empty()) return;
    if (!writeAll(m_handle.get(), chunk.data(), chunk.size())) {
        Log::info(std::string("dictation spool: cannot write: ") + std::strerror(errno));
        return;
    }
    ++m_writes;
    if (m_writes % synchronisePeriod == 0 && ::fsync(m_handle.get()) != 0) {
        Log::info(std::string("dictation spool: cannot write: ") + std::strerror(errno));
    }
}

void AudioSpool::close() {
    std::vector<char> chunk;
    {
        std::lock_guard lock(m_lock);
        chunk.swap(m_pending);
    }
    m_queue.post([this, chunk = std::move(chunk)] {
        write(chunk);
        if (m_handle.get() >= 0) {
            ::fsync(m_handle.get());
            m_handle.close();
        }
        m_closed = true;
    });
}

void AudioSpool::flush() {
    close();
    std::promise<void> done;
    m_queue.post([&done] { done.set_value(); });
    done.get_future().wait();
}

std::vector<float> AudioSpool::samples(const std::filesystem::path& file) {
    std::optional<std::string> bytes;
    try {
        bytes = readFile(file);
    } catch (const std::exception& error) {
        Log::warning("dictation: cannot read " + file.filename().string() + ": " + error.what());
        return {};
    }
    if (!bytes) return {};
    std::vector<float> result(bytes->size() / sizeof(float));
    if (!result.empty()) std::memcpy(result.data(), bytes->data(), result.size() * sizeof(float));
    return result;
}

std::vector<std::filesystem::path> AudioSpool::leftovers(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("dictation-") && name.ends_with(".f32")) files.push_back(folder / name);
    }
    const auto dateOrPast = [](const std::filesystem::path& file) { return date(file).value_or(Date::min()); };
    std::stable_sort(files.begin(), files.end(),
                     [&](const auto& left, const auto& right) { return dateOrPast(left) < dateOrPast(right); });
    return files;
}

std::optional<Date> AudioSpool::date(const std::filesystem::path& file) {
    const std::vector<std::string> fields = nameFields(file);
    if (fields.size() < 2 || fields[0] != "dictation") return std::nullopt;
    double milliseconds = 0;
    const std::string& number = fields[1];
    const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), milliseconds);
    if (status != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // A number the clock cannot hold (about 292 years either side of 1970) is no date.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 9.0e12) return std::nullopt;
    // Whole microseconds keep a whole number of milliseconds exact.
    return Date(std::chrono::microseconds(std::llround(milliseconds * 1000.0)));
}

void AudioSpool::markSecureField() {
    m_url = markSecureField(m_url);
}

std::filesystem::path AudioSpool::markSecureField(const std::filesystem::path& file) {
    if (isSecureField(file)) return file;
    std::filesystem::path marked = file;
    marked.replace_filename(file.stem().string() + "-" + std::string(secureFieldMark) + file.extension().string());
    // No other file takes the name: the mark follows a random tag that was drawn for this one.
    std::error_code error;
    std::filesystem::rename(file, marked, error);
    if (error) {
        Log::info("dictation spool: cannot mark " + file.filename().string() + ": " + error.message());
        return file;
    }
    return marked;
}

void AudioSpool::unmarkSecureField() {
    const std::string suffix = "-" + std::string(secureFieldMark);
    const std::string stem = m_url.stem().string();
    if (!stem.ends_with(suffix)) return;
    std::filesystem::path plain = m_url;
    plain.replace_filename(stem.substr(0, stem.size() - suffix.size()) + m_url.extension().string());
    std::error_code error;
    std::filesystem::rename(m_url, plain, error);
    if (error) {
        Log::info("dictation spool: cannot unmark " + m_url.filename().string() + ": " + error.message());
        return;
    }
    m_url = plain;
}

bool AudioSpool::isSecureField(const std::filesystem::path& file) {
    const std::vector<std::string> fields = nameFields(file);
    if (fields.size() < 4 || fields[0] != "dictation") return false;
    return std::find(fields.begin() + 3, fields.end(), secureFieldMark) != fields.end();
}

} // namespace tovrin
