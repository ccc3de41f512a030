#pragma once

// The entry point every fuzz driver defines, as libFuzzer calls it: one input, then 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tovrin::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run where a property the parser promises does not hold, so that the fuzzer
// keeps the input.
[[noreturn]] void fail(const char* what);

} // namespace tovrin::fuzz
