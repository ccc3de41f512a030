#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Capture/CaptureWatchdog.hpp"

namespace tovrin {

// Why a recording stops. It travels from whoever asks for the stop to the save and to the
// notices, so that each of them can tell why the capture ended.
struct StopReason {
    struct Missing {
        CaptureWatchdog::Missing missing = CaptureWatchdog::Missing::both; // what never arrived
        bool operator==(const Missing&) const = default;
    };
    struct CaptureStopped {
        std::string detail; // the capture engine's reason
        std::string advice; // what the user can do about it; empty when nothing better than a retry
        bool operator==(const CaptureStopped&) const = default;
    };
    struct Closed {
        std::string source; // the captured source that went away
        bool operator==(const Closed&) const = default;
    };
    struct User {
        bool operator==(const User&) const = default;
    };
    struct Quitting {
        bool operator==(const Quitting&) const = default;
    };

    std::variant<Missing, CaptureStopped, Closed, User, Quitting> value;

    static StopReason missing(CaptureWatchdog::Missing what) { return {Missing{what}}; }
    static StopReason captureStopped(std::string detail, std::string advice = {}) {
        return {CaptureStopped{std::move(detail), std::move(advice)}};
    }
    static StopReason closed(std::string source) { return {Closed{std::move(source)}}; }
    static StopReason user() { return {User{}}; }
    static StopReason quitting() { return {Quitting{}}; }

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    // The log text: "no video arrived", "capture stopped: <detail>", "<source> closed",
    // "by the user", "quitting".
    std::string text() const;

    bool operator==(const StopReason&) const = default;
};

} // namespace tovrin
