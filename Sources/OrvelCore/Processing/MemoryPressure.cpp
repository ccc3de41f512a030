#include "OrvelCore/Processing/MemoryPressure.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tovrin {
namespace {

// Shares of the last ten seconds, in per cent.
constexpr double warningSomeStall = 10;
constexpr double criticalSomeStall = 40;
constexpr double criticalFullStall = 10;
// Shares of the total memory still available.
constexpr double warningAvailable = 0.15;
constexpr double criticalAvailable = 0.05;

std::optional<double> average(const std::string& line) {
    const auto at = line.find("avg10=");
    if (at == std::string::npos) return std::nullopt;
    try {
        return std::stod(line.substr(at + 6));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<MemoryPressure> fromStalls(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<double> some;
    std::optional<double> full;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("some ", 0) == 0) some = average(line);
        if (line.rfind("full ", 0) == 0) full = average(line);
    }
    if (!some) return std::nullopt;
    if (*some >= criticalSomeStall || full.value_or(0) >= criticalFullStall) return MemoryPressure::critical;
    if (*some >= warningSomeStall) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

std::optional<MemoryPressure> fromAvailable(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<double> total;
    std::optional<double> available;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        double kilobytes = 0;
        if (!(fields >> key >> kilobytes)) continue;
        if (key == "MemTotal:") total = kilobytes;
        if (key == "MemAvailable:") available = kilobytes;
    }
    if (!total || !available || *total <= 0) return std::nullopt;
    const double share = *available / *total;
    if (share < criticalAvailable) return MemoryPressure::critical;
    if (share < warningAvailable) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

} // namespace

MemoryPressure MemoryPressureSource::read() const {
    if (auto pressure = fromStalls(pressureFile)) return *pressure;
    return fromAvailable(memoryFile).value_or(MemoryPressure::normal);
}

} // namespace tovrin
