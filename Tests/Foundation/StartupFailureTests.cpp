#include "OrvelCore/Foundation/StartupFailure.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(StartupFailure, permanentFailuresEndWithZeroAndTheOthersWithOne) {
    const auto error = std::make_exception_ptr(std::runtime_error("tap refused"));
    const struct {
        const char* name;
        StartupFailure failure;
        bool permanent;
        int exitCode;
    } cases[] = {
        {"unknownModel", StartupFailure::unknownModel("tiny"), true, 0},
        {"warmupFailed", StartupFailure::warmupFailed(error), false, 1},
        {"hotkeyUnavailable", StartupFailure::hotkeyUnavailable(error), false, 1},
        {"microphoneDenied", StartupFailure::microphoneDenied(), true, 0},
        {"noModelsRegistered", StartupFailure::noModelsRegistered(), true, 0},
        {"checksFailed", StartupFailure::checksFailed(), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.isPermanent(), c.permanent);
        EXPECT_EQ(c.failure.exitCode(), c.exitCode);
        EXPECT_FALSE(c.failure.message().empty());
        EXPECT_EQ(c.failure.userMessage(), c.failure.message());
    }
}

TEST(StartupFailure, messagesNameWhatWentWrong) {
    const auto unknown = StartupFailure::unknownModel("large-v9");
    EXPECT_EQ(unknown.message(), "unknown model: large-v9\npick one from `tovrin models list` and update --model");
    EXPECT_EQ(unknown.modelID(), "large-v9");

    const auto warmup = StartupFailure::warmupFailed(std::make_exception_ptr(std::runtime_error("file is truncated")));
    EXPECT_NE(warmup.message().find("file is truncated"), std::string::npos) << warmup.message();
    EXPECT_TRUE(warmup.underlyingError());

    EXPECT_EQ(userMessageOf(std::make_exception_ptr(StartupFailure::checksFailed())),
              StartupFailure::checksFailed().message());
}

} // namespace
} // namespace tovrin
