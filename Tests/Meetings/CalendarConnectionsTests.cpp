#include "OrvelCore/Meetings/CalendarConnections.hpp"

#include <gtest/gtest.h>

#include <future>

#include "OrvelCore/Account/ProofKey.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"
#include "Support/EnvironmentMap.hpp"
#include "Support/FakeBrowser.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/OAuthProviderServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Case = CalendarConnectionError::Case;
using Client = CalendarOAuthConfig::Client;

std::string text(Case errorCase) {
    return CalendarConnectionError::text(errorCase);
}

const URLComponents::QueryItem* item(const URLComponents& url, std::string_view name) {
    return url.firstItem(name);
}

std::string value(const URLComponents& url, std::string_view name) {
    const auto* found = url.firstItem(name);
    return found && found->value ? *found->value : std::string();
}

AgendaMeeting meetingCalled(std::string title) {
    AgendaMeeting meeting;
    meeting.id = title;
    meeting.title = std::move(title);
    return meeting;
}

// Local calendars whose answer the test gives when it likes.
class HeldLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return status; }
    std::vector<Event> events(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point) override {
        return {};
    }
    void readEvents(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point,
                    std::function<void(Reading)> completion) override {
        completion({});
    }
    void requestAccess(std::function<void(bool)> completion) override {
        ++requests;
        pending = std::move(completion);
    }
    Authorization status = Authorization::notDetermined;
    std::function<void(bool)> pending;
    int requests = 0;
};

// The connections of a test: both providers played by one local server, the browser a fake
// that really visits it and the listener, the accounts kept in memory.
struct Calendars {
    TemporaryFolder folder;
    OAuthProviderServer provider{folder.path(), "client-1", "secret-1"};
    ManualMainQueue queue;
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    FakeBrowser browser{provider.authorityFile()};
    HeldLocalCalendars local;
    std::optional<CalendarOAuthConfig> configuration =
        CalendarOAuthConfig{Client{"client-1", "secret-1"}, Client{"client-1", "secret-1"}};
    int activations = 0;
    bool keyringRefuses = false;
    CalendarConnections::Reader reader = [](CalendarProvider provider, const std::string&, Date, Date,
                                            const std::stop_token&) {
        return GoogleCalendarEvents::Account{{meetingCalled(std::string(CalendarProviders::rawValue(provider)))},
                                             std::string(CalendarProviders::rawValue(provider)) + "@example.com"};
    };
    Paths::Environment environment = environmentOf({{"TOVRIN_GOOGLE_OAUTH_URL", provider.baseURL()},
                                                    {"TOVRIN_MICROSOFT_LOGIN_URL", provider.baseURL()},
                                                    {"TOVRIN_TEST_CA", provider.authorityFile().string()}});
    std::unique_ptr<CalendarConnections> connections;

    CalendarConnections& make() {
        auto credentials = stored.access();
        auto save = credentials.save;
        credentials.save = [this, save](const CalendarAuthState& state, CalendarProvider provider,
                                        const std::optional<std::string>& label) {
            if (keyringRefuses) throw CalendarConnectionError(Case::keychain);
            save(state, provider, label);
        };
        auto remove = credentials.remove;
        credentials.remove = [this, remove](CalendarProvider provider) {
            if (keyringRefuses) throw CalendarConnectionError(Case::keychain);
            remove(provider);
        };
        connections = std::make_unique<CalendarConnections>(CalendarConnections::Services{
            .mainQueue = queue,
            .clock = queue,
            .defaults = defaults,
            .credentials = credentials,
            .configuration = [this] { return configuration; },
            .browser = &browser,
            .localCalendars = &local,
            .activate = [this] { ++activations; },
            .reader = [this](CalendarProvider p, const std::string& token, Date from, Date to,
                             const std::stop_token& stop) { return reader(p, token, from, to, stop); },
            .environment = environment,
        });
        return *connections;
    }

    void connect(CalendarProvider provider) {
        bool done = false;
        connections->connect(provider, [&] { done = true; });
        queue.runUntil([&] { return done; });
        browser.settle();
    }

    Result<std::string> token(CalendarProvider provider, bool force) {
        std::optional<Result<std::string>> result;
        connections->token(provider, force, [&](Result<std::string> given) { result = std::move(given); });
        queue.runUntil([&] { return result.has_value(); });
        return std::move(*result);
    }

    OnlineCalendars::Upcoming upcoming() {
        std::optional<OnlineCalendars::Upcoming> result;
        connections->upcomingMeetings(queue.now(), [&](OnlineCalendars::Upcoming given) { result = std::move(given); });
        queue.runUntil([&] { return result.has_value(); });
        return std::move(*result);
    }

    // An account signed in earlier, as the keyring keeps it.
    void storeAccount(CalendarProvider provider, std::optional<std::string> label = std::nullopt,
                      std::string access = "stored-access", double expiresIn = 3600) {
        CalendarAuthState state;
        state.clientID = "client-1";
        state.tokenEndpoint = CalendarProviders::tokenEndpoint(provider, environment);
        state.accessToken = std::move(access);
        state.refreshToken = "unknown-refresh";
        state.expiresAt = secondsSince1970(queue.now()) + expiresIn;
        stored.states[provider] = {state, std::move(label)};
    }
};

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

TEST(CalendarAuthorizationRequest, carriesTheClientTheRedirectAndAnS256Challenge) {
    const auto request = CalendarConnections::authorizationRequest(
        CalendarProvider::google, {"id-1", "secret-1"}, "http://127.0.0.1:5000/",
        environmentOf({{"TOVRIN_GOOGLE_OAUTH_URL", "https://127.0.0.1:9"}}));
    const auto url = URLComponents::parse(request.url());
    ASSERT_TRUE(url);
    EXPECT_EQ(*url->host, "127.0.0.1");
    EXPECT_EQ(url->path, "/o/oauth2/v2/auth");
    EXPECT_EQ(value(*url, "client_id"), "id-1");
    EXPECT_EQ(value(*url, "redirect_uri"), "http://127.0.0.1:5000/");
    EXPECT_EQ(value(*url, "response_type"), "code");
    EXPECT_EQ(value(*url, "scope"), "https://www.googleapis.com/auth/calendar.events.readonly "
                                    "https://www.googleapis.com/auth/calendar.calendarlist.readonly");
    EXPECT_EQ(value(*url, "access_type"), "offline");
    EXPECT_EQ(value(*url, "prompt"), "consent");
    EXPECT_EQ(value(*url, "code_challenge_method"), "S256");
    EXPECT_EQ(value(*url, "code_challenge"), ProofKey::challenge(request.codeVerifier));
    EXPECT_EQ(value(*url, "state"), request.state);
    EXPECT_EQ(request.state.size(), 43u);
    EXPECT_EQ(item(*url, "code_verifier"), nullptr) << "the verifier stays until the exchange";
    EXPECT_EQ(item(*url, "client_secret"), nullptr) << "a secret goes only into token requests";
    EXPECT_EQ(request.url().find("secret-1"), std::string::npos);

    const auto again = CalendarConnections::authorizationRequest(CalendarProvider::google, {"id-1", {}}, "x");
    EXPECT_NE(again.state, request.state);
    EXPECT_NE(again.codeVerifier, request.codeVerifier);
}

TEST(CalendarSignIn, eachProviderSignsInThroughTheBrowserAndTheLoopbackListener) {
    struct Expect {
        CalendarProvider provider;
        const char* redirectHost;
        const char* tokenPath;
    };
    for (const Expect& c : {Expect{CalendarProvider::google, "127.0.0.1", "/token"},
                            Expect{CalendarProvider::outlook, "localhost", "/common/oauth2/v2.0/token"}}) {
        SCOPED_TRACE(CalendarProviders::rawValue(c.provider));
        Calendars calendars;
        auto& connections = calendars.make();
        connections.names[c.provider] = "old@example.com";
        connections.problems[c.provider] = "old problem";
        connections.error = "old error";
        calendars.connect(c.provider);

        EXPECT_EQ(connections.error, std::nullopt);
        EXPECT_EQ(connections.connected, std::set{c.provider});
        EXPECT_FALSE(connections.busy);
        EXPECT_FALSE(connections.names.contains(c.provider)) << "the label comes with the first read";
        EXPECT_FALSE(connections.problems.contains(c.provider));
        EXPECT_EQ(connections.revision(), 1);
        EXPECT_EQ(calendars.activations, 1);

        ASSERT_EQ(calendars.browser.opened().size(), 1u);
        const auto opened = URLComponents::parse(calendars.browser.opened()[0]);
        const auto redirect = URLComponents::parse(value(*opened, "redirect_uri"));
        ASSERT_TRUE(redirect);
        EXPECT_EQ(redirect->scheme, "http");
        EXPECT_EQ(*redirect->host, c.redirectHost);
        EXPECT_TRUE(redirect->port);
        EXPECT_EQ(redirect->path, "/");

        const auto visits = calendars.browser.visits();
        ASSERT_EQ(visits.size(), 2u);
        EXPECT_EQ(visits[0].status, 302);
        EXPECT_EQ(visits[1].status, 200);
        EXPECT_NE(visits[1].body.find("Authorization complete."), std::string::npos);
        EXPECT_NE(visits[1].body.find("Return to the app."), std::string::npos);

        // The exchange carried the verifier, the same redirect and the secret.
        const auto requests = calendars.provider.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].path, c.tokenPath);
        EXPECT_EQ(requests[1].fields.at("redirect_uri"), value(*opened, "redirect_uri"));
        EXPECT_EQ(ProofKey::challenge(requests[1].fields.at("code_verifier")), value(*opened, "code_challenge"));
        EXPECT_EQ(requests[1].fields.at("client_secret"), "secret-1");

        const auto& saved = calendars.stored.states.at(c.provider);
        EXPECT_EQ(saved.label, std::nullopt);
        EXPECT_EQ(saved.state.accessToken, "access-1");
        EXPECT_EQ(saved.state.refreshToken, "refresh-1");
        EXPECT_EQ(saved.state.clientID, "client-1");
    }
}

TEST(CalendarSignIn, theListenerAnswersOnlyTheFlowsOwnRedirect) {
    Calendars calendars;
    calendars.browser.strays = {"/?code=forged&state=someone-else", "/?code=forged", "/other?code=forged&state={state}",
                                "/favicon.ico"};
    auto& connections = calendars.make();
    calendars.connect(CalendarProvider::google);

    EXPECT_EQ(connections.connected, std::set{CalendarProvider::google});
    const auto visits = calendars.browser.visits();
    ASSERT_EQ(visits.size(), 6u);
    for (std::size_t index = 1; index <= 4; ++index) {
        SCOPED_TRACE(visits[index].url);
        EXPECT_EQ(visits[index].status, 404) << "refused, and the wait goes on";
    }
    EXPECT_EQ(visits[5].status, 200);
}

TEST(CalendarSignIn, failuresShowTheirTextAndConnectNothing) {
    struct Setup {
        const char* name;
        std::function<void(Calendars&)> prepare;
        Case expected;
    };
    const Setup cases[] = {
        {"the user refuses consent", [](Calendars& c) { c.provider.setDenies(true); }, Case::signIn},
        {"the browser never comes back", [](Calendars& c) { c.browser.returns = false; }, Case::signIn},
        {"no browser opens", [](Calendars& c) { c.browser.opens = false; }, Case::signIn},
        {"the keyring refuses the new account", [](Calendars& c) { c.keyringRefuses = true; }, Case::keychain},
        {"the token endpoint refuses the client", [](Calendars& c) { c.configuration->google->clientSecret = "wrong"; },
         Case::signIn},
    };
    for (const Setup& c : cases) {
        SCOPED_TRACE(c.name);
        Calendars calendars;
        c.prepare(calendars);
        auto& connections = calendars.make();
        if (!calendars.browser.returns) {
            // A browser that never comes back: the sign-in waits, then the time-out ends it.
            connections.connect(CalendarProvider::google);
            calendars.browser.settle();
            calendars.queue.advanceBy(CalendarConnections::signInTimeout - 1s);
            calendars.queue.runPending();
            EXPECT_EQ(connections.busy, CalendarProvider::google) << "still waiting before the time-out";
            calendars.queue.advanceBy(1s);
            calendars.queue.runUntil([&] { return !connections.busy; });
        } else {
            calendars.connect(CalendarProvider::google);
        }
        EXPECT_EQ(connections.error, text(c.expected));
        EXPECT_TRUE(connections.connected.empty());
        EXPECT_EQ(connections.revision(), 0);
        EXPECT_TRUE(calendars.stored.states.empty());
        EXPECT_EQ(calendars.activations, 0);
        EXPECT_EQ(calendars.queue.timerCount(), 0u) << "the time-out goes with the sign-in";
    }
}

TEST(CalendarSignIn, cancellingShowsItsOwnTextAndTheNextSignInStartsClean) {
    Calendars calendars;
    calendars.browser.returns = false;
    auto& connections = calendars.make();
    bool done = false;
    connections.connect(CalendarProvider::outlook, [&] { done = true; });
    EXPECT_EQ(connections.busy, CalendarProvider::outlook);
    connections.cancelSignIn();
    calendars.queue.runUntil([&] { return done; });
    EXPECT_EQ(connections.error, text(Case::cancelled));
    EXPECT_FALSE(connections.busy);
    EXPECT_TRUE(connections.connected.empty());

    calendars.browser.settle();
    calendars.browser.returns = true;
    calendars.connect(CalendarProvider::outlook);
    EXPECT_EQ(connections.error, std::nullopt);
    EXPECT_EQ(connections.connected, std::set{CalendarProvider::outlook});
}

TEST(CalendarSignIn, withoutSettingsOrWhileAnotherRequestRunsNothingStarts) {
    struct Setup {
        const char* name;
        std::optional<CalendarOAuthConfig> configuration;
        std::optional<std::string> error;
    };
    const Setup cases[] = {
        {"no settings", std::nullopt, text(Case::configuration)},
        {"no client for the provider", CalendarOAuthConfig{std::nullopt, Client{"x", {}}}, text(Case::configuration)},
        {"an empty client id", CalendarOAuthConfig{Client{"", {}}, std::nullopt}, text(Case::configuration)},
    };
    for (const Setup& c : cases) {
        SCOPED_TRACE(c.name);
        Calendars calendars;
        calendars.configuration = c.configuration;
        auto& connections = calendars.make();
        connections.connect(CalendarProvider::google);
        EXPECT_EQ(connections.error, c.error);
        EXPECT_FALSE(connections.busy);
        EXPECT_TRUE(calendars.browser.opened().empty());
    }

    Calendars calendars;
    calendars.browser.returns = false;
    auto& connections = calendars.make();
    connections.connect(CalendarProvider::google);
    connections.connect(CalendarProvider::outlook);
    EXPECT_EQ(connections.busy, CalendarProvider::google) << "one sign-in at a time";
    connections.connectAppleCalendar();
    EXPECT_FALSE(connections.requestingApple);
    EXPECT_EQ(calendars.browser.opened().size(), 1u);
    connections.cancelSignIn();
    calendars.queue.runUntil([&] { return !connections.busy; });

    connections.connectAppleCalendar();
    ASSERT_TRUE(connections.requestingApple);
    connections.connect(CalendarProvider::google);
    EXPECT_FALSE(connections.busy) << "no sign-in beside a request for this computer's calendars";
    calendars.local.pending(false);
}

TEST(CalendarConnectionsStore, storedAccountsAreRestoredOnceAndUnusableOnesStayStored) {
    Calendars calendars;
    calendars.storeAccount(CalendarProvider::google, "ana@example.com");
    calendars.storeAccount(CalendarProvider::outlook, std::nullopt, "");
    calendars.stored.states[CalendarProvider::outlook].state.refreshToken.clear(); // holds nothing usable
    auto& connections = calendars.make();
    connections.loadStoredAccounts();
    EXPECT_EQ(connections.connected, std::set{CalendarProvider::google});
    EXPECT_EQ(connections.names.at(CalendarProvider::google), "ana@example.com");
    EXPECT_EQ(connections.revision(), 0);
    EXPECT_TRUE(calendars.stored.states.contains(CalendarProvider::outlook));

    calendars.stored.states.clear();
    connections.loadStoredAccounts();
    EXPECT_EQ(connections.connected, std::set{CalendarProvider::google}) << "read once per instance";
}

TEST(CalendarConnectionsToken, freshTokensComeFromTheStateOrARefresh) {
    Calendars calendars;
    auto& connections = calendars.make();
    const auto missing = calendars.token(CalendarProvider::google, false);
    EXPECT_EQ(errorText(missing.error()), text(Case::reconnect)) << "not connected";

    calendars.connect(CalendarProvider::google);
    connections.names[CalendarProvider::google] = "ana@example.com";
    EXPECT_EQ(calendars.token(CalendarProvider::google, false).value(), "access-1") << "still valid";
    EXPECT_EQ(calendars.token(CalendarProvider::google, true).value(), "access-2") << "forced";
    EXPECT_EQ(calendars.stored.states.at(CalendarProvider::google).state.accessToken, "access-2");
    EXPECT_EQ(calendars.stored.states.at(CalendarProvider::google).label, "ana@example.com");

    calendars.queue.advanceBy(3600s); // past its end
    EXPECT_EQ(calendars.token(CalendarProvider::google, false).value(), "access-3");
    const auto refresh = calendars.provider.requests().back();
    EXPECT_EQ(refresh.fields.at("grant_type"), "refresh_token");
    EXPECT_EQ(refresh.fields.at("refresh_token"), "refresh-1");
    EXPECT_EQ(refresh.fields.at("client_secret"), "secret-1") << "the secret of the settings, never stored";

    calendars.provider.refuseRefresh();
    const auto refused = calendars.token(CalendarProvider::google, true);
    EXPECT_EQ(errorText(refused.error()), text(Case::reconnect));
    EXPECT_EQ(connections.connected, std::set{CalendarProvider::google});
}

TEST(CalendarConnectionsToken, anAccountForgottenDuringARefreshIsNeitherUsedNorSaved) {
    Calendars calendars;
    auto& connections = calendars.make();
    calendars.connect(CalendarProvider::google);
    std::optional<Result<std::string>> result;
    connections.token(CalendarProvider::google, true, [&](Result<std::string> given) { result = std::move(given); });
    connections.disconnect(CalendarProvider::google);
    calendars.queue.runUntil([&] { return result.has_value(); });
    EXPECT_TRUE(isCancellation(result->error()));
    EXPECT_FALSE(calendars.stored.states.contains(CalendarProvider::google));

    // The same during a read of the meetings: the read stops at once, with nothing (not even
    // Outlook's meetings), and says it failed.
    calendars.connect(CalendarProvider::google);
    calendars.connect(CalendarProvider::outlook);
    calendars.queue.advanceBy(3600s); // the token must be refreshed first
    std::optional<OnlineCalendars::Upcoming> upcoming;
    connections.upcomingMeetings(calendars.queue.now(), [&](OnlineCalendars::Upcoming given) { upcoming = given; });
    connections.disconnect(CalendarProvider::google);
    calendars.queue.runUntil([&] { return upcoming.has_value(); });
    EXPECT_TRUE(upcoming->meetings.empty());
    EXPECT_TRUE(upcoming->failed);
    EXPECT_TRUE(connections.problems.empty());
    EXPECT_FALSE(connections.names.contains(CalendarProvider::outlook)) << "Outlook was not read";
}

TEST(CalendarConnectionsUpcoming, eachAccountIsReadInTurnAndAFailureStaysWithItsProvider) {
    struct Setup {
        const char* name;
        std::function<GoogleCalendarEvents::Account()> google; // throws to fail
        std::optional<std::string> problem;
        bool reconnect;
    };
    const Setup cases[] = {
        {"the token is refused", [] () -> GoogleCalendarEvents::Account { throw CalendarConnectionError(Case::reconnect); },
         text(Case::reconnect), true},
        {"the paging does not end", [] () -> GoogleCalendarEvents::Account { throw CalendarConnectionError(Case::pagination); },
         text(Case::pagination), false},
        {"the transport fails", [] () -> GoogleCalendarEvents::Account { throw std::runtime_error("reset"); },
         text(Case::response), false},
    };
    for (const Setup& c : cases) {
        SCOPED_TRACE(c.name);
        Calendars calendars;
        calendars.storeAccount(CalendarProvider::google);
        calendars.storeAccount(CalendarProvider::outlook);
        auto fallback = calendars.reader;
        calendars.reader = [&](CalendarProvider provider, const std::string& token, Date from, Date to,
                               const std::stop_token& stop) {
            EXPECT_EQ(token, "stored-access");
            EXPECT_EQ(to - from, 7 * 24h);
            if (provider == CalendarProvider::google) return c.google();
            return fallback(provider, token, from, to, stop);
        };
        auto& connections = calendars.make();
        connections.loadStoredAccounts();
        const auto upcoming = calendars.upcoming();
        EXPECT_TRUE(upcoming.failed);
        ASSERT_EQ(upcoming.meetings.size(), 1u);
        EXPECT_EQ(upcoming.meetings[0].title, "outlook");
        EXPECT_EQ(connections.problems.at(CalendarProvider::google), c.problem);
        EXPECT_EQ(connections.needsReconnect.contains(CalendarProvider::google), c.reconnect);
        EXPECT_EQ(connections.names.at(CalendarProvider::outlook), "outlook@example.com");
        EXPECT_EQ(calendars.stored.states.at(CalendarProvider::outlook).label, "outlook@example.com");
        EXPECT_EQ(connections.revision(), 0);

        // A good read clears the provider's trouble.
        calendars.reader = fallback;
        const auto again = calendars.upcoming();
        EXPECT_FALSE(again.failed);
        ASSERT_EQ(again.meetings.size(), 2u);
        EXPECT_EQ(again.meetings[0].title, "google") << "Google's meetings first";
        EXPECT_TRUE(connections.problems.empty());
        EXPECT_TRUE(connections.needsReconnect.empty());
    }

    Calendars none;
    none.make();
    const auto empty = none.upcoming();
    EXPECT_TRUE(empty.meetings.empty());
    EXPECT_FALSE(empty.failed);
}

TEST(CalendarConnectionsUpcoming, anAccountForgottenWhileItIsReadLeavesNoTrace) {
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "its read fails" : "its read succeeds");
        Calendars calendars;
        calendars.storeAccount(CalendarProvider::google);
        std::promise<void> reading;
        std::promise<void> release;
        auto released = release.get_future().share();
        calendars.reader = [&, released](CalendarProvider provider, const std::string&, Date, Date,
                                         const std::stop_token&) {
            reading.set_value();
            released.wait();
            if (readFails) throw CalendarConnectionError(Case::response);
            return GoogleCalendarEvents::Account{{meetingCalled("x")}, std::string(CalendarProviders::rawValue(provider))};
        };
        auto& connections = calendars.make();
        connections.loadStoredAccounts();
        std::optional<OnlineCalendars::Upcoming> result;
        connections.upcomingMeetings(calendars.queue.now(), [&](OnlineCalendars::Upcoming given) { result = given; });
        auto started = reading.get_future();
        calendars.queue.runPending(); // hands the token to the read, which runs off the main queue
        ASSERT_EQ(started.wait_for(20s), std::future_status::ready);
        connections.disconnect(CalendarProvider::google);
        release.set_value();
        calendars.queue.runUntil([&] { return result.has_value(); });
        EXPECT_TRUE(result->meetings.empty());
        EXPECT_EQ(result->failed, readFails);
        EXPECT_TRUE(connections.problems.empty());
        EXPECT_TRUE(connections.names.empty());
    }
}

TEST(CalendarConnectionsDisconnect, forgetsTheAccountAndRevokesItsGrantWhereThatIsOffered) {
    for (const CalendarProvider provider : CalendarProviders::all) {
        SCOPED_TRACE(CalendarProviders::rawValue(provider));
        Calendars calendars;
        auto& connections = calendars.make();
        calendars.connect(provider);
        connections.names[provider] = "ana@example.com";
        connections.problems[provider] = "trouble";
        connections.needsReconnect.insert(provider);

        calendars.keyringRefuses = true;
        connections.disconnect(provider);
        EXPECT_EQ(connections.error, text(Case::keychain));
        EXPECT_EQ(connections.connected, std::set{provider}) << "still connected";
        EXPECT_EQ(connections.revision(), 1);

        calendars.keyringRefuses = false;
        connections.disconnect(provider);
        EXPECT_EQ(connections.error, std::nullopt);
        EXPECT_TRUE(connections.connected.empty());
        EXPECT_TRUE(connections.names.empty());
        EXPECT_TRUE(connections.problems.empty());
        EXPECT_TRUE(connections.needsReconnect.empty());
        EXPECT_EQ(connections.revision(), 2);
        EXPECT_TRUE(calendars.stored.states.empty());
        EXPECT_EQ(errorText(calendars.token(provider, false).error()), text(Case::reconnect));

        calendars.connections.reset(); // waits for the revocation
        const auto revoked = calendars.provider.revoked();
        if (provider == CalendarProvider::google)
            EXPECT_EQ(revoked, std::vector<std::string>{"refresh-1"});
        else
            EXPECT_TRUE(revoked.empty()) << "Microsoft offers no revocation endpoint";
    }
}

TEST(CalendarConnectionsChoice, theLocalCalendarsServeUnlessTheUserChoseOtherwise) {
    struct Choice {
        const char* name;
        std::optional<Json> stored;
        bool onlineConnected;
        bool expected;
    };
    const Choice cases[] = {
        {"no choice, no online account", std::nullopt, false, true},
        {"no choice, an online account", std::nullopt, true, false},
        {"chosen off", Json(false), false, false},
        {"chosen on beside an online account", Json(true), true, true},
        {"a stored value that is not a Boolean", Json("yes"), false, true},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.name);
        Calendars calendars;
        if (c.stored) calendars.defaults.set(CalendarConnections::useLocalCalendarsKey, *c.stored);
        auto& connections = calendars.make();
        if (c.onlineConnected) connections.connected.insert(CalendarProvider::google);
        EXPECT_EQ(connections.usesLocalCalendars(), c.expected);
    }
}

TEST(CalendarConnectionsChoice, turningThisComputersCalendarsOnAsksOnlyWhenItMust) {
    struct Setup {
        const char* name;
        LocalCalendars::Authorization status;
        std::optional<bool> answer; // none: no question asked
        std::optional<Json> stored;
        int activations;
    };
    const Setup cases[] = {
        {"full access already", LocalCalendars::Authorization::fullAccess, std::nullopt, Json(true), 0},
        {"granted", LocalCalendars::Authorization::notDetermined, true, Json(true), 1},
        {"refused", LocalCalendars::Authorization::denied, false, std::nullopt, 1},
    };
    for (const Setup& c : cases) {
        SCOPED_TRACE(c.name);
        Calendars calendars;
        calendars.local.status = c.status;
        auto& connections = calendars.make();
        bool done = false;
        connections.connectAppleCalendar([&] { done = true; });
        EXPECT_EQ(calendars.local.requests, c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_TRUE(connections.requestingApple);
            calendars.local.pending(*c.answer);
        }
        EXPECT_TRUE(done);
        EXPECT_FALSE(connections.requestingApple);
        EXPECT_EQ(calendars.defaults.value(CalendarConnections::useLocalCalendarsKey), c.stored);
        EXPECT_EQ(connections.revision(), 1);
        EXPECT_EQ(calendars.activations, c.activations);
    }

    // This computer's form keeps no calendars: the request is refused at once.
    TemporaryFolder folder;
    ManualMainQueue queue;
    UserDefaults defaults;
    NoLocalCalendars none;
    CalendarConnections connections({.mainQueue = queue, .clock = queue, .defaults = defaults, .credentials = {},
                                     .configuration = {}, .browser = nullptr, .localCalendars = &none, .activate = {},
                                     .reader = {}, .environment = environmentOf({})});
    connections.connectAppleCalendar();
    EXPECT_EQ(defaults.value(CalendarConnections::useLocalCalendarsKey), std::nullopt);
    EXPECT_EQ(connections.revision(), 1);
}

} // namespace
} // namespace tovrin

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Meetings/LoopbackRedirectListener.hpp"

namespace tovrin {
namespace {

// What the listener answers to the raw request, as its status line.
std::string exchangeWith(int port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return "no connection";
    }
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_WR);
    std::string answer;
    char buffer[4096];
    for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(count));
    ::close(socket);
    return answer.substr(0, answer.find("\r\n"));
}

TEST(LoopbackRedirectListener, refusesEverythingButTheRedirectAndKeepsWaiting) {
    LoopbackRedirectListener listener;
    const std::string base = listener.start();
    EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(listener.port()) + "/");
    std::promise<Result<std::string>> outcome;
    listener.accept("s1", [&](Result<std::string> code) { outcome.set_value(std::move(code)); });

    struct Request {
        const char* name;
        std::string text;
        const char* status;
    };
    const Request refused[] = {
        {"another method", "POST /?code=c&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"another path", "GET /x?code=c&state=s1 HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"another state", "GET /?code=c&state=s2 HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"no state", "GET /?code=c HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"an absolute target", "GET http://evil/?code=c&state=s1 HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"over 8 KiB of headers",
         "GET /?code=c&state=s1 HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"a request that never ends", "GET /?code=c&state=s1 HTTP/1.1\r\n", ""},
    };
    auto future = outcome.get_future();
    for (const Request& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(exchangeWith(listener.port(), r.text), r.status);
        EXPECT_EQ(future.wait_for(0s), std::future_status::timeout);
    }
    EXPECT_EQ(exchangeWith(listener.port(), "GET /?code=4%2Fabc&state=s1 HTTP/1.1\r\n\r\n"), "HTTP/1.1 200 OK");
    EXPECT_EQ(future.get().value(), "4/abc");
    EXPECT_EQ(exchangeWith(listener.port(), "GET / HTTP/1.1\r\n\r\n"), "no connection") << "closed after its one redirect";
}

TEST(LoopbackRedirectListener, idleConnectionsHoldBackNeitherAnErrorPageNorTheRedirect) {
    LoopbackRedirectListener listener;
    listener.start();
    std::promise<Result<std::string>> outcome;
    listener.accept("s1", [&](Result<std::string> code) { outcome.set_value(std::move(code)); });
    // More idle connections than the listener keeps, each of which could hold it 5 s.
    std::vector<FileDescriptor> idle;
    for (int index = 0; index < 80; ++index) {
        FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(listener.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int connected = ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(connected == 0 || errno == EINPROGRESS) << std::strerror(errno);
        idle.push_back(std::move(socket));
    }
    auto wrong = std::async(std::launch::async, [&] { return exchangeWith(listener.port(), "GET /?state=s2 HTTP/1.1\r\n\r\n"); });
    ASSERT_EQ(wrong.wait_for(3s), std::future_status::ready) << "the error page waited for idle connections";
    EXPECT_EQ(wrong.get(), "HTTP/1.1 404 Not Found");
    auto redirect = std::async(std::launch::async, [&] { return exchangeWith(listener.port(), "GET /?code=c&state=s1 HTTP/1.1\r\n\r\n"); });
    auto future = outcome.get_future();
    ASSERT_EQ(future.wait_for(3s), std::future_status::ready) << "the redirect waited for idle connections";
    EXPECT_EQ(future.get().value(), "c");
    EXPECT_EQ(redirect.get(), "HTTP/1.1 200 OK");
}

TEST(LoopbackRedirectListener, aRefusalOrACancelEndsTheFlowWithoutACode) {
    {
        LoopbackRedirectListener listener;
        listener.start();
        std::promise<Result<std::string>> outcome;
        listener.accept("s1", [&](Result<std::string> code) { outcome.set_value(std::move(code)); });
        EXPECT_EQ(exchangeWith(listener.port(), "GET /?error=access_denied&state=s1 HTTP/1.1\r\n\r\n"), "HTTP/1.1 200 OK");
        const auto result = outcome.get_future().get();
        EXPECT_THROW(result.value(), AuthorizationRefused);
    }
    {
        LoopbackRedirectListener listener;
        listener.start();
        std::promise<Result<std::string>> outcome;
        listener.accept("s1", [&](Result<std::string> code) { outcome.set_value(std::move(code)); });
        listener.cancel();
        EXPECT_TRUE(isCancellation(outcome.get_future().get().error()));
    }
}

} // namespace
} // namespace tovrin
