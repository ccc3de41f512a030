#include "OrvelCore/Meetings/CalendarConnections.hpp"

#include <ctime>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarRequests.hpp"
#include "OrvelCore/Meetings/GraphCalendarEvents.hpp"
#include "OrvelCore/Meetings/LoopbackRedirectListener.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"
#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {
namespace {

using Case = CalendarConnectionError::Case;

CalendarConnections* sharedConnections = nullptr;

std::exception_ptr failure(Case errorCase) {
    return std::make_exception_ptr(CalendarConnectionError(errorCase));
}

// The case of a calendar connection error, when it is one.
std::optional<Case> caseOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CalendarConnectionError& connectionError) {
        return connectionError.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

// Seven days on in the user's calendar (a day may be 23 or 25 hours around a clock change).
Date weekAfter(Date from) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(from);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return from + std::chrono::seconds(604'800);
    local.tm_mday += 7;
    local.tm_isdst = -1;
    const std::time_t later = std::mktime(&local);
    if (later == static_cast<std::time_t>(-1)) return from + std::chrono::seconds(604'800);
    const auto fraction = from - std::chrono::system_clock::from_time_t(seconds);
    return std::chrono::system_clock::from_time_t(later) + fraction;
}

// The address with its host replaced (scheme, port and path kept).
std::string withHost(const std::string& url, std::string_view host) {
    const auto start = url.find("://");
    if (start == std::string::npos) return url;
    const auto authority = start + 3;
    auto end = url.find_first_of("/?#", authority);
    if (end == std::string::npos) end = url.size();
    std::string hostAndPort = url.substr(authority, end - authority);
    const auto colon = hostAndPort.rfind(':');
    const auto bracket = hostAndPort.rfind(']');
    const std::string port =
        colon != std::string::npos && (bracket == std::string::npos || colon > bracket) ? hostAndPort.substr(colon) : "";
    return url.substr(0, authority) + std::string(host) + port + url.substr(end);
}

GoogleCalendarEvents::Account readService(CalendarProvider provider, const std::string& token, Date from, Date to,
                                          const std::stop_token& stop, const Paths::Environment& environment) {
    const auto fetch = [&](const std::string& url) {
        return CalendarRequests::fetchCalendarJSON(url, token, stop, environment);
    };
    if (provider == CalendarProvider::google)
        return GoogleCalendarEvents::meetings(fetch, CalendarRequests::googleBase(environment), from, to);
    return GraphCalendarEvents::meetings(fetch, CalendarRequests::graphBase(environment), from, to);
}

} // namespace

struct CalendarConnections::SignIn {
    CalendarProvider provider;
    std::function<void()> completion;
};

struct CalendarConnections::UpcomingRun {
    Date from;
    Date to;
    std::size_t next = 0; // index into CalendarProviders::all
    Upcoming result;
    std::function<void(Upcoming)> completion;
};

CalendarConnections::CalendarConnections(Services services)
    : m_services(std::move(services)) {
    // The state of this computer's calendars shows beside the accounts.
    if (m_services.localCalendars)
        m_localChanges = m_services.localCalendars->changed.connect([this] { changed.emit(); });
    if (!m_services.reader) {
        m_services.reader = [environment = m_services.environment](CalendarProvider provider, const std::string& token,
                                                                  Date from, Date to, const std::stop_token& stop) {
            return readService(provider, token, from, to, stop, environment);
        };
    }
}

CalendarConnections::~CalendarConnections() {
    if (sharedConnections == this) sharedConnections = nullptr;
    m_stop.request_stop();
    // The listener's thread hands back through this object: it ends before anything goes.
    if (m_listener) m_listener->cancel();
    m_listener.reset();
    if (m_timeout) m_services.mainQueue.cancel(*m_timeout);
}

CalendarConnections* CalendarConnections::shared() {
    return sharedConnections;
}

void CalendarConnections::setShared(CalendarConnections* connections) {
    sharedConnections = connections;
}

CalendarConnections::Configuration CalendarConnections::fileConfiguration() {
    return [] { return CalendarOAuthConfig::load(CalendarOAuthConfig::resourceURL(), CalendarOAuthConfig::configFileURL()); };
}

void CalendarConnections::post(std::function<void()> task) {
    m_services.mainQueue.post([alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (!alive.expired()) task();
    });
}

double CalendarConnections::nowSeconds() const {
    return secondsSince1970(m_services.clock.now());
}

void CalendarConnections::raiseRevision() {
    ++m_revision;
    revisionChanged.emit();
}

void CalendarConnections::loadStoredAccounts() {
    if (m_loaded) return;
    m_loaded = true;
    if (!m_services.credentials.load) return;
    for (const CalendarProvider provider : CalendarProviders::all) {
        const auto stored = m_services.credentials.load(provider);
        if (!stored || !stored->state.isAuthorized()) continue; // an unusable item stays where it is
        m_states[provider] = std::make_shared<CalendarAuthState>(stored->state);
        if (stored->label)
            names[provider] = *stored->label;
        else
            names.erase(provider);
        connected.insert(provider);
    }
    changed.emit();
}

bool CalendarConnections::usesLocalCalendars() const {
    const auto stored = m_services.defaults.value(useLocalCalendarsKey);
    if (stored && stored->is_boolean()) return stored->get<bool>();
    return connected.empty();
}

CalendarOAuthClient::AuthorizationRequest CalendarConnections::authorizationRequest(
    CalendarProvider provider, const CalendarOAuthConfig::Client& client, const std::string& redirectURL,
    const Paths::Environment& environment) {
    return CalendarOAuthClient::authorizationRequest(
        CalendarProviders::authorizationEndpoint(provider, environment),
        CalendarProviders::tokenEndpoint(provider, environment), client.clientID, client.clientSecret,
        CalendarProviders::scopes(provider), redirectURL, CalendarProviders::authorizationParameters(provider));
}

void CalendarConnections::connect(CalendarProvider provider, std::function<void()> completion) {
    if (busy || requestingApple) {
        if (completion) completion();
        return;
    }
    loadStoredAccounts();
    const auto configuration = m_services.configuration ? m_services.configuration() : std::nullopt;
    if (!configuration || !configuration->client(provider) || configuration->client(provider)->clientID.empty()) {
        error = CalendarConnectionError::text(Case::configuration);
        changed.emit();
        if (completion) completion();
        return;
    }
    const CalendarOAuthConfig::Client client = *configuration->client(provider);

    busy = provider;
    m_wasCancelled = false;
    error.reset();
    m_signIn = std::make_unique<SignIn>(SignIn{provider, std::move(completion)});
    const std::uint64_t generation = ++m_signInGeneration;
    changed.emit();

    m_listener = std::make_shared<LoopbackRedirectListener>();
    std::string base;
    try {
        base = m_listener->start();
    } catch (...) {
        failSignIn(failure(Case::signIn));
        return;
    }
    // Microsoft accepts a loopback redirect registered as "localhost" with any port.
    const std::string redirect = provider == CalendarProvider::outlook ? withHost(base, "localhost") : base;
    CalendarOAuthClient::AuthorizationRequest request;
    try {
        request = authorizationRequest(provider, client, redirect, m_services.environment);
    } catch (...) {
        failSignIn(std::current_exception());
        return;
    }

    auto shared = std::make_shared<CalendarOAuthClient::AuthorizationRequest>(std::move(request));
    m_listener->accept(shared->state, [this, generation, shared](Result<std::string> code) {
        // On the listener's thread.
        post([this, generation, shared, code = std::move(code)]() mutable {
            if (generation != m_signInGeneration || !m_signIn) return;
            if (!code.ok()) {
                failSignIn(code.error());
                return;
            }
            if (m_wasCancelled) {
                failSignIn(std::make_exception_ptr(CancellationError()));
                return;
            }
            m_queue.post([this, generation, shared, code = std::move(code).value(), now = nowSeconds(),
                          stop = m_stop.get_token(), environment = m_services.environment] {
                auto state = Result<CalendarAuthState>::capture(
                    [&] { return CalendarOAuthClient::exchange(*shared, code, now, stop, environment); });
                post([this, generation, state = std::move(state)]() mutable {
                    if (generation != m_signInGeneration || !m_signIn) return;
                    // The token endpoint's own error is not the user's concern.
                    if (!state.ok() || !state.value().isAuthorized()) {
                        failSignIn(m_wasCancelled ? std::make_exception_ptr(CancellationError()) : failure(Case::signIn));
                        return;
                    }
                    if (m_wasCancelled) {
                        failSignIn(std::make_exception_ptr(CancellationError()));
                        return;
                    }
                    const CalendarProvider signedIn = m_signIn->provider;
                    try {
                        if (m_services.credentials.save) m_services.credentials.save(state.value(), signedIn, std::nullopt);
                    } catch (...) {
                        failSignIn(std::current_exception());
                        return;
                    }
                    m_states[signedIn] = std::make_shared<CalendarAuthState>(std::move(state).value());
                    connected.insert(signedIn);
                    needsReconnect.erase(signedIn);
                    problems.erase(signedIn);
                    names.erase(signedIn); // the label comes with the first successful read
                    raiseRevision();
                    if (m_services.activate) m_services.activate();
                    finishSignIn();
                });
            });
        });
    });

    if (!m_services.browser || !m_services.browser->openURL(shared->url())) {
        failSignIn(failure(Case::signIn));
        return;
    }
    if (m_timeout) m_services.mainQueue.cancel(*m_timeout);
    m_timeout = m_services.mainQueue.after(signInTimeout, [listener = std::weak_ptr(m_listener)] {
        if (const auto running = listener.lock()) running->cancel();
    });
}

void CalendarConnections::failSignIn(const std::exception_ptr& failed) {
    if (m_listener) m_listener->cancel();
    if (m_wasCancelled)
        error = CalendarConnectionError::text(Case::cancelled);
    else if (const auto errorCase = caseOf(failed))
        error = CalendarConnectionError::text(*errorCase);
    else
        error = CalendarConnectionError::text(Case::signIn);
    finishSignIn();
}

void CalendarConnections::finishSignIn() {
    m_listener.reset();
    if (m_timeout) m_services.mainQueue.cancel(*m_timeout);
    m_timeout.reset();
    busy.reset();
    auto signIn = std::move(m_signIn);
    ++m_signInGeneration;
    changed.emit();
    if (signIn && signIn->completion) signIn->completion();
}

void CalendarConnections::cancelSignIn() {
    m_wasCancelled = true;
    if (m_listener) m_listener->cancel();
}

std::optional<std::string> CalendarConnections::secretFor(const CalendarAuthState& state,
                                                          CalendarProvider provider) const {
    const auto configuration = m_services.configuration ? m_services.configuration() : std::nullopt;
    if (!configuration || !configuration->client(provider)) return std::nullopt;
    const auto& client = *configuration->client(provider);
    if (client.clientID != state.clientID) return std::nullopt;
    return client.clientSecret;
}

void CalendarConnections::token(CalendarProvider provider, bool forceRefresh, Completion<std::string> completion) {
    loadStoredAccounts();
    const auto found = m_states.find(provider);
    if (found == m_states.end() || !found->second->isAuthorized()) {
        post([completion] { completion(Result<std::string>::failure(failure(Case::reconnect))); });
        return;
    }
    const State state = found->second;
    // The last step on the main thread: the state must still be the provider's.
    auto give = [this, provider, state, completion](Result<CalendarAuthState> renewed) {
        if (!renewed.ok() || renewed.value().accessToken.empty()) {
            completion(Result<std::string>::failure(isCancellation(renewed.error())
                                                        ? std::make_exception_ptr(CancellationError())
                                                        : failure(Case::reconnect)));
            return;
        }
        const auto current = m_states.find(provider);
        if (current == m_states.end() || current->second != state) {
            completion(Result<std::string>::failure(std::make_exception_ptr(CancellationError())));
            return;
        }
        *state = std::move(renewed).value();
        try {
            const auto label = names.find(provider);
            if (m_services.credentials.save)
                m_services.credentials.save(*state, provider,
                                            label == names.end() ? std::nullopt : std::optional(label->second));
        } catch (...) {
            completion(Result<std::string>::failure(std::current_exception()));
            return;
        }
        completion(Result<std::string>::success(state->accessToken));
    };
    const double now = nowSeconds();
    if (!forceRefresh && !CalendarOAuthClient::needsRefresh(*state, now)) {
        post([give, snapshot = *state] { give(Result<CalendarAuthState>::success(snapshot)); });
        return;
    }
    m_queue.post([this, give, snapshot = *state, secret = secretFor(*state, provider), now, stop = m_stop.get_token(),
                  environment = m_services.environment] {
        auto renewed = Result<CalendarAuthState>::capture(
            [&] { return CalendarOAuthClient::refresh(snapshot, secret, now, stop, environment); });
        post([give, renewed = std::move(renewed)]() mutable { give(std::move(renewed)); });
    });
}

void CalendarConnections::upcomingMeetings(Date from, std::function<void(Upcoming)> completion) {
    auto run = std::make_shared<UpcomingRun>();
    run->from = from;
    run->to = weekAfter(from);
    run->completion = std::move(completion);
    readNext(run);
}

void CalendarConnections::readNext(const std::shared_ptr<UpcomingRun>& run) {
    while (run->next < CalendarProviders::all.size() && !connected.contains(CalendarProviders::all[run->next]))
        ++run->next;
    if (run->next >= CalendarProviders::all.size()) {
        auto completion = std::move(run->completion);
        post([completion, result = std::move(run->result)] { completion(result); });
        return;
    }
    const CalendarProvider provider = CalendarProviders::all[run->next++];
    token(provider, false, [this, run, provider](Result<std::string> token) {
        if (!token.ok()) {
            readFailed(run, provider, token.error());
            return;
        }
        m_queue.post([this, run, provider, token = token.value(), reader = m_services.reader, stop = m_stop.get_token()] {
            auto account = Result<GoogleCalendarEvents::Account>::capture(
                [&] { return reader(provider, token, run->from, run->to, stop); });
            post([this, run, provider, stop, account = std::move(account)]() mutable {
                if (stop.stop_requested()) {
                    readFailed(run, provider, std::make_exception_ptr(CancellationError()));
                    return;
                }
                if (!account.ok()) {
                    readFailed(run, provider, account.error());
                    return;
                }
                if (connected.contains(provider)) {
                    problems.erase(provider);
                    needsReconnect.erase(provider);
                    const auto& label = account.value().ownAddress;
                    if (label)
                        names[provider] = *label;
                    else
                        names.erase(provider);
                    if (const auto state = m_states.find(provider); state != m_states.end()) {
                        try {
                            if (m_services.credentials.save) m_services.credentials.save(*state->second, provider, label);
                        } catch (...) {
                            readFailed(run, provider, std::current_exception());
                            return;
                        }
                    }
                    auto& meetings = account.value().meetings;
                    run->result.meetings.insert(run->result.meetings.end(), std::make_move_iterator(meetings.begin()),
                                                std::make_move_iterator(meetings.end()));
                    changed.emit();
                }
                readNext(run);
            });
        });
    });
}

void CalendarConnections::readFailed(const std::shared_ptr<UpcomingRun>& run, CalendarProvider provider,
                                     const std::exception_ptr& failed) {
    if (isCancellation(failed) || m_stop.stop_requested()) {
        auto completion = std::move(run->completion);
        post([completion] { completion(Upcoming{{}, true}); });
        return;
    }
    if (connected.contains(provider)) {
        const auto errorCase = caseOf(failed);
        if (errorCase == Case::reconnect) needsReconnect.insert(provider);
        problems[provider] = CalendarConnectionError::text(errorCase.value_or(Case::response));
        changed.emit();
    }
    run->result.failed = true;
    readNext(run);
}

void CalendarConnections::disconnect(CalendarProvider provider) {
    try {
        if (m_services.credentials.remove) m_services.credentials.remove(provider);
    } catch (...) {
        error = CalendarConnectionError::text(Case::keychain);
        changed.emit();
        return;
    }
    const auto found = m_states.find(provider);
    const State state = found == m_states.end() ? nullptr : found->second;
    m_states.erase(provider);
    connected.erase(provider);
    needsReconnect.erase(provider);
    names.erase(provider);
    problems.erase(provider);
    error.reset();
    raiseRevision();
    changed.emit();

    // Forgetting the tokens here leaves the grant alive at the provider; where it offers a
    // revocation endpoint the grant is ended too, in the background and without a word when
    // it fails (the account is gone from this computer either way).
    const auto endpoint = CalendarProviders::revocationEndpoint(provider, m_services.environment);
    if (!state || !endpoint) return;
    const std::string token = state->refreshToken.empty() ? state->accessToken : state->refreshToken;
    m_queue.post([endpoint = *endpoint, token, environment = m_services.environment] {
        try {
            CalendarOAuthClient::revoke(endpoint, token, environment);
        } catch (...) {
        }
    });
}

bool CalendarConnections::readsLocalCalendars() const {
    return usesLocalCalendars() && m_services.localCalendars &&
           m_services.localCalendars->authorization() == LocalCalendars::Authorization::fullAccess;
}

bool CalendarConnections::localCalendarsDenied() const {
    if (!m_services.localCalendars) return false;
    using enum LocalCalendars::Authorization;
    const auto status = m_services.localCalendars->authorization();
    return status == denied || status == restricted || status == writeOnly;
}

void CalendarConnections::openLocalCalendarSettings() {
    if (m_services.localCalendars) m_services.localCalendars->openSettings();
}

void CalendarConnections::connectAppleCalendar(std::function<void()> completion) {
    if (requestingApple || busy) {
        if (completion) completion();
        return;
    }
    requestingApple = true;
    changed.emit();
    auto finish = [this, completion](bool granted) {
        if (granted) m_services.defaults.set(useLocalCalendarsKey, true);
        raiseRevision();
        requestingApple = false;
        changed.emit();
        if (completion) completion();
    };
    const auto status =
        m_services.localCalendars ? m_services.localCalendars->authorization() : LocalCalendars::Authorization::notDetermined;
    if (status == LocalCalendars::Authorization::fullAccess) {
        finish(true);
        return;
    }
    // The system's question shows in front of the application.
    if (m_services.activate) m_services.activate();
    if (!m_services.localCalendars) {
        finish(false);
        return;
    }
    m_services.localCalendars->requestAccess(
        [finish, alive = std::weak_ptr<int>(m_alive)](bool granted) {
            if (!alive.expired()) finish(granted);
        });
}

} // namespace tovrin
