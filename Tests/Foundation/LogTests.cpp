#include "OrvelCore/Foundation/Log.hpp"

#include <gtest/gtest.h>

#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

struct RedactionCase {
    const char* name;
    const char* input;
    const char* expected;
};

TEST(LogRedaction, eachRuleRedactsWhatItMustAndLeavesTheRest) {
    const RedactionCase cases[] = {
        {"signed URL query",
         "team: upload https://bucket.example.com/a/b.mp4?X-Amz-Algorithm=AWS4&X-Amz-Signature=abc123 failed",
         "team: upload https://bucket.example.com/a/b.mp4?<redacted> failed"},
        {"unsigned URL query stays", "fetch https://example.com/list?page=2&sort=name",
         "fetch https://example.com/list?page=2&sort=name"},
        {"bearer credential", "Authorization: Bearer eyJhbGciOi.abc-def_ghi=", "Authorization: Bearer <redacted>"},
        {"the word bearer alone stays", "the bearer of this message", "the bearer of this message"},
        {"hosted service token", "session tovrin_s3cr3tT0kenValue123 refused", "session tovrin_<redacted> refused"},
        {"product name stays", "tovrin_ is the prefix; tovrin starts", "tovrin_ is the prefix; tovrin starts"},
        {"Linear API key", "linear: key lin_api_AbCdEf0123456789 rejected", "linear: key lin_api_<redacted> rejected"},
        {"Linear OAuth token", "lin_oauth_0123456789abcdef", "lin_oauth_<redacted>"},
        {"invite link", "join: tovrin://join/ABCD1234efgh", "join: tovrin://join/<redacted>"},
        {"beta code in a query", "https://tovrin.example/start?beta=WELCOME99",
         "https://tovrin.example/start?beta=<redacted>"},
        {"joined path word stays", "the /join/ page", "the /join/ page"},
        {"named secret in a query", "callback?code=4/0AbCd&state=xyz", "callback?code=<redacted>&state=xyz"},
        {"key=value secret", "config password=hunter2 user=ann", "config password=<redacted> user=ann"},
        {"other key=value stays", "recording: fps=30 size=1920x1080", "recording: fps=30 size=1920x1080"},
        {"words containing a name stay", "hotkey=right-control monkey=1", "hotkey=right-control monkey=1"},
    };
    for (const RedactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Log::redact(c.input), c.expected);
    }
}

TEST(LogRedaction, signedQueriesGoBeforeNamedSecretsAreLookedAt) {
    EXPECT_EQ(Log::redact("GET https://s3.example/x?X-Amz-Credential=AKIA/2026&token=abc"),
              "GET https://s3.example/x?<redacted>");
}

TEST(Log, writesOneRedactedLinePerCall) {
    LogCapture capture;
    Log::info("recording: started");
    Log::warning("team: Bearer abc.def.ghi");
    Log::error("evidence: failed");
    const std::vector<std::string> expected = {"recording: started", "warning: team: Bearer <redacted>",
                                               "evidence: failed"};
    EXPECT_EQ(capture.lines(), expected);
}

} // namespace
} // namespace tovrin
