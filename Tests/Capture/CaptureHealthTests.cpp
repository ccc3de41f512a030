#include <gtest/gtest.h>

#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Capture/CaptureWatchdog.hpp"

namespace tovrin {
namespace {

TEST(AudioHealth, assessesTheAgesOfBuffersAndVoice) {
    struct Case {
        const char* name;
        std::optional<double> sinceBuffer;
        std::optional<double> sinceVoice;
        double elapsed;
        AudioHealth expected;
    };
    const Case cases[] = {
        {"no buffer in the first two seconds", std::nullopt, std::nullopt, 1.9, AudioHealth::waiting},
        {"no buffer after two seconds", std::nullopt, std::nullopt, 2.0, AudioHealth::noSignal},
        {"last buffer older than two seconds", 2.1, 0.5, 30, AudioHealth::noSignal},
        {"last buffer exactly two seconds old", 2.0, 0.5, 30, AudioHealth::ok},
        {"no voice for more than twenty seconds", 0.1, 20.5, 60, AudioHealth::silent},
        {"no voice exactly twenty seconds", 0.1, 20.0, 60, AudioHealth::ok},
        {"never a voice, counted from the start", 0.1, std::nullopt, 20.1, AudioHealth::silent},
        {"never a voice, early on", 0.1, std::nullopt, 19, AudioHealth::ok},
        {"voice just now", 0.02, 0.02, 300, AudioHealth::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assessAudioHealth(c.sinceBuffer, c.sinceVoice, c.elapsed), c.expected);
    }
}

TEST(AudioHealth, namesItsCasesInOrder) {
    EXPECT_EQ(joinedRawValues<AudioHealth>(", "), "waiting, ok, silent, noSignal");
}

TEST(CaptureWatchdog, followsTheVerdictTable) {
    using CaptureWatchdog::Expect;
    using CaptureWatchdog::Missing;
    using CaptureWatchdog::Verdict;
    const Expect both{true, true};
    const Expect video{true, false};
    const Expect audio{false, true};
    struct Case {
        const char* name;
        Expect expect;
        CaptureFlow flow;
        double elapsed;
        Verdict expected;
    };
    const Case cases[] = {
        {"both: nothing yet in the grace period", both, {0, {}, {}}, 3.9, Verdict::waiting()},
        {"both: nothing at all", both, {0, {}, {}}, 4.0, Verdict::notStarted(Missing::both)},
        {"both: audio but no frame", both, {0, {}, 0.1}, 5, Verdict::notStarted(Missing::video)},
        {"both: frames, no audio, in the grace period", both, {10, 0.1, {}}, 2, Verdict::waiting()},
        {"both: frames, no audio", both, {10, 0.1, {}}, 4.5, Verdict::notStarted(Missing::audio)},
        {"both: both stalled", both, {10, 10.5, 5.5}, 60, Verdict::stalled(Missing::both)},
        {"both: video stalled", both, {10, 10.5, 0.1}, 60, Verdict::stalled(Missing::video)},
        {"both: frames counted without a time", both, {10, {}, 0.1}, 60, Verdict::stalled(Missing::video)},
        {"both: audio stalled", both, {10, 0.1, 5.1}, 60, Verdict::stalled(Missing::audio)},
        {"both: at the limits", both, {10, 10.0, 5.0}, 60, Verdict::ok()},
        {"video only: nothing in the grace period", video, {0, {}, {}}, 1, Verdict::waiting()},
        {"video only: nothing", video, {0, {}, 0.1}, 4, Verdict::notStarted(Missing::video)},
        {"video only: stalled", video, {3, 11, {}}, 30, Verdict::stalled(Missing::video)},
        {"video only: ok without audio", video, {3, 0.1, {}}, 30, Verdict::ok()},
        {"audio only: nothing in the grace period", audio, {0, {}, {}}, 3, Verdict::waiting()},
        {"audio only: nothing", audio, {0, {}, {}}, 4, Verdict::notStarted(Missing::audio)},
        {"audio only: stalled", audio, {0, {}, 6}, 30, Verdict::stalled(Missing::audio)},
        {"audio only: ok", audio, {0, {}, 0.2}, 30, Verdict::ok()},
        {"neither", Expect{}, {0, {}, {}}, 100, Verdict::ok()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureWatchdog::assess(c.expect, c.flow, c.elapsed), c.expected);
    }
}

TEST(CaptureWatchdog, namesWhatIsMissing) {
    EXPECT_EQ(CaptureWatchdog::text(CaptureWatchdog::Missing::video), "video");
    EXPECT_EQ(CaptureWatchdog::text(CaptureWatchdog::Missing::audio), "audio");
    EXPECT_EQ(CaptureWatchdog::text(CaptureWatchdog::Missing::both), "video or audio");
}

TEST(CaptureWatchdog, verdictsWithDifferentKindsDiffer) {
    using CaptureWatchdog::Missing;
    using CaptureWatchdog::Verdict;
    EXPECT_NE(Verdict::stalled(Missing::video), Verdict::stalled(Missing::audio));
    EXPECT_NE(Verdict::stalled(Missing::video), Verdict::notStarted(Missing::video));
    EXPECT_EQ(Verdict::ok(), Verdict::ok());
}

} // namespace
} // namespace tovrin
