#include "OrvelCore/Foundation/StagingFiles.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace tovrin {
namespace {

// ".<name>.<letters and digits>.tmp", as the atomic writes name their staging files.
bool isStagingName(std::string_view name) {
    constexpr std::string_view ending = ".tmp";
    if (name.size() < 2 + ending.size() || name.front() != '.' || !name.ends_with(ending)) return false;
    name.remove_suffix(ending.size());
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == name.size()) return false;
    return std::ranges::all_of(name.substr(dot + 1), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

} // namespace

std::size_t removeStaleStagingFiles(const std::filesystem::path& folder, std::filesystem::file_time_type before) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isStagingName(it->path().filename().string())) continue;
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(it->symlink_status(ignored))) continue;
        const auto written = std::filesystem::last_write_time(it->path(), ignored);
        if (ignored || written >= before) continue;
        if (std::filesystem::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

} // namespace tovrin
