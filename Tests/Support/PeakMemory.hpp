#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace tovrin {

// The most memory this process has held so far, in MiB. A test that must not read a reply into
// gigabytes compares it before and after: it only ever grows.
inline std::size_t peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) / 1024;
}

} // namespace tovrin
