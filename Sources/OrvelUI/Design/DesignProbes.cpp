#include "OrvelUI/Design/DesignRun.hpp"

#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/CalendarOAuthConfig.hpp"
#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin::design {
namespace {

// A browser that opens nothing: it keeps the address the sign-in hands it.
class HandOffBrowser final : public Workspace {
public:
    bool openURL(const std::string& url) override {
        opened = url;
        return true;
    }
    void reveal(const fs::path&) override {}
    bool isInstalled(const std::string&) override { return false; }
    void copyText(const std::string&) override {}
    void copyFile(const fs::path&) override {}

    std::optional<std::string> opened;
};

// Ends a probe: its report and its one line of the capture log in the output folder, and what
// went wrong on standard error. 0 when the probe held, else 1.
int finishProbe(const fs::path& out, const std::string& name, const Json& report, const std::string& line, bool held,
                std::ostream& errors) {
    const bool written = writeDesignReport(out, name + ".json", report) &&
                         writeDesignFile(out, CaptureLog::fileName, name + ": " + line);
    if (!held) errors << "design: " << name << ": " << line << "\n";
    return held && written ? 0 : 1;
}

// Only the clients the program ships with: the user's own configuration stays unread.
std::optional<CalendarOAuthConfig> packagedClients() {
    return CalendarOAuthConfig::load(CalendarOAuthConfig::resourceURL(), std::nullopt);
}

// Whether `url` is the provider's sign-in page asked for by a client with a proof key.
bool isProvidersSignIn(CalendarProvider provider, const std::string& url) {
    return url.starts_with(CalendarProviders::authorizationEndpoint(provider) + "?") &&
           url.find("code_challenge_method=S256") != std::string::npos && url.find("client_id=") != std::string::npos;
}

} // namespace

int calendarDistributionProbe(const fs::path& out, std::ostream& errors) {
    const auto clients = packagedClients();
    Json report = Json::object();
    std::vector<std::string> missing;
    for (const CalendarProvider provider : CalendarProviders::all) {
        const std::string name(CalendarProviders::rawValue(provider));
        const auto* client = clients && clients->client(provider) ? &*clients->client(provider) : nullptr;
        if (!client || client->clientID.empty()) {
            report[name] = Json{{"shipped", false}};
            missing.push_back(name);
            continue;
        }
        // The request a sign-in would send, to a redirect that nothing listens on.
        const auto request = CalendarConnections::authorizationRequest(provider, *client, "http://127.0.0.1:9/");
        const bool wellFormed = isProvidersSignIn(provider, request.url());
        report[name] = Json{{"shipped", true}, {"request", wellFormed}};
        if (!wellFormed) missing.push_back(name + " (its request is not the provider's sign-in)");
    }
    std::string line = "every provider's client ships with the program";
    if (missing.size() == CalendarProviders::all.size() && !clients) line = "no calendar client is configured";
    else if (!missing.empty()) {
        line = "not shipped: ";
        for (std::size_t index = 0; index < missing.size(); ++index) line += (index ? ", " : "") + missing[index];
    }
    return finishProbe(out, "calendar-distribution", report, line, missing.empty(), errors);
}

int calendarAuthProbe(const std::string& providerName, const fs::path& out, std::ostream& errors) {
    const CalendarProvider provider = providerName == "google" ? CalendarProvider::google : CalendarProvider::outlook;
    const std::string name = "calendar-auth-" + providerName;
    const auto clients = packagedClients();
    if (!clients || !clients->client(provider) || clients->client(provider)->clientID.empty())
        return finishProbe(out, name, Json{{"provider", providerName}, {"configured", false}},
                           "no calendar client is configured", false, errors);

    QtMainQueue queue;
    SystemClock clock;
    UserDefaults defaults; // in memory
    HandOffBrowser browser;
    std::optional<std::string> error;
    {
        // Credentials live in memory only, and none is ever stored: the flow stops at the browser.
        CalendarConnections connections({.mainQueue = queue,
                                         .clock = clock,
                                         .defaults = defaults,
                                         .credentials = {.load = [](CalendarProvider) {
                                                             return std::optional<StoredCalendarAccount>();
                                                         },
                                                         .save = {},
                                                         .remove = {}},
                                         .configuration = [clients] { return clients; },
                                         .browser = &browser});
        connections.connect(provider);
        error = connections.error;
        connections.cancelSignIn();
    }
    const std::string endpoint = CalendarProviders::authorizationEndpoint(provider);
    const bool held = browser.opened && isProvidersSignIn(provider, *browser.opened);
    Json report{{"provider", providerName}, {"configured", true}, {"wouldOpen", browser.opened.value_or("")}};
    if (error) report["error"] = *error;
    std::string line = "would open " + endpoint + " (not opened)";
    if (!browser.opened) line = "the sign-in did not reach the browser: " + error.value_or("no address");
    else if (!held) line = "the browser was handed an address that is not the provider's sign-in";
    return finishProbe(out, name, report, line, held, errors);
}

} // namespace tovrin::design
