#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/InotifyFileWatcher.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ManualMainQueue.hpp"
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
    keychain.write(service, "ann", "first secret");
    keychain.write(service, "bob", "other");
    EXPECT_EQ(keychain.read(service, "ann"), "first secret");
    keychain.write(service, "ann", "second secret");
    EXPECT_EQ(keychain.read(service, "ann"), "second secret");
    EXPECT_EQ(keychain.read(service, "bob"), "other");
    keychain.remove(service, "ann");
    keychain.remove(service, "ann");
    EXPECT_EQ(keychain.read(service, "ann"), std::nullopt);
    keychain.remove(service, "bob");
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
