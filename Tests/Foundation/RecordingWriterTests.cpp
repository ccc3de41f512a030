#include "OrvelCore/Foundation/RecordingWriter.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/RecordingInfo.hpp"

namespace tovrin {
namespace {

TEST(RecordingWriter, thisProcessRunsAndAnEndedOneOrAReusedIdDoesNot) {
    const auto self = RecordingWriter::current();
    EXPECT_GT(self.pid, 0);
    EXPECT_FALSE(self.bootID.empty());
    EXPECT_TRUE(self.isRunning());

    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE((RecordingWriter{child, self.startTicks, self.bootID}.isRunning()));

    auto reused = self;
    reused.startTicks += 1;
    EXPECT_FALSE(reused.isRunning()) << "the same id started at another moment is another process";
    auto rebooted = self;
    rebooted.bootID = "another boot";
    EXPECT_FALSE(rebooted.isRunning());
}

TEST(RecordingWriter, travelsInTheRecordAndIsAbsentByDefault) {
    RecordingInfo info;
    info.id = "2025-01-02 10.00.00";
    EXPECT_FALSE(info.toJson().contains("writer"));
    info.writing = true;
    info.writer = RecordingWriter{4242, 99, "boot"};
    const auto decoded = RecordingInfo::decode(info.encoded());
    EXPECT_EQ(decoded.writer, info.writer);
    EXPECT_TRUE(decoded.writing);
}

} // namespace
} // namespace tovrin
