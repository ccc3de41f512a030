#include "OrvelCore/App/RecordingURLHandler.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

using Command = RecordingURLHandler::Command;

Paths::Environment environmentOf(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(URLComponentsTests, readsTheParts) {
    const auto url = URLComponents::parse("Tovrin://user@record:12/a%20b/?id=x%2Fy&flag&t=&id=2#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "Tovrin");
    EXPECT_EQ(url->host, "record");
    EXPECT_EQ(url->path, "/a b/");
    ASSERT_EQ(url->queryItems.size(), 4u);
    EXPECT_EQ(url->queryItems[0].value, "x/y");
    EXPECT_EQ(url->queryItems[1].value, std::nullopt);
    EXPECT_EQ(url->queryItems[2].value, "");
    EXPECT_EQ(url->firstItem("id")->value, "x/y");
    EXPECT_EQ(url->lastPathComponent(), "a b");
    EXPECT_EQ(url->port, 12);
    EXPECT_EQ(url->encodedAuthority, "user@record:12");
    EXPECT_EQ(url->encodedPath, "/a%20b/");
    EXPECT_EQ(url->encodedQuery, "id=x%2Fy&flag&t=&id=2");
}

TEST(URLComponentsTests, rebuildsFromTheEncodedParts) {
    struct Case {
        const char* text;
        const char* rebuilt;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"https://s3.example.com/b/a%2Bb?x=1#f", "https://s3.example.com/b/a%2Bb?x=1", std::nullopt},
        {"http://[::1]:9000/b/", "http://[::1]:9000/b/", 9000},
        {"http://127.0.0.1:/b", "http://127.0.0.1:/b", std::nullopt},
        {"https://h?", "https://h?", std::nullopt},
        {"mailto:a@b", "mailto:a@b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URLComponents::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->string(), c.rebuilt);
        EXPECT_EQ(url->port, c.port);
    }
    auto url = URLComponents::parse("https://h/old?q=1");
    url->encodedPath = "/b/k%20";
    url->encodedQuery = std::nullopt;
    EXPECT_EQ(url->string(), "https://h/b/k%20");
    for (const char* text : {"https://h:99999/", "https://h:12a/", "http://[::1]:x/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URLComponents::parse(text));
    }
}

TEST(URLComponentsTests, refusesWhatIsNoURL) {
    for (const char* text : {"", "record/start", ":x", "1tovrin://record", "tov rin://record", "tovrin://record/st art",
                             "tovrin://record/%zz", "tovrin://record/%4", "tovrin://re\ncord"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URLComponents::parse(text));
    }
    const auto noAuthority = URLComponents::parse("tovrin:record/start");
    ASSERT_TRUE(noAuthority);
    EXPECT_FALSE(noAuthority->host);
}

TEST(RecordingURLHandlerTests, commandGrammar) {
    struct Case {
        const char* url;
        std::optional<Command> expected;
    };
    const Case cases[] = {
        {"tovrin://record/start", Command::start},
        {"TOVRIN://record/stop", Command::stop},
        {"orvel-codex://record/toggle", Command::toggle},
        {"tovrin://record/pick/", Command::pick},
        {"tovrin://record//audio", Command::audio},
        {"tovrin://record/snapshot", Command::indicatorSnapshot},
        {"tovrin://record/recordings", std::nullopt},
        {"tovrin://record/indicatorSnapshot", std::nullopt},
        {"tovrin://record/Start", std::nullopt},
        {"tovrin://Record/start", std::nullopt},
        {"tovrin://record/start/now", std::nullopt},
        {"tovrin://record", std::nullopt},
        {"tovrin://recordings", Command::recordings},
        {"tovrin://recordings/open", Command::recordings},
        {"tovrin://recordings/a/snapshot", Command::snapshot},
        {"tovrin://recordings/snapshot/", Command::snapshot},
        {"tovrin:record/start", std::nullopt},
        {"http://record/start", std::nullopt},
        {"tovrin://other/start", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RecordingURLHandler::command(c.url), c.expected);
    }
}

TEST(RecordingURLHandlerTests, recordingLinks) {
    using Link = RecordingURLHandler::RecordingLink;
    struct Case {
        const char* url;
        std::optional<Link> expected;
    };
    const Case cases[] = {
        {"tovrin://recordings/open?id=2025-01-02%2010.00.00&t=12.5&team=1", Link{"2025-01-02 10.00.00", 12.5, true}},
        {"tovrin://recordings/open?id=a&t=-1", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=1000000", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=999999.5", Link{"a", 999999.5, false}},
        {"tovrin://recordings/open?id=a&t=inf", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=nan", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=12s", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&team=0&team=1", Link{"a", std::nullopt, true}},
        {"tovrin://recordings/open?t=3&id=a&id=b", Link{"a", 3.0, false}},
        {"tovrin://recordings/open?id=", std::nullopt},
        {"tovrin://recordings/open/?id=a", std::nullopt},
        {"tovrin://recordings/Open?id=a", std::nullopt},
        {"https://recordings/open?id=a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = URLComponents::parse(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(RecordingURLHandler::parseRecordingLink(*url), c.expected);
    }
}

TEST(RecordingURLHandlerTests, updateAndJoinGrammar) {
    const auto check = [](const char* text) { return *URLComponents::parse(text); };
    EXPECT_TRUE(RecordingURLHandler::isUpdateURL(check("tovrin://update")));
    EXPECT_TRUE(RecordingURLHandler::isUpdateURL(check("tovrin://update/")));
    EXPECT_FALSE(RecordingURLHandler::isUpdateURL(check("tovrin://update/now")));
    EXPECT_TRUE(RecordingURLHandler::isJoinURL(check("orvel-codex://join/abc?code=1")));
    EXPECT_FALSE(RecordingURLHandler::isJoinURL(check("tovrin://Join")));
}

// Routes URLs through a handler whose every destination is recorded.
struct RoutingFixture : ::testing::Test {
    std::vector<std::string> calls;
    bool signInPending = false;
    std::vector<std::string> listed{"known"};

    RecordingURLHandler make(const Paths::Environment& environment = environmentOf({})) {
        RecordingURLHandler handler(
            [this](Command command, RecordingURLHandler::Origin origin) {
                calls.push_back("command " + std::string(rawValue(command)) +
                                (origin == RecordingURLHandler::Origin::launcher ? " (launcher)" : ""));
            },
            environment);
        handler.onOpen = [this](std::optional<std::string> id, std::optional<double> time, bool team) {
            calls.push_back("open " + id.value_or("-") + " " + (time ? std::to_string(*time) : "-") +
                            (team ? " team" : ""));
        };
        handler.onJoin = [this](const std::string& url) { calls.push_back("join " + url); };
        handler.isListedRecording = [this](const std::string& id, bool) {
            return std::find(listed.begin(), listed.end(), id) != listed.end();
        };
        handler.onSignInCallback = [this](const std::string& url) { calls.push_back("sign-in " + url); };
        handler.isSignInPending = [this] { return signInPending; };
        handler.onInstallUpdate = [this] { calls.push_back("install update"); };
        return handler;
    }
};

// A launcher action's command reaches the handler as the launcher's; nothing else does.
TEST_F(RoutingFixture, aLauncherActionsCommandIsMarkedAsTheLaunchers) {
    LogCapture log;
    auto handler = make();
    handler.route("tovrin://record/audio", RecordingURLHandler::Origin::launcher);
    handler.route("tovrin://record/audio");
    EXPECT_EQ(calls, (std::vector<std::string>{"command audio (launcher)", "command audio"}));
    EXPECT_TRUE(log.contains("recording: audio from the launcher"));
}

TEST_F(RoutingFixture, routesInOrderAndLogsCommands) {
    LogCapture log;
    auto handler = make();
    handler.route("tovrin://record/start");
    handler.route("tovrin://recordings/open?id=known&t=2");
    handler.route("tovrin://join/x?code=abc");
    handler.route("tovrin://update");
    handler.route("tovrin://nothing/here");
    handler.route("not a url");
    EXPECT_EQ(calls, (std::vector<std::string>{"command start", "open known 2.000000", "join tovrin://join/x?code=abc",
                                               "install update"}));
    EXPECT_TRUE(log.contains("recording: start from URL"));
    EXPECT_TRUE(log.contains("updates: install from URL"));
}

TEST_F(RoutingFixture, signInRedirectOnlyWhileASignInWaits) {
    auto handler = make();
    handler.route("tovrin-auth://callback?code=1");
    EXPECT_TRUE(calls.empty());
    signInPending = true;
    handler.route("tovrin-auth://callback?code=1");
    handler.route("TOVRIN-AUTH://callback?code=1"); // the sign-in scheme is compared exactly
    EXPECT_EQ(calls, (std::vector<std::string>{"sign-in tovrin-auth://callback?code=1"}));
}

TEST_F(RoutingFixture, recordingLinkOnlyForAListedRecording) {
    LogCapture log;
    auto handler = make();
    std::vector<RecordingURLHandler::Refusal> told;
    handler.onRefusedLink = [&](const RecordingURLHandler::Refusal& refusal) { told.push_back(refusal); };
    handler.route("tovrin://recordings/open?id=..%2F..%2Fetc");
    handler.route("tovrin://recordings/open?id=unknown");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.contains("open link ignored"));
    // The user hears why nothing opened, in the interface language.
    const RecordingURLHandler::Refusal why{"Tovrin can’t open this link", "The library lists no such recording."};
    EXPECT_EQ(told, (std::vector<RecordingURLHandler::Refusal>{why, why}));
    useInterfaceLanguage("es");
    handler.route("tovrin://recordings/open?id=unknown");
    useInterfaceLanguage("en");
    EXPECT_EQ(told.back(), (RecordingURLHandler::Refusal{"Tovrin no puede abrir este enlace",
                                                         "La biblioteca no tiene esa grabación."}));
    handler.route("tovrin://recordings/open?id=");
    EXPECT_EQ(calls, (std::vector<std::string>{"command recordings"}));
}

// A link that reaches the running program and names nothing (the desktop hands every link on)
// is refused where a desktop user sees it; the developer hooks stay quiet.
TEST_F(RoutingFixture, aLinkThatNamesNothingIsRefusedInAnAlert) {
    auto handler = make();
    std::vector<RecordingURLHandler::Refusal> told;
    handler.onRefusedLink = [&](const RecordingURLHandler::Refusal& refusal) { told.push_back(refusal); };
    const RecordingURLHandler::Refusal unknown{"Tovrin can’t open this link", "The link names nothing that Tovrin opens."};
    struct Case {
        const char* url;
        bool refused;
    };
    const Case cases[] = {
        {"tovrin:", true},          {"tovrin://", true},
        {"tovrin://record/bogus", true}, {"orvel-codex://nowhere", true},
        {"not a url", true},        {"tovrin://record/snapshot", false},
        {"tovrin://record/start", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        told.clear();
        handler.route(c.url);
        EXPECT_EQ(told, c.refused ? std::vector<RecordingURLHandler::Refusal>{unknown}
                                  : std::vector<RecordingURLHandler::Refusal>{});
    }
    useInterfaceLanguage("es");
    handler.route("tovrin://record/bogus");
    useInterfaceLanguage("en");
    EXPECT_EQ(told.back().text, "El enlace no nombra nada que Tovrin abra.");
}

TEST_F(RoutingFixture, developerPicturesNeedTheDesignSwitch) {
    auto plain = make();
    plain.route("tovrin://recordings/snapshot");
    plain.route("tovrin://record/snapshot");
    EXPECT_TRUE(calls.empty());
    auto withHooks = make(environmentOf({{"TOVRIN_DESIGN_HOOKS", "1"}}));
    withHooks.route("tovrin://recordings/snapshot");
    withHooks.route("tovrin://record/snapshot");
    EXPECT_EQ(calls, (std::vector<std::string>{"command snapshot", "command indicatorSnapshot"}));
}

// A launcher may pass a link with a literal space: the space is the id's own.
TEST_F(RoutingFixture, aLiteralSpaceBelongsToTheId) {
    listed.push_back("Team Standup");
    auto handler = make();
    handler.route("tovrin://recordings/open?id=Team Standup&t=3");
    EXPECT_EQ(calls, (std::vector<std::string>{"open Team Standup 3.000000"}));
}

// What a launch hands over only when some route takes it.
TEST(RecordingURLHandlerTests, knownLinks) {
    struct Case {
        const char* url;
        bool known;
    };
    const Case cases[] = {
        {"tovrin://record/start", true},
        {"tovrin://record/stop/", true},
        {"ORVEL-CODEX://record/toggle", true},
        {"tovrin://recordings", true},
        {"tovrin://recordings/open?id=Team Standup", true},
        {"tovrin://join/x?code=abc", true},
        {"tovrin://update", true},
        {"tovrin-auth://callback?code=1", true},
        {"tovrin://nonsense", false},
        {"tovrin://record/bogus", false},
        {"tovrin://record/start/now", false},
        {"tovrin://Record/start", false},
        {"tovrin://update/later", false},
        {"tovrin:", false},
        {"tovrin://record/start\tnow", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingURLHandler::isKnownLink(c.url), c.known) << c.url;
}

// An empty callback is skipped, never called (which would throw std::bad_function_call).
TEST_F(RoutingFixture, missingCallbacksDoNothing) {
    RecordingURLHandler handler({}, environmentOf({{"TOVRIN_DESIGN_HOOKS", "1"}}));
    for (const char* url : {"tovrin://join/x", "tovrin://record/start", "tovrin://record/stop",
                            "tovrin://record/toggle", "tovrin://recordings", "tovrin://recordings/open?id=x",
                            "tovrin://recordings/snapshot", "tovrin://update/", "tovrin-auth://callback?code=1"})
        EXPECT_NO_THROW(handler.route(url)) << url;
}

} // namespace
} // namespace tovrin
