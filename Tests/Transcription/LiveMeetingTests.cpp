#include "OrvelCore/Transcription/LiveMeeting.hpp"

#include <gtest/gtest.h>

#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Segment = RecordingTranscript::Segment;
using Who = LiveSpeakers::Who;

class FakeSession final : public LiveMeeting::Session {
public:
    std::vector<Segment> segments() const override { return committed; }
    double committedEnd() const override { return end; }
    const AudioTimeline& timeline() const override { return audio; }
    void setEager(bool value) override { eager = value; }

    std::vector<Segment> committed;
    double end = 0;
    AudioTimeline audio;
    bool eager = false;
};

struct WriterCall {
    std::optional<std::string> notesSoFar;
    RecordingTranscript transcript;
    double notedUpTo = 0;
    Completion<std::optional<std::string>> completion;
};

class LiveMeetingTest : public ::testing::Test {
protected:
    std::unique_ptr<LiveMeeting> makeMeeting(bool withWriter = true) {
        LiveMeeting::Writer writer;
        if (withWriter) {
            writer = [this](std::optional<std::string> notes, RecordingTranscript transcript, double notedUpTo,
                            Completion<std::optional<std::string>> completion) {
                calls.push_back({std::move(notes), std::move(transcript), notedUpTo, std::move(completion)});
            };
        }
        return std::make_unique<LiveMeeting>(LiveMeeting::Services{queue, queue}, "rec-1", session, frames,
                                             std::vector<std::string>{"Ann Lee"}, writer,
                                             LiveNotesSchedule(300, 180, 20));
    }
    // Speech from `from` to `to` in segments of 10 s, committed up to `to`.
    void commitSpeech(double from, double to) {
        for (double start = from; start < to; start += 10)
            session->committed.push_back({start, std::min(start + 10, to), "words", std::nullopt});
        session->end = to;
    }
    void answer(std::size_t call, std::optional<std::string> notes) {
        calls.at(call).completion(Result<std::optional<std::string>>::success(std::move(notes)));
    }
    double now() const { return secondsOf(queue.uptime()); }

    ManualMainQueue queue;
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<LiveCallFrames> frames = std::make_shared<LiveCallFrames>();
    std::vector<WriterCall> calls;
    LogCapture log;
};

TEST(LiveNotesSchedule, speech_counts_segments_from_the_noted_time) {
    LiveNotesSchedule schedule;
    schedule.notedUpTo = 100;
    const std::vector<Segment> segments{
        {99.995, 101, "a", {}}, {99.98, 105, "b", {}}, {150, 149, "c", {}}, {160, 170, "d", {}}, {200, 210, "e", {}}};
    EXPECT_DOUBLE_EQ(schedule.speechSince(segments, 200), 1.005 + 10) << "0.005 s early counts, at upTo does not";
}

TEST_F(LiveMeetingTest, the_first_pass_waits_for_age_transcript_and_speech) {
    auto meeting = makeMeeting();
    commitSpeech(0, 300);
    meeting->refresh(179, now());
    EXPECT_TRUE(calls.empty()) << "the recording is too young";
    session->end = 299;
    meeting->refresh(400, now());
    EXPECT_TRUE(calls.empty()) << "too little transcript";
    session->end = 300;
    meeting->refresh(400, now());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].notesSoFar, std::nullopt);
    EXPECT_EQ(calls[0].notedUpTo, 0);
    EXPECT_EQ(calls[0].transcript.segments.size(), 30u);
    EXPECT_TRUE(log.contains("live notes: writing up to 5:00 (30 lines since 0:00)"));
    meeting->refresh(401, now());
    EXPECT_EQ(calls.size(), 1u) << "one pass at a time";
}

TEST_F(LiveMeetingTest, too_little_speech_holds_the_pass_back) {
    auto meeting = makeMeeting();
    session->committed = {{0, 19.9, "short", {}}};
    session->end = 300;
    meeting->refresh(400, now());
    EXPECT_TRUE(calls.empty());
}

TEST_F(LiveMeetingTest, notes_move_the_schedule_on) {
    auto meeting = makeMeeting();
    commitSpeech(0, 300);
    meeting->refresh(400, now());
    ASSERT_EQ(calls.size(), 1u);
    queue.advanceBy(std::chrono::seconds(12));
    answer(0, "Notes one.");
    EXPECT_EQ(meeting->notes(), "Notes one.");
    EXPECT_EQ(meeting->notesRuns(), 1);
    EXPECT_EQ(meeting->schedule()->notedUpTo, 300);
    EXPECT_TRUE(log.contains("live notes: up to 5:00 in 12 s"));

    commitSpeech(300, 599);
    meeting->refresh(700, now());
    commitSpeech(599, 600);
    meeting->refresh(700, now());
    EXPECT_EQ(calls.size(), 1u) << "transcript up to 600 but not 300 s since the first pass started";
    queue.advanceBy(std::chrono::seconds(288));
    meeting->refresh(1000, now());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].notesSoFar, "Notes one.");
    EXPECT_EQ(calls[1].notedUpTo, 300);
}

TEST_F(LiveMeetingTest, a_pass_without_notes_is_tried_again_later) {
    auto meeting = makeMeeting();
    commitSpeech(0, 300);
    meeting->refresh(400, now());
    answer(0, std::nullopt);
    EXPECT_TRUE(log.contains("warning: live notes: no notes came back; trying again later"));
    EXPECT_EQ(meeting->schedule()->notedUpTo, 0);
    EXPECT_EQ(meeting->notesRuns(), 0);
    meeting->refresh(401, now());
    EXPECT_EQ(calls.size(), 1u);
    queue.advanceBy(std::chrono::seconds(300));
    meeting->refresh(701, now());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].notedUpTo, 0) << "the same lines again";
}

TEST_F(LiveMeetingTest, finishing_drops_a_pass_in_flight) {
    auto meeting = makeMeeting();
    std::optional<std::optional<LiveMeeting::Outcome>> outcome;
    meeting->finish(0, [&](Result<std::optional<LiveMeeting::Outcome>> result) { outcome = result.value(); });
    queue.runPending();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::nullopt) << "no notes yet";
    EXPECT_TRUE(frames->isStopped());

    auto second = makeMeeting();
    commitSpeech(0, 300);
    second->refresh(400, now());
    answer(0, "First notes.");
    commitSpeech(300, 600);
    queue.advanceBy(std::chrono::seconds(300));
    second->refresh(800, now());
    ASSERT_EQ(calls.size(), 2u);
    std::optional<std::optional<LiveMeeting::Outcome>> finished;
    second->finish(0, [&](Result<std::optional<LiveMeeting::Outcome>> result) { finished = result.value(); });
    answer(1, "Second notes.");
    queue.runPending();
    ASSERT_TRUE(finished && *finished);
    EXPECT_EQ((*finished)->notes, "First notes.");
    EXPECT_EQ((*finished)->notedUpTo, 300);
    EXPECT_EQ((*finished)->segments.size(), 60u);
    EXPECT_EQ(second->notes(), "First notes.") << "the cancelled pass changes nothing";
}

TEST_F(LiveMeetingTest, a_time_out_lets_a_pass_finish) {
    auto meeting = makeMeeting();
    commitSpeech(0, 300);
    meeting->refresh(400, now());
    std::optional<std::optional<LiveMeeting::Outcome>> finished;
    meeting->finish(5, [&](Result<std::optional<LiveMeeting::Outcome>> result) { finished = result.value(); });
    queue.advanceBy(std::chrono::seconds(2));
    EXPECT_FALSE(finished);
    answer(0, "In time.");
    queue.runPending();
    ASSERT_TRUE(finished && *finished);
    EXPECT_EQ((*finished)->notes, "In time.");
}

TEST_F(LiveMeetingTest, without_a_writer_there_are_no_passes) {
    auto meeting = makeMeeting(false);
    commitSpeech(0, 600);
    meeting->refresh(1000, now());
    EXPECT_FALSE(meeting->schedule());
    EXPECT_FALSE(log.contains("live notes"));
    std::optional<std::optional<LiveMeeting::Outcome>> finished;
    meeting->finish(0, [&](Result<std::optional<LiveMeeting::Outcome>> result) { finished = result.value(); });
    queue.runPending();
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, std::nullopt);
}

TEST_F(LiveMeetingTest, turns_and_the_pending_speaker_follow_the_session) {
    auto meeting = makeMeeting(false);
    int changes = 0;
    auto connection = meeting->changed.connect([&] { ++changes; });
    session->audio.add(std::vector<float>(16000 * 2, 0.5f), 0.0, 0);
    session->committed = {{0, 1, "hello", {}}};
    session->end = 1;
    meeting->refresh(2, now());
    ASSERT_EQ(meeting->turns().size(), 1u);
    EXPECT_EQ(meeting->turns()[0].who, Who::unknown()) << "no system audio and no tile";
    EXPECT_EQ(meeting->pending(), Who::unknown()) << "sound after the transcript";
    EXPECT_EQ(changes, 1);

    session->end = 1.75;
    meeting->refresh(2, now());
    EXPECT_EQ(meeting->pending(), std::nullopt) << "0.25 s beyond the transcript is too little";

    session->audio.add(std::vector<float>(16000, 0.0f), 2.0, 0);
    session->end = 1.5;
    meeting->refresh(3, now());
    EXPECT_EQ(meeting->pending(), Who::unknown()) << "sound in the last three seconds";
    session->audio.add(std::vector<float>(16000 * 3, 0.0f), 3.0, 0);
    meeting->refresh(6, now());
    EXPECT_EQ(meeting->pending(), std::nullopt) << "silence";
    EXPECT_EQ(changes, 4);

    meeting->setWatching(true);
    EXPECT_TRUE(session->eager);
    meeting->setWatching(false);
    EXPECT_FALSE(session->eager);
    meeting->stop();
    session->committed.push_back({5, 6, "after the stop", {}});
    meeting->refresh(7, now());
    EXPECT_EQ(meeting->turns().size(), 1u);
}

} // namespace
} // namespace tovrin
