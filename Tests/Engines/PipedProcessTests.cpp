#include "OrvelCore/Engines/PipedProcess.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// Input is queued faster than a pipe takes it: pieces smaller and larger than a pipe-full,
// some queued while the earlier ones are still partly unwritten, must reach the child whole
// and in order.
TEST(PipedProcess, queuedInputOfManyPipeFullsReachesTheChildInOrder) {
    TemporaryFolder folder;
    std::mutex mutex;
    std::condition_variable ended;
    std::string echoed;
    bool exited = false;
    auto child = PipedProcess::start(
        {"/bin/cat", {}, folder.path(), {{"PATH", "/usr/bin:/bin"}}},
        [&](std::string_view chunk) {
            std::lock_guard lock(mutex);
            echoed.append(chunk);
        },
        [&](int) {
            std::lock_guard lock(mutex);
            exited = true;
            ended.notify_all();
        });
    std::string sent;
    std::size_t next = 0;
    for (const std::size_t size : {700'000u, 1u, 1'300'000u, 10u, 65'536u, 900'001u}) {
        std::string piece(size, '\0');
        for (char& byte : piece)
            byte = static_cast<char>(next++ * 7 % 251);
        child->write(piece);
        sent += piece;
    }
    child->closeInput();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ended.wait_for(lock, 60s, [&] { return exited; })) << "cat did not finish";
    ASSERT_EQ(echoed.size(), sent.size());
    EXPECT_TRUE(echoed == sent) << "the child got the input out of order";
}

} // namespace
} // namespace tovrin
