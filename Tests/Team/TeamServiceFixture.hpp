#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TeamServiceDouble.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// The hosted team service double, trusted through TOVRIN_TEST_CA, with a session and a
// queue that the test turns by hand.
class TeamServiceFixture : public ::testing::Test {
protected:
    template <class T, class Start>
    Result<T> await(Start start) {
        std::optional<Result<T>> outcome;
        start([&](Result<T> result) { outcome.emplace(std::move(result)); });
        queue.runUntil([&] { return outcome.has_value(); });
        return std::move(*outcome);
    }

    static std::string text(const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "(no error)";
    }

    template <class Error>
    static bool is(const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const Error&) {
            return true;
        } catch (...) {
        }
        return false;
    }

    TemporaryFolder folder;
    TeamServiceDouble service{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", service.authorityFile().string()},
                                   {"TOVRIN_SERVICE_URL", service.baseURL()}}};
    ManualMainQueue queue;
    HttpSession session{queue}; // last: its worker stops before the rest goes
};

} // namespace tovrin
