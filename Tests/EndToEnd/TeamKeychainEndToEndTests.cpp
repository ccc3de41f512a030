// The team's two secrets in the session's real Secret Service keyring (gnome-keyring-daemon,
// started and unlocked by scripts/test-env): what a keyring manager shows for them, the order
// in which a new key pair replaces the old one, reads of items other programs wrote, and
// removal that stays inside its own service. Items are looked at through libsecret and
// secret-tool directly, not through the keychain under test.
#include <gtest/gtest.h>
// Before Qt, whose "signals" keyword would clash with a GLib field.
#include <libsecret/secret.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Team/TeamKeychain.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ChildProcess.hpp"

namespace tovrin {
namespace {

struct StoredItem {
    std::string account; // "(none)" for an item without the attribute
    std::string label;
    std::string secret;
    bool operator==(const StoredItem&) const = default;
    bool operator<(const StoredItem& other) const { return account < other.account; }
};

std::ostream& operator<<(std::ostream& out, const StoredItem& item) {
    return out << "{" << item.account << ", " << item.label << ", " << item.secret << "}";
}

// Every item of `service` in the keyring, whatever schema wrote it, sorted by account.
std::vector<StoredItem> itemsOf(const std::string& service) {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(
        nullptr, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error);
    g_hash_table_unref(attributes);
    std::vector<StoredItem> items;
    if (error) {
        ADD_FAILURE() << "the keyring could not be searched: " << error->message;
        g_error_free(error);
        return items;
    }
    for (GList* each = found; each; each = each->next) {
        auto* item = static_cast<SecretRetrievable*>(each->data);
        StoredItem stored;
        GHashTable* itemAttributes = secret_retrievable_get_attributes(item);
        const auto* account = static_cast<const char*>(g_hash_table_lookup(itemAttributes, "account"));
        stored.account = account ? account : "(none)";
        g_hash_table_unref(itemAttributes);
        gchar* label = secret_retrievable_get_label(item);
        stored.label = label ? label : "";
        g_free(label);
        GError* readError = nullptr;
        if (SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, &readError)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            stored.secret.assign(bytes, length);
            secret_value_unref(value);
        }
        if (readError) g_error_free(readError);
        items.push_back(stored);
    }
    g_list_free_full(found, g_object_unref);
    std::sort(items.begin(), items.end());
    return items;
}

// secret-tool, the desktop's own command-line client of the keyring; `secret` goes to its
// standard input as raw bytes (octal escapes of printf).
ChildProcess::Result secretTool(const std::vector<std::string>& arguments, const std::string& secret = "") {
    std::vector<std::string> shell{"-c", "printf \"$SECRET_BYTES\" | /usr/bin/secret-tool \"$@\"", "secret-tool"};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return ChildProcess::run("/bin/sh", shell, {{"SECRET_BYTES", secret}});
}

// The real keyring, with a hook before each removal and writes that can be made to fail.
class WatchedKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        return m_real.read(service, account);
    }
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override {
        if (refuseWrites) throw KeychainError("the keyring refused the item: refused by the test");
        m_real.write(service, account, secret, label);
    }
    void remove(std::string_view service, std::string_view account) override {
        if (beforeRemoval) beforeRemoval(std::string(account));
        m_real.remove(service, account);
    }
    std::map<std::string, std::string> readAll(std::string_view service) override { return m_real.readAll(service); }
    void removeAll(std::string_view service) override {
        if (beforeRemoval) beforeRemoval("");
        m_real.removeAll(service);
    }
    bool contains(std::string_view service, std::string_view account) override {
        return m_real.contains(service, account);
    }

    std::function<void(const std::string& account)> beforeRemoval;
    bool refuseWrites = false;

private:
    SecretServiceKeychain m_real;
};

class TeamKeychainOnTheKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("TOVRIN_TEST_KEYRING"))
            GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
        clear();
    }
    void TearDown() override {
        if (std::getenv("TOVRIN_TEST_KEYRING")) clear();
    }
    void clear() {
        for (const auto& service : {storage, session, neighbour}) real.removeAll(service);
    }

    const std::string storage = TeamKeychain::storageService();
    const std::string session = TeamKeychain::sessionService();
    // A service whose name begins like the storage one, which no team call may touch.
    const std::string neighbour = TeamKeychain::storageService() + "-archive";
    SecretServiceKeychain real;
    TeamKeychain keychain{real};
};

TEST_F(TeamKeychainOnTheKeyring, labelsEachSecretForTheKeyringManager) {
    const std::string account = TeamKeychain::sessionAccount("w-acme", "https://team.example.com:8443/api");
    keychain.saveKeys({"AKIA1", "first secret"});
    keychain.saveSession("token-\xC3\xA9-1", account);
    EXPECT_EQ(itemsOf(storage), (std::vector<StoredItem>{{"AKIA1", "Tovrin team storage", "first secret"}}));
    EXPECT_EQ(itemsOf(session), (std::vector<StoredItem>{{account, "Tovrin team session", "token-\xC3\xA9-1"}}));
    EXPECT_EQ(account, "w-acme@https://team.example.com:8443");

    // A new secret for the same access key replaces the item in place, label and all.
    keychain.saveKeys({"AKIA1", " second secret "});
    EXPECT_EQ(itemsOf(storage), (std::vector<StoredItem>{{"AKIA1", "Tovrin team storage", " second secret "}}));

    // A user finds them with the desktop's own tool by service and account.
    const auto found = secretTool({"lookup", "service", storage, "account", "AKIA1"});
    EXPECT_EQ(found.exitCode, 0) << found.error;
    EXPECT_EQ(found.output, " second secret ");
    EXPECT_EQ(keychain.keys(), (TeamKeychain::Keys{"AKIA1", " second secret "}));
    EXPECT_EQ(keychain.sessionFor("w-acme", "https://team.example.com:8443/other"), "token-\xC3\xA9-1");
}

// While the old item is removed the new pair is already in the keyring, so a crash or a
// failure between the two steps never leaves the computer without keys; a write the keyring
// refuses leaves the old pair where it was.
TEST_F(TeamKeychainOnTheKeyring, storesTheNewPairBeforeTheOldItemGoes) {
    WatchedKeychain watched;
    const TeamKeychain team(watched);
    team.saveKeys({"AKIAOLD", "old secret"});

    std::vector<std::string> removed;
    watched.beforeRemoval = [&](const std::string& account) {
        removed.push_back(account);
        const auto items = itemsOf(storage);
        EXPECT_NE(std::find(items.begin(), items.end(), StoredItem{"AKIANEW", "Tovrin team storage", "new secret"}),
                  items.end())
            << "the old item went before the new one was stored";
    };
    team.saveKeys({"AKIANEW", "new secret"});
    EXPECT_EQ(removed, std::vector<std::string>{"AKIAOLD"});
    EXPECT_EQ(itemsOf(storage), (std::vector<StoredItem>{{"AKIANEW", "Tovrin team storage", "new secret"}}));

    watched.beforeRemoval = nullptr;
    watched.refuseWrites = true;
    EXPECT_THROW(team.saveKeys({"AKIATHIRD", "third secret"}), KeychainError);
    EXPECT_EQ(itemsOf(storage), (std::vector<StoredItem>{{"AKIANEW", "Tovrin team storage", "new secret"}}));
    EXPECT_EQ(team.keys(), (TeamKeychain::Keys{"AKIANEW", "new secret"}));
}

// Items of the storage service left by an older version or written by hand with secret-tool
// (another schema, other labels) are read by their service alone; what is unusable is passed
// over, and the next save leaves its own item as the service's only pair.
TEST_F(TeamKeychainOnTheKeyring, readsItemsOtherProgramsWroteByService) {
    struct Hand {
        const char* account; // nullptr: the item has no account attribute
        const char* secret;  // printf escapes
    };
    const struct {
        const char* what;
        std::vector<Hand> items;
        std::optional<TeamKeychain::Keys> keys;
    } cases[] = {
        {"one hand-made pair", {{"AKIAHAND", "hand secret"}}, TeamKeychain::Keys{"AKIAHAND", "hand secret"}},
        {"a secret with non-ASCII text", {{"AKIAUTF", "cl\\303\\251 secr\\303\\250te"}},
         TeamKeychain::Keys{"AKIAUTF", "cl\xC3\xA9 secr\xC3\xA8te"}},
        {"a secret that is not UTF-8", {{"AKIABIN", "\\377\\376"}}, std::nullopt},
        {"a binary item beside a usable one", {{"AKIAA", "\\377\\376"}, {"AKIAB", "usable"}},
         TeamKeychain::Keys{"AKIAB", "usable"}},
        {"an empty access key", {{"", "secret"}}, std::nullopt},
        {"no account at all", {{nullptr, "secret"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        for (const Hand& item : c.items) {
            std::vector<std::string> arguments{"store", "--label=Hand made", "service", storage};
            if (item.account) arguments.insert(arguments.end(), {"account", item.account});
            const auto stored = secretTool(arguments, item.secret);
            ASSERT_EQ(stored.exitCode, 0) << stored.error;
        }
        ASSERT_EQ(itemsOf(storage).size(), c.items.size());
        EXPECT_EQ(keychain.keys(), c.keys);

        keychain.saveKeys({"AKIAMINE", "mine"});
        auto left = itemsOf(storage);
        std::erase_if(left, [](const StoredItem& item) { return item.account == "(none)"; });
        EXPECT_EQ(left, (std::vector<StoredItem>{{"AKIAMINE", "Tovrin team storage", "mine"}}));
        EXPECT_EQ(keychain.keys(), (TeamKeychain::Keys{"AKIAMINE", "mine"}));
    }
}

// The session token goes back only to the workspace and the service origin it was saved for,
// however the item got into the keyring.
TEST_F(TeamKeychainOnTheKeyring, readsASessionOnlyForItsWorkspaceAndService) {
    const auto stored = secretTool({"store", "--label=Hand made", "service", session, "account",
                                    "w-acme@https://team.example.com"},
                                   "hand token");
    ASSERT_EQ(stored.exitCode, 0) << stored.error;
    const struct {
        const char* workspace;
        const char* service;
        std::optional<std::string> token;
    } cases[] = {
        {"w-acme", "https://team.example.com", "hand token"},
        {"w-acme", " https://team.example.com/v1/ ", "hand token"},
        {"w-acme", "https://team.example.com:8443", std::nullopt},
        {"w-acme", "http://team.example.com", std::nullopt},
        {"w-acme", "https://evil.example.com", std::nullopt},
        {"w-other", "https://team.example.com", std::nullopt},
        {"", "https://team.example.com", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keychain.sessionFor(c.workspace, c.service), c.token) << c.workspace << " at " << c.service;
    EXPECT_EQ(keychain.session(), "hand token");
    EXPECT_EQ(keychain.sessionWorkspace(), "w-acme@https://team.example.com");

    keychain.saveSession("new token", TeamKeychain::sessionAccount("w-beta", "https://team.example.com"));
    EXPECT_EQ(itemsOf(session), (std::vector<StoredItem>{{"w-beta@https://team.example.com", "Tovrin team session",
                                                          "new token"}}));
    EXPECT_EQ(keychain.sessionFor("w-acme", "https://team.example.com"), std::nullopt);
}

// Forgetting the keys or the session removes every item of that service, hand-made ones and
// those without an account included, and nothing of any other service.
TEST_F(TeamKeychainOnTheKeyring, removesEveryItemOfItsServiceAndNothingElse) {
    // The hand-made items come first: gnome-keyring replaces every item that holds all the
    // attributes of a new one, so an item without an account stored later would take the
    // place of the others.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"store", "--label=Stray", "service", storage},
             {"store", "--label=Stray", "service", storage, "account", "AKIASTRAY"},
             {"store", "--label=Kept", "service", neighbour, "account", "AKIA1"}}) {
        const auto stored = secretTool(arguments, "x");
        ASSERT_EQ(stored.exitCode, 0) << stored.error;
    }
    keychain.saveKeys({"AKIA1", "secret"});
    keychain.saveSession("token", TeamKeychain::sessionAccount("w1", "https://team.example.com"));
    // The save took the stray pair away; the item without an account is out of its reach.
    ASSERT_EQ(itemsOf(storage),
              (std::vector<StoredItem>{{"(none)", "Stray", "x"}, {"AKIA1", "Tovrin team storage", "secret"}}));

    keychain.deleteKeys();
    EXPECT_TRUE(itemsOf(storage).empty());
    EXPECT_EQ(keychain.keys(), std::nullopt);
    EXPECT_EQ(secretTool({"lookup", "service", storage, "account", "AKIA1"}).output, "");
    EXPECT_EQ(itemsOf(neighbour), (std::vector<StoredItem>{{"AKIA1", "Kept", "x"}}));
    EXPECT_EQ(keychain.session(), "token");

    keychain.deleteSession();
    EXPECT_TRUE(itemsOf(session).empty());
    EXPECT_EQ(keychain.session(), std::nullopt);
    EXPECT_NO_THROW(keychain.deleteKeys()) << "forgetting what is not there";
    EXPECT_NO_THROW(keychain.deleteSession());
    EXPECT_EQ(itemsOf(neighbour).size(), 1u);
}

} // namespace
} // namespace tovrin
