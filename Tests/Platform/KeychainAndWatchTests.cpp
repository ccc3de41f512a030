#include <gtest/gtest.h>
// Before Qt, whose "signals" keyword would clash with a GLib field.
#include <libsecret/secret.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/InotifyFileWatcher.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(SecretServiceKeychain, storesReadsReplacesAndRemovesItems) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) {
        GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    }
    SecretServiceKeychain keychain;
    const auto service = Keychain::serviceName("test-" + std::to_string(::getpid()));
    EXPECT_EQ(keychain.read(service, "ann"), std::nullopt);
    keychain.write(service, "ann", "first secret", "Tovrin test");
    keychain.write(service, "bob", "other", "Tovrin test");
    EXPECT_EQ(keychain.read(service, "ann"), "first secret");
    keychain.write(service, "ann", "second secret", "Tovrin test");
    EXPECT_EQ(keychain.read(service, "ann"), "second secret");
    EXPECT_EQ(keychain.read(service, "bob"), "other");
    keychain.remove(service, "ann");
    keychain.remove(service, "ann");
    EXPECT_EQ(keychain.read(service, "ann"), std::nullopt);
    keychain.remove(service, "bob");
}

// The keychain contract, on the desktop's keyring (gnome-keyring under scripts/test-env) and
// on the fake the other tests use, so that the fake behaves as the real one does.
class KeychainContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (real()) {
            if (!std::getenv("TOVRIN_TEST_KEYRING"))
                GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
            keychain = std::make_unique<SecretServiceKeychain>();
        } else {
            keychain = std::make_unique<MemoryKeychain>();
        }
    }
    void TearDown() override {
        if (keychain) {
            keychain->removeAll(service);
            keychain->removeAll(neighbour);
        }
    }
    bool real() const { return GetParam(); }

    // The label keyring managers show for an item.
    std::optional<std::string> labelOf(const std::string& account) {
        if (!real()) return static_cast<MemoryKeychain&>(*keychain).label(service, account);
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
        GError* error = nullptr;
        GList* found = secret_password_searchv_sync(nullptr, attributes, SECRET_SEARCH_NONE, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error) g_error_free(error);
        if (!found) return std::nullopt;
        gchar* label = secret_retrievable_get_label(static_cast<SecretRetrievable*>(found->data));
        std::string text = label ? label : "";
        g_free(label);
        g_list_free_full(found, g_object_unref);
        return text;
    }

    const std::string service = Keychain::serviceName("contract-" + std::to_string(::getpid()));
    const std::string neighbour = service + "-neighbour";
    std::unique_ptr<Keychain> keychain;
};

TEST_P(KeychainContract, itemsCarryTheirLabel) {
    keychain->write(service, "session", "token", "Tovrin account");
    EXPECT_EQ(labelOf("session"), "Tovrin account");
    keychain->write(service, "session", "new token", "Tovrin account (renewed)");
    EXPECT_EQ(labelOf("session"), "Tovrin account (renewed)");
    EXPECT_EQ(keychain->read(service, "session"), "new token");
}

TEST_P(KeychainContract, everyItemOfAServiceIsReadAndRemovedWithoutItsAccounts) {
    EXPECT_TRUE(keychain->readAll(service).empty());
    keychain->write(service, "ann", "a secret", "Tovrin test");
    keychain->write(service, "bucket/eu-1", "another \xE2\x80\x94 secret", "Tovrin test");
    keychain->write(neighbour, "ann", "kept", "Tovrin test");
    EXPECT_EQ(keychain->readAll(service), (std::map<std::string, std::string>{
                                              {"ann", "a secret"}, {"bucket/eu-1", "another \xE2\x80\x94 secret"}}));

    keychain->removeAll(service);
    EXPECT_TRUE(keychain->readAll(service).empty());
    EXPECT_EQ(keychain->read(service, "ann"), std::nullopt);
    EXPECT_EQ(keychain->read(neighbour, "ann"), "kept") << "a service whose name begins the same keeps its items";
    EXPECT_NO_THROW(keychain->removeAll(service)) << "removing nothing is not an error";
}

TEST_P(KeychainContract, presenceNamesTheExactItem) {
    keychain->write(service, "ann", "a secret", "Tovrin test");
    const struct {
        const std::string& service;
        const char* account;
        bool present;
    } cases[] = {{service, "ann", true}, {service, "an", false}, {service, "bob", false}, {neighbour, "ann", false}};
    for (const auto& c : cases)
        EXPECT_EQ(keychain->contains(c.service, c.account), c.present) << c.service << " " << c.account;
    keychain->remove(service, "ann");
    EXPECT_FALSE(keychain->contains(service, "ann"));
}

INSTANTIATE_TEST_SUITE_P(Keychains, KeychainContract, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "SecretService" : "Memory";
                         });

// Whether the default collection of the session's keyring is locked, asked of the keyring
// itself (a proxy's cached property lags behind). False when there is none.
bool defaultCollectionLocked() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    g_clear_error(&error);
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// The presence check on a locked keyring finds the item and leaves the keyring locked. Locking
// the test session's keyring would stall the other tests, so the check runs in a session bus
// of its own with a gnome-keyring of its own: this test program, started again inside it.
TEST(SecretServiceKeychain, thePresenceCheckLeavesALockedKeyringLocked) {
    const std::string self = "SecretServiceKeychain.thePresenceCheckLeavesALockedKeyringLocked";
    if (std::getenv("TOVRIN_PRIVATE_KEYRING")) {
        SecretServiceKeychain keychain;
        const std::string service = Keychain::serviceName("locked");
        keychain.write(service, "ann", "secret", "Tovrin test");
        GError* error = nullptr;
        SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        ASSERT_TRUE(secrets);
        SecretCollection* collection =
            secret_collection_for_alias_sync(secrets, "default", SECRET_COLLECTION_NONE, nullptr, &error);
        ASSERT_TRUE(collection);
        GList* objects = g_list_append(nullptr, collection);
        ASSERT_EQ(secret_service_lock_sync(secrets, objects, nullptr, nullptr, &error), 1);
        ASSERT_TRUE(defaultCollectionLocked());

        EXPECT_TRUE(keychain.contains(service, "ann"));
        EXPECT_FALSE(keychain.contains(service, "bob"));
        EXPECT_TRUE(defaultCollectionLocked()) << "the presence check unlocked the keyring";
        g_list_free(objects);
        g_object_unref(collection);
        g_object_unref(secrets);
        return;
    }
    if (!std::getenv("TOVRIN_TEST_KEYRING"))
        GTEST_SKIP() << "no Secret Service keyring: run the tests through scripts/test-env";
    const auto runSession = findProgram("dbus-run-session");
    if (!runSession || !findProgram("gnome-keyring-daemon"))
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon for a keyring of the test's own";
    TemporaryFolder data;
    const auto run = ChildProcess::run(
        *runSession,
        {"--", "sh", "-c",
         // The inner run is bounded (a check that prompts would wait for ever), so that the
         // session, its bus and its keyring always end with it.
         "printf %s tovrin-private | gnome-keyring-daemon --unlock --components=secrets >/dev/null && timeout 15 "
         "\"$0\" --gtest_filter=\"$1\"",
         std::filesystem::read_symlink("/proc/self/exe").string(), self},
        {{"TOVRIN_PRIVATE_KEYRING", "1"}, {"XDG_DATA_HOME", data.path().string()}}, 30s);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.error;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// A keyring whose unlock was refused still says what it holds, and nothing else.
TEST(MemoryKeychain, aLockedKeyringAnswersOnlyThePresenceCheck) {
    MemoryKeychain keychain;
    keychain.write("service", "ann", "secret", "Tovrin test");
    keychain.locked = true;
    EXPECT_TRUE(keychain.contains("service", "ann"));
    EXPECT_THROW(keychain.read("service", "ann"), KeychainError);
    EXPECT_THROW(keychain.readAll("service"), KeychainError);
    keychain.failing = true;
    EXPECT_THROW(keychain.contains("service", "ann"), KeychainError);
}

TEST(InotifyFileWatcher, reportsChangesByNameOnTheMainQueue) {
    TemporaryFolder root;
    ManualMainQueue queue;
    InotifyFileWatcher watcher(queue);
    std::vector<std::string> names;
    auto watch = watcher.watchFolder(root.path(), [&](const std::string& name) { names.push_back(name); });
    std::ofstream(root / "settings.json") << "{}";
    queue.runUntil([&] { return std::find(names.begin(), names.end(), "settings.json") != names.end(); });

    // Nothing arrives once the watch is gone.
    watch.reset();
    names.clear();
    std::ofstream(root / "later.json") << "{}";
    bool marker = false;
    std::thread([&] {
        std::this_thread::sleep_for(50ms);
        queue.post([&] { marker = true; });
    }).join();
    queue.runUntil([&] { return marker; });
    EXPECT_TRUE(names.empty());
}

// The Qt main queue on a core application of the test's own.
class QtMainQueueTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[6] = "tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    QtMainQueue queue;
};

TEST_F(QtMainQueueTest, runsPostsAndTimersOnTheMainThread) {
    std::vector<std::string> order;
    bool fromWorker = false;
    queue.after(20ms, [&] { order.push_back("timer"); });
    const auto cancelled = queue.after(10ms, [&] { order.push_back("cancelled"); });
    queue.cancel(cancelled);
    queue.post([&] { order.push_back("posted"); });
    std::thread([&] { queue.post([&] { fromWorker = queue.isMainThread(); }); }).join();
    int ticks = 0;
    const auto repeating = queue.every(5ms, [&] { ++ticks; });
    queue.runUntil([&] { return order.size() == 2 && fromWorker && ticks >= 3; });
    queue.cancel(repeating);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "timer"}));
    EXPECT_TRUE(fromWorker);
}

// A task posted from a worker may hold the last reference to something that must not die on
// that worker (an owner of the worker's own thread); it is released on the main thread
// however quickly the main thread runs it.
TEST_F(QtMainQueueTest, releasesWhatAPostedTaskHoldsOnTheMainThread) {
    struct Held {
        // Made by make_shared, which clang 14 cannot do for an aggregate.
        Held(std::atomic<int>* counter, QtMainQueue* owner)
            : offMain(counter)
            , queue(owner) {}
        std::atomic<int>* offMain;
        QtMainQueue* queue;
        ~Held() {
            if (!queue->isMainThread()) ++*offMain;
        }
    };
    std::atomic<int> offMain{0};
    std::atomic<int> ran{0};
    constexpr int posts = 2000;
    std::thread worker([&] {
        for (int index = 0; index < posts; ++index) {
            auto held = std::make_shared<Held>(&offMain, &queue);
            queue.post([held = std::move(held), &ran] { ++ran; });
        }
    });
    queue.runUntil([&] { return ran.load() == posts; });
    worker.join();
    EXPECT_EQ(offMain.load(), 0);
}

// A command lets its workers finish, and what they post back run, before its queue goes.
TEST_F(QtMainQueueTest, settlingWaitsForWorkersAndWhatTheyPostBack) {
    bool postedBack = false;
    {
        SerialQueue worker("tests.settle");
        worker.post([&] {
            std::this_thread::sleep_for(50ms);
            queue.post([&] { postedBack = true; });
        });
        SerialQueue::settle(queue, 10s);
        EXPECT_EQ(SerialQueue::outstandingTasks(), 0);
        EXPECT_TRUE(postedBack);
    }
}

} // namespace
} // namespace tovrin
