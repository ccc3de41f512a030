#include "OrvelCore/Notes/HostedAIReply.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/IncludedAIError.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

TEST(HostedAIReply, tellsTheCallerTheAccountAndTheLogUnlessStopped) {
    const struct {
        const char* name;
        std::exception_ptr error;
        bool stopped;
        bool withCallback;
        std::vector<std::string> told; // codes passed to onError
        std::optional<std::string> accountError;
        std::optional<std::string> logged; // the log line's fragment, none for no line
    } cases[] = {
        {"service error",
         std::make_exception_ptr(IncludedAIError("rate_limited", "Too many requests today.")),
         false,
         true,
         {"rate_limited"},
         "Too many requests today.",
         "included AI unavailable (rate_limited)"},
        {"service error, stopped",
         std::make_exception_ptr(IncludedAIError("rate_limited", "Too many requests.")),
         true,
         true,
         {"rate_limited"},
         std::nullopt,
         std::nullopt},
        {"service error, no callback",
         std::make_exception_ptr(IncludedAIError("unavailable", "Try again later.")),
         false,
         false,
         {},
         "Try again later.",
         "included AI unavailable (unavailable)"},
        {"other error",
         std::make_exception_ptr(std::runtime_error("connection reset")),
         false,
         true,
         {},
         "connection reset",
         "included AI unavailable (unknown)"},
        {"other error, stopped",
         std::make_exception_ptr(std::runtime_error("cancelled")),
         true,
         true,
         {},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountStore account{AccountStore::Options{.preview = true, .serviceBase = ""}};
        LogCapture log;
        std::stop_source source;
        if (c.stopped) source.request_stop();
        std::vector<std::string> told;
        SummaryEngine::ErrorCallback onError;
        if (c.withCallback) onError = [&](const IncludedAIError& error) { told.push_back(error.code()); };

        reportHostedAIFailure(account, c.error, source.get_token(), onError);

        EXPECT_EQ(told, c.told);
        EXPECT_EQ(account.error(), c.accountError);
        if (c.logged) {
            EXPECT_TRUE(log.contains(*c.logged)) << "log: " << (log.lines().empty() ? "" : log.lines().back());
            EXPECT_TRUE(log.contains("no automatic retry or personal-account fallback"));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

} // namespace
} // namespace tovrin
