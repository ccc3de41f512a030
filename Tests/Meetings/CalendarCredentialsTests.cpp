#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Meetings/CalendarCredentials.hpp"
#include "OrvelCore/Meetings/CalendarOAuthConfig.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Client = CalendarOAuthConfig::Client;
using Case = CalendarConnectionError::Case;

TEST(CalendarProviders, constantsAndErrorTexts) {
    EXPECT_EQ(CalendarProviders::rawValue(CalendarProvider::outlook), "outlook");
    EXPECT_EQ(CalendarProviders::name(CalendarProvider::google), "Google Calendar");
    const Paths::Environment none = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_EQ(CalendarProviders::authorizationEndpoint(CalendarProvider::google, none),
              "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(CalendarProviders::tokenEndpoint(CalendarProvider::outlook, none),
              "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    const Paths::Environment local = [](std::string_view name) {
        return name == "TOVRIN_GOOGLE_OAUTH_URL" ? std::optional<std::string>("https://127.0.0.1:9443")
                                                 : std::optional<std::string>();
    };
    EXPECT_EQ(CalendarProviders::tokenEndpoint(CalendarProvider::google, local), "https://127.0.0.1:9443/token");
    EXPECT_EQ(CalendarProviders::scopes(CalendarProvider::outlook).back(), "offline_access");

    std::set<std::string> texts;
    for (const Case c : {Case::configuration, Case::cancelled, Case::signIn, Case::reconnect, Case::keychain,
                         Case::response, Case::pagination})
        texts.insert(CalendarConnectionError(c).what());
    EXPECT_EQ(texts.size(), 7u) << "every case has its own text";
    EXPECT_STREQ(CalendarConnectionError(Case::keychain).what(), "Could not save the calendar account in the keyring.");
}

TEST(CalendarOAuthConfig, bothFilesAndTheChoiceOfClients) {
    struct Row {
        const char* name;
        std::optional<std::string> resource;
        std::optional<std::string> folder;
        std::optional<CalendarOAuthConfig> expected;
    };
    const Row rows[] = {
        {"no file", std::nullopt, std::nullopt, std::nullopt},
        {"only the resource, only outlook", R"({"outlook": {"clientID": "o-1"}})", std::nullopt,
         CalendarOAuthConfig{std::nullopt, Client{"o-1", std::nullopt}}},
        {"a blank folder id takes the resource's client", R"({"google": {"clientID": "g-1", "clientSecret": "s"}})",
         R"({"google": {"clientID": "   "}})", CalendarOAuthConfig{Client{"g-1", "s"}, std::nullopt}},
        {"the same id without a secret takes the resource's secret",
         R"({"google": {"clientID": "g-1", "clientSecret": "s"}})", R"({"google": {"clientID": "g-1", "clientSecret": ""}})",
         CalendarOAuthConfig{Client{"g-1", "s"}, std::nullopt}},
        {"different ids: the folder's client as it is", R"({"google": {"clientID": "g-1", "clientSecret": "s"}})",
         R"({"google": {"clientID": "g-2"}})", CalendarOAuthConfig{Client{"g-2", std::nullopt}, std::nullopt}},
        {"a provider without an id spoils its whole file", R"({"outlook": {"clientID": "o-1"}})",
         R"({"google": {"clientSecret": "s"}, "outlook": {"clientID": "o-2"}})",
         CalendarOAuthConfig{std::nullopt, Client{"o-1", std::nullopt}}},
        {"a broken file counts as absent", std::nullopt, "{not json", std::nullopt},
        {"a mistyped secret counts as absent", std::nullopt, R"({"google": {"clientID": "g", "clientSecret": 1}})",
         std::nullopt},
        {"other keys are ignored", std::nullopt, R"({"google": {"clientID": "g"}, "comment": 3})",
         CalendarOAuthConfig{Client{"g", std::nullopt}, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        std::optional<std::filesystem::path> resource;
        std::optional<std::filesystem::path> file = folder / "calendar-oauth.json";
        if (row.resource) {
            resource = folder / "CalendarOAuth.json";
            writeFileAtomically(*resource, *row.resource);
        }
        if (row.folder) writeFileAtomically(*file, *row.folder);
        EXPECT_EQ(CalendarOAuthConfig::load(resource, file), row.expected);
    }
}

// Counts the writes of a keyring in memory.
class CountingKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        return inner.read(service, account);
    }
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override {
        ++writes;
        labels.push_back(std::string(label));
        inner.write(service, account, secret, label);
    }
    void remove(std::string_view service, std::string_view account) override { inner.remove(service, account); }
    std::map<std::string, std::string> readAll(std::string_view service) override { return inner.readAll(service); }
    void removeAll(std::string_view service) override { inner.removeAll(service); }
    bool contains(std::string_view service, std::string_view account) override {
        return inner.contains(service, account);
    }
    std::vector<std::string> labels;
    MemoryKeychain inner;
    int writes = 0;
};

TEST(CalendarCredentialStore, keepsEachAccountInTheKeyring) {
    CountingKeychain keychain;
    const CalendarAuthState state{"client", "https://oauth2.googleapis.com/token", "access", "refresh", 1.5e9, "s"};
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::google), std::nullopt);
    CalendarCredentialStore::save(keychain, state, CalendarProvider::google, std::nullopt);
    CalendarCredentialStore::save(keychain, state, CalendarProvider::google, std::nullopt);
    EXPECT_EQ(keychain.writes, 1) << "an unchanged item is not rewritten";
    CalendarCredentialStore::save(keychain, state, CalendarProvider::google, "ana@acme.com");
    EXPECT_EQ(keychain.writes, 2);
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::google),
              (StoredCalendarAccount{state, "ana@acme.com"}));
    const Json item = Json::parse(*keychain.read("com.kelvane.tovrin.calendar", "google"));
    EXPECT_TRUE(item.at("auth").is_string()) << "the state goes in as Base64";
    EXPECT_EQ(item.at("label"), "ana@acme.com");
    EXPECT_EQ(item.dump().find("secret"), std::string::npos);

    EXPECT_EQ(keychain.labels.front(), "Tovrin \u00b7 Google Calendar");
    keychain.write("com.kelvane.tovrin.calendar", "outlook", state.toJson().dump(), "x");
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::outlook), (StoredCalendarAccount{state, {}}))
        << "a bare state loads without a label";
    for (const char* broken : {"{", R"({"auth": "not base64!"})", R"({"auth": "e30="})", "[]"}) {
        keychain.write("com.kelvane.tovrin.calendar", "outlook", broken, "x");
        EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::outlook), std::nullopt) << broken;
    }

    CalendarCredentialStore::remove(keychain, CalendarProvider::google);
    CalendarCredentialStore::remove(keychain, CalendarProvider::google);
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::google), std::nullopt);

    keychain.inner.failing = true;
    EXPECT_EQ(CalendarCredentialStore::load(keychain, CalendarProvider::outlook), std::nullopt);
    try {
        CalendarCredentialStore::save(keychain, state, CalendarProvider::outlook, std::nullopt);
        ADD_FAILURE() << "a refused save must fail";
    } catch (const CalendarConnectionError& error) {
        EXPECT_EQ(error.errorCase(), Case::keychain);
    }
    EXPECT_THROW(CalendarCredentialStore::remove(keychain, CalendarProvider::outlook), CalendarConnectionError);
}

} // namespace
} // namespace tovrin
