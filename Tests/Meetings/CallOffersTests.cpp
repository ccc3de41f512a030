#include "OrvelCore/Meetings/CallOffers.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Blocker = CallOffers::Blocker;
using Lines = std::vector<std::string>;

const LiveCall zoom{"us.zoom.xos", "Zoom"};
const LiveCall meet{"com.google.Chrome", "Google Meet"};

std::string decisionText(const std::optional<CallOffers::Decision>& decision) {
    if (!decision) return "none";
    if (decision->kind == CallOffers::Decision::Kind::offer) return "offer " + decision->call.meeting;
    return "dismiss " + decision->call.meeting + " (" + std::string(CallOffers::text(*decision->reason)) + ")";
}

struct Step {
    double now;
    std::vector<LiveCall> calls;
    std::optional<Blocker> blocker;
    std::string decision;
    Lines log;
    std::optional<double> wakeAt;
};

void run(const std::vector<Step>& steps, CallOffers& offers) {
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++) + " at " + std::to_string(step.now));
        const auto outcome = offers.decide(step.calls, step.blocker, step.now);
        EXPECT_EQ(decisionText(outcome.decision), step.decision);
        EXPECT_EQ(outcome.log, step.log);
        EXPECT_EQ(outcome.wakeAt, step.wakeAt);
    }
}

TEST(CallOffers, stepsThroughTheLifeOfACall) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::string seen = "call: Zoom (us.zoom.xos) is using the mic, offering in 3.0s";
    const Case cases[] = {
        {"seen for 3.0 s, then offered; the lobby wake is at the first sighting plus 3.0",
         {{100.0, {zoom}, {}, "none", {seen}, 103.0},
          {102.9, {zoom}, {}, "none", {}, 103.0},
          {103.0, {zoom}, {}, "offer Zoom", {"call: offering to record Zoom"}, {}}}},
        {"gone before the delay",
         {{100.0, {zoom}, {}, "none", {seen}, 103.0},
          {101.0, {}, {}, "none", {"call: us.zoom.xos stopped using the mic before 3.0s, not offered"}, {}}}},
        {"the offer ends with the call",
         {{0, {zoom}, {}, "none", {seen}, 3.0},
          {3, {zoom}, {}, "offer Zoom", {"call: offering to record Zoom"}, {}},
          {6, {}, {}, "dismiss Zoom (the call ended)", {"call: Zoom stopped using the mic, offer dismissed"}, {}}}},
        {"a recording withdraws the offer",
         {{0, {zoom}, {}, "none", {seen}, 3.0},
          {3, {zoom}, {}, "offer Zoom", {"call: offering to record Zoom"}, {}},
          {4, {zoom}, Blocker::recording, "dismiss Zoom (a recording started)",
           {"call: Zoom offer dismissed: a recording started"}, {}}}},
        {"a call that starts during a recording is held back until 30 s after it ends",
         {{0, {zoom}, Blocker::recording, "none", {"call: Zoom not offered: a recording started"}, {}},
          {10, {zoom}, {}, "none", {}, {}},
          {20, {}, {}, "none", {}, {}},
          {49, {}, {}, "none", {}, {}},
          {50, {zoom}, {}, "none", {seen}, 53.0}}},
        {"leaving the microphone for less than 30 s is the same call",
         {{0, {zoom}, Blocker::disabled, "none", {"call: Zoom not offered: the setting is off"}, {}},
          {5, {}, {}, "none", {}, {}},
          {30, {zoom}, {}, "none", {}, {}},
          {40, {}, {}, "none", {}, {}},
          {69, {zoom}, {}, "none", {}, {}}}},
        {"dictation holds the chosen call and retries each second",
         {{0, {zoom}, Blocker::dictating, "none", {seen}, 3.0},
          {3, {zoom}, Blocker::dictating, "none", {"call: Zoom waits: dictating"}, 4.0},
          {4, {zoom}, Blocker::dictating, "none", {"call: Zoom waits: dictating"}, 5.0},
          {4.5, {zoom}, {}, "offer Zoom", {"call: offering to record Zoom"}, {}}}},
        {"a blocker empties the calls waiting without a line",
         {{0, {zoom}, {}, "none", {seen}, 3.0},
          {1, {zoom}, Blocker::disabled, "none", {"call: Zoom not offered: the setting is off"}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallOffers offers;
        run(c.steps, offers);
    }
}

TEST(CallOffers, aSecondCallWaitsBehindTheOfferWithoutBusyWakes) {
    CallOffers offers;
    run({{0, {zoom}, {}, "none", {"call: Zoom (us.zoom.xos) is using the mic, offering in 3.0s"}, 3.0},
         {1, {zoom, meet}, {}, "none",
          {"call: Google Meet (com.google.Chrome) is using the mic, offering in 3.0s"}, 3.0},
         {3, {zoom, meet}, {}, "offer Zoom", {"call: offering to record Zoom"}, {}},
         // Google Meet is ready now, but no wake is scheduled while Zoom's offer shows.
         {6, {zoom, meet}, {}, "none", {}, {}}},
        offers);
    offers.offering.reset(); // the user dismissed Zoom's offer
    run({{6.5, {zoom, meet}, {}, "offer Google Meet", {"call: offering to record Google Meet"}, {}}}, offers);
    EXPECT_EQ(offers.handled.size(), 2u);
}

TEST(CallOffers, theCallSeenFirstIsChosenOnEqualTimesTheEarlierInTheList) {
    CallOffers offers;
    offers.decide({meet, zoom}, std::nullopt, 0);
    const auto outcome = offers.decide({zoom, meet}, std::nullopt, 3);
    EXPECT_EQ(decisionText(outcome.decision), "offer Zoom");
}

} // namespace
} // namespace tovrin
