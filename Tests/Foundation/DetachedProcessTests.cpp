#include "OrvelCore/Foundation/DetachedProcess.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TEST(DetachedProcess, findsProgramsOnThePath) {
    const auto shell = findProgram("sh");
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->is_absolute());
    EXPECT_EQ(findProgram("tovrin-no-such-program"), std::nullopt);
    EXPECT_EQ(findProgram("bin/sh"), std::nullopt) << "a name, not a path";
}

TEST(DetachedProcess, startsAProgramThatOutlivesTheCall) {
    TemporaryFolder folder;
    const auto fifo = folder / "report";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the program runs, so that its write is the signal to wait for.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    ASSERT_TRUE(spawnDetached({"/bin/sh", "-c", "echo \"started $1\" > \"$0\"", fifo.string(), "detached"}));

    pollfd wait{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10000), 1) << "the program did not report";
    char buffer[64] = {};
    const auto count = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, count > 0 ? static_cast<std::size_t>(count) : 0), "started detached\n");
}

TEST(DetachedProcess, reportsAProgramThatCannotStart) {
    EXPECT_FALSE(spawnDetached({"/nonexistent/tovrin"}));
    EXPECT_FALSE(spawnDetached({}));
}

} // namespace
} // namespace tovrin
