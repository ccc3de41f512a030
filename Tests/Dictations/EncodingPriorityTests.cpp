#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <future>

#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {
namespace {

int threadNiceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

TEST(EncodingPriority, theEncodingThreadAloneRunsNicer) {
    const int mainThread = threadNiceness();
    if (mainThread >= encodingNiceness) GTEST_SKIP() << "this test process already runs at niceness " << mainThread;
    SerialQueue queue("encodings under test");
    queue.post(lowerCurrentThreadPriority);
    std::promise<int> seen;
    queue.post([&] { seen.set_value(threadNiceness()); });
    EXPECT_EQ(seen.get_future().get(), encodingNiceness);
    EXPECT_EQ(threadNiceness(), mainThread);
}

} // namespace
} // namespace tovrin
