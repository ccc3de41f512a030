#pragma once

#include <stdexcept>

namespace tovrin {

// Ends a command with an exit code and no message of its own (the command has said what it
// had to say).
class SilentExit final : public std::runtime_error {
public:
    explicit SilentExit(int exitCode)
        : std::runtime_error("")
        , code(exitCode) {}

    int code;
};

} // namespace tovrin
