#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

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

TEST(QtMainQueue, runsPostsAndTimersOnTheMainThread) {
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QtMainQueue queue;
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

} // namespace
} // namespace tovrin
