#include "OrvelCore/Foundation/SingleInstance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// A socket file with nobody listening, as an instance that crashed leaves it.
void leaveStaleSocket(const std::filesystem::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

TEST(SingleInstance, aSecondClaimFailsWhileTheFirstHoldsTheLock) {
    TemporaryFolder folder;
    const auto support = folder / "share/tovrin";
    auto first = std::make_unique<SingleInstance>(support);
    ASSERT_TRUE(first->claim());
    EXPECT_TRUE(first->claim()) << "a second call by the holder succeeds at once";
    EXPECT_EQ(modeOf(support / "tovrin.lock"), 0600u);
    EXPECT_EQ(modeOf(support / "tovrin.socket"), 0600u);
    EXPECT_EQ(modeOf(support), 0700u);

    SingleInstance second(support);
    EXPECT_FALSE(second.claim());

    first.reset();
    EXPECT_TRUE(second.claim()) << "the lock is free once its holder has gone";
}

TEST(SingleInstance, aFolderThatCannotBePreparedDoesNotKeepTheUserOut) {
    TemporaryFolder folder;
    std::ofstream(folder / "blocker") << "a file where the folder should be";
    LogCapture log;
    SingleInstance instance(folder / "blocker/tovrin");
    EXPECT_TRUE(instance.claim());
    EXPECT_TRUE(log.contains("warning: single instance: couldn't prepare"));
}

TEST(SingleInstance, handsURLsToTheRunningInstanceOnItsMainQueue) {
    TemporaryFolder folder;
    ManualMainQueue queue;
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.claim());

    // A URL that arrives before anyone listens is kept until the application asks for them.
    ASSERT_TRUE(SingleInstance::handOff(folder.path(), "tovrin://record/start"));
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });
    ASSERT_TRUE(SingleInstance::handOff(folder.path(), "tovrin://record/stop"));
    queue.runUntil([&] { return received.size() == 2; });
    EXPECT_EQ(received, (std::vector<std::string>{"tovrin://record/start", "tovrin://record/stop"}));
}

TEST(SingleInstance, aHandOffWithNobodyListeningFails) {
    TemporaryFolder folder;
    EXPECT_FALSE(SingleInstance::handOff(folder.path(), "tovrin://record/start")) << "no socket at all";

    leaveStaleSocket(folder / "tovrin.socket");
    EXPECT_FALSE(SingleInstance::handOff(folder.path(), "tovrin://record/start")) << "a socket left by a crash";

    // The next holder replaces the stale socket with its own.
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.claim());
    EXPECT_TRUE(SingleInstance::handOff(folder.path(), "tovrin://record/start"));
}

TEST(SingleInstance, refusesAURLThatWouldBreakTheLine) {
    TemporaryFolder folder;
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.claim());
    EXPECT_FALSE(SingleInstance::handOff(folder.path(), "tovrin://record/start\ntovrin://record/stop"));
    EXPECT_FALSE(SingleInstance::handOff(folder.path(), ""));
}

TEST(SingleInstance, leavesAnythingButASocketInItsPlace) {
    TemporaryFolder folder;
    std::ofstream(folder / "tovrin.socket") << "not a socket";
    LogCapture log;
    SingleInstance running(folder.path());
    EXPECT_TRUE(running.claim());
    EXPECT_TRUE(log.contains("is in the way"));
    EXPECT_EQ(readFile(folder / "tovrin.socket"), "not a socket");
}

TEST(SingleInstance, theLockFileNamesItsHolder) {
    TemporaryFolder folder;
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.claim());
    EXPECT_EQ(readFile(folder / "tovrin.lock"), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(SingleInstance::holder(folder.path()), std::nullopt) << "this process is never its own other instance";
}

} // namespace
} // namespace tovrin
