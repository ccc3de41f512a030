#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Meetings/CalendarCredentials.hpp"
#include "OrvelCore/Meetings/CalendarOAuthClient.hpp"
#include "OrvelCore/Meetings/CalendarOAuthConfig.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/GoogleCalendarEvents.hpp"
#include "OrvelCore/Meetings/OnlineCalendars.hpp"

namespace tovrin {

class LocalCalendars;
class LoopbackRedirectListener;
class UserDefaults;
class Workspace;

// The owner of the user's online calendar accounts (Google, Outlook) and of the choice to use
// the calendars on this computer ("TovrinUseAppleCalendar" in the user defaults). It signs an
// account in through the browser with a loopback redirect, restores the stored accounts, hands
// out fresh access tokens, reads every account's upcoming meetings and forgets accounts.
// Token requests and calendar reads run one after the other on its own serial queue; every
// outcome comes back on the main queue. Main thread only.
class CalendarConnections final : public OnlineCalendars {
public:
    static constexpr std::string_view useLocalCalendarsKey = "TovrinUseAppleCalendar";
    static constexpr std::chrono::seconds signInTimeout{180};

    using Configuration = std::function<std::optional<CalendarOAuthConfig>()>;
    // Reads one account's meetings with its token (blocking, off the main thread).
    using Reader = std::function<GoogleCalendarEvents::Account(CalendarProvider, const std::string& token, Date from,
                                                               Date to, const std::stop_token& stop)>;

    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
        UserDefaults& defaults;
        CalendarCredentialAccess credentials;
        // The client settings, asked afresh at every sign-in.
        Configuration configuration;
        Workspace* browser = nullptr; // none: no sign-in can start
        LocalCalendars* localCalendars = nullptr;
        // Brings the application to the front.
        std::function<void()> activate;
        // None: the Google and Graph readers over the calendar services.
        Reader reader;
        Paths::Environment environment = Paths::processEnvironment;
    };

    explicit CalendarConnections(Services services);
    ~CalendarConnections() override;
    CalendarConnections(const CalendarConnections&) = delete;
    CalendarConnections& operator=(const CalendarConnections&) = delete;

    // The settings of an installed program or of the user's config folder, read at each call.
    static Configuration fileConfiguration();

    void loadStoredAccounts() override;
    bool anyConnected() const override { return !connected.empty(); }
    int revision() const override { return m_revision; }
    // The stored choice when there is one, else true exactly when no online account is connected.
    bool usesLocalCalendars() const override;
    void upcomingMeetings(Date from, std::function<void(Upcoming)> completion) override;

    // Signs the provider in; the outcome shows in the published fields. `completion`, when
    // given, runs once the sign-in has ended (at once when none started).
    void connect(CalendarProvider provider, std::function<void()> completion = {});
    void cancelSignIn();
    // A fresh access token of the provider; fails with CalendarConnectionError (reconnect), or
    // with CancellationError when the account was replaced or forgotten meanwhile.
    void token(CalendarProvider provider, bool forceRefresh, Completion<std::string> completion);
    // Forgets the account: its keyring item goes, and its refresh token is revoked where the
    // provider offers that.
    void disconnect(CalendarProvider provider);
    // Turns the calendars on this computer on as a source, asking for access when needed.
    void connectAppleCalendar(std::function<void()> completion = {});
    // Whether the calendars on this computer are read: chosen, and the store gives access.
    bool readsLocalCalendars() const;
    // Whether access to the calendars on this computer was refused.
    bool localCalendarsDenied() const;
    // Opens the desktop's settings for the calendars on this computer.
    void openLocalCalendarSettings();

    // The instance of the application (set while it runs), for the settings window.
    static CalendarConnections* shared();
    static void setShared(CalendarConnections* connections);

    // The authorization request of a provider for this redirect address.
    static CalendarOAuthClient::AuthorizationRequest authorizationRequest(
        CalendarProvider provider, const CalendarOAuthConfig::Client& client, const std::string& redirectURL,
        const Paths::Environment& environment = Paths::processEnvironment);

    // Published state.
    std::set<CalendarProvider> connected;
    std::optional<CalendarProvider> busy;
    bool requestingApple = false; // a request for the calendars on this computer runs
    std::optional<std::string> error;
    std::map<CalendarProvider, std::string> names; // each account's own address
    std::set<CalendarProvider> needsReconnect;
    std::map<CalendarProvider, std::string> problems;
    Signal<> changed;

private:
    Connection m_localChanges;
    struct SignIn;
    using State = std::shared_ptr<CalendarAuthState>;

    void raiseRevision();
    void failSignIn(const std::exception_ptr& error);
    void finishSignIn();
    struct UpcomingRun;
    void readNext(const std::shared_ptr<UpcomingRun>& run);
    void readFailed(const std::shared_ptr<UpcomingRun>& run, CalendarProvider provider, const std::exception_ptr& error);
    void post(std::function<void()> task);
    std::optional<std::string> secretFor(const CalendarAuthState& state, CalendarProvider provider) const;
    double nowSeconds() const;

    Services m_services;
    std::map<CalendarProvider, State> m_states;
    bool m_loaded = false;
    bool m_wasCancelled = false;
    std::shared_ptr<LoopbackRedirectListener> m_listener;
    std::optional<MainQueue::TimerID> m_timeout;
    std::unique_ptr<SignIn> m_signIn;
    std::uint64_t m_signInGeneration = 0; // a new value drops the completions of an ended sign-in
    int m_revision = 0;
    std::stop_source m_stop;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    SerialQueue m_queue{"tovrin.calendar-connections"}; // last: it goes first
};

} // namespace tovrin
