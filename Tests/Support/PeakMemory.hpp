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

// False under AddressSanitizer, whose quarantine holds hundreds of megabytes that were freed
// and whose red zones double small blocks: a tight bound then measures the sanitizer.
inline bool peakMemoryIsOurs() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

} // namespace tovrin
