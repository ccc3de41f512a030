#pragma once

#include <cstdint>
#include <exception>

namespace tovrin {

// Ends a command with `code` and no further output. A command function prints everything the
// user needs to know first, then throws this; the command table exits with the code and adds
// nothing of its own.
struct SilentExit final : std::exception {
    explicit SilentExit(std::int32_t exitCode)
        : code(exitCode) {}

    const char* what() const noexcept override { return "silent exit"; }

    std::int32_t code;
};

} // namespace tovrin
