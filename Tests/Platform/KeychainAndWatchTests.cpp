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

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/InotifyFileWatcher.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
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
