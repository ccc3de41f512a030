#include "OrvelCore/Recordings/SearchTextCache.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

std::string searchLowercased(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return Unicode::lowercased(text);
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

SearchTextCache::Entry* SearchTextCache::entry(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_entries.erase(file.string());
        return nullptr;
    }
    const Stamp stamp{info.st_dev, info.st_ino, info.st_size,
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    auto [found, inserted] = m_entries.try_emplace(file.string());
    Entry& cached = found->second;
    if (!inserted && cached.stamp == stamp) return &cached;
    cached = Entry{.stamp = stamp};
    try {
        if (auto bytes = readFile(file); bytes && Unicode::isValidUTF8(*bytes)) cached.text = searchLowercased(*bytes);
    } catch (const std::exception&) {
        // Unreadable: no text, as a file that is not UTF-8.
    }
    // A file that changed while it was read keeps the stamp it had before, so the next use
    // sees the difference and reads it again.
    struct stat after {};
    if (::stat(file.c_str(), &after) != 0 || after.st_ino != info.st_ino || after.st_size != info.st_size ||
        after.st_mtim.tv_sec != info.st_mtim.tv_sec || after.st_mtim.tv_nsec != info.st_mtim.tv_nsec)
        cached.stamp = {};
    return &cached;
}

const std::string* SearchTextCache::text(const std::filesystem::path& file) {
    Entry* cached = entry(file);
    if (!cached || !cached->text) return nullptr;
    return &*cached->text;
}

std::optional<bool> SearchTextCache::contains(const std::filesystem::path& file, const std::string& loweredQuery) {
    Entry* cached = entry(file);
    if (!cached || !cached->text) return std::nullopt;
    if (cached->lastQuery != loweredQuery) {
        cached->lastAnswer = cached->text->find(loweredQuery) != std::string::npos;
        cached->lastQuery = loweredQuery;
    }
    return cached->lastAnswer;
}

} // namespace tovrin
