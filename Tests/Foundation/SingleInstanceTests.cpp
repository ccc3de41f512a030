#include "OrvelCore/Foundation/SingleInstance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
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

// A local client that connects and then sends one byte of a line every 1.5 s (or nothing),
// never ending the line; it notes how long the instance kept it before hanging up.
class SlowClient {
public:
    SlowClient(const std::filesystem::path& socketFile, bool sends)
        : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketFile.c_str());
        connected = ::connect(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (connected) m_thread = std::thread([this, sends] { talk(sends); });
    }
    ~SlowClient() {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_descriptor);
    }

    // Waits for the hang-up; none when the instance still held the client after 8 s.
    std::optional<std::chrono::milliseconds> heldFor() {
        if (m_thread.joinable()) m_thread.join();
        return m_heldFor;
    }

    bool connected = false;

private:
    void talk(bool sends) {
        using namespace std::chrono;
        const auto started = steady_clock::now();
        while (steady_clock::now() - started < seconds(8)) {
            if (sends && ::send(m_descriptor, "t", 1, MSG_NOSIGNAL) != 1) break;
            pollfd watched{.fd = m_descriptor, .events = POLLIN, .revents = 0};
            if (::poll(&watched, 1, 1500) == 0) continue;
            char byte;
            if (::recv(m_descriptor, &byte, 1, MSG_DONTWAIT) <= 0) break;
        }
        if (steady_clock::now() - started < seconds(8))
            m_heldFor = duration_cast<milliseconds>(steady_clock::now() - started);
    }

    int m_descriptor;
    std::optional<std::chrono::milliseconds> m_heldFor;
    std::thread m_thread;
};

TEST(SingleInstance, slowClientsHoldNeitherAnotherHandOffNorTheirOwnExchangePastItsDeadline) {
    using namespace std::chrono;
    struct Case {
        const char* name;
        int clients;
        bool sends;
    };
    const Case cases[] = {
        {"a client sending a byte every 1.5 s", 1, true},
        {"a client that sends nothing", 1, false},
        {"many slow clients at once", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        ManualMainQueue queue;
        SingleInstance running(folder.path());
        ASSERT_TRUE(running.claim());
        std::vector<std::string> received;
        running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });

        std::vector<std::unique_ptr<SlowClient>> slow;
        for (int index = 0; index < c.clients; ++index) {
            slow.push_back(std::make_unique<SlowClient>(folder / "tovrin.socket", c.sends));
            ASSERT_TRUE(slow.back()->connected);
        }
        const auto started = steady_clock::now();
        EXPECT_TRUE(SingleInstance::handOff(folder.path(), "tovrin://record/start"));
        EXPECT_LT(steady_clock::now() - started, milliseconds(1000)) << "the hand-off waited for the slow clients";
        queue.runUntil([&] { return !received.empty(); });
        EXPECT_EQ(received, std::vector<std::string>{"tovrin://record/start"});

        for (auto& client : slow) {
            const auto held = client->heldFor();
            ASSERT_TRUE(held) << "the instance never hung up";
            EXPECT_LT(*held, milliseconds(3500)) << "one deadline for the whole exchange";
        }
    }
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
