#pragma once

#include <filesystem>

namespace tovrin {

// How short of memory the system is. On Linux the kernel's pressure-stall figures tell it:
// the share of the last ten seconds in which some task waited for memory ("some") or every
// task did ("full"). Without them the available memory against the total decides.
enum class MemoryPressure { normal, warning, critical };

struct MemoryPressureSource {
    std::filesystem::path pressureFile = "/proc/pressure/memory";
    std::filesystem::path memoryFile = "/proc/meminfo";

    // Never fails: what cannot be read counts as normal.
    MemoryPressure read() const;
};

} // namespace tovrin
