#include "OrvelCore/Design/DesignOptions.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tovrin {
namespace {

TEST(DesignOptions, onlyTheTwoCalendarServicesAsWrittenAreAccepted) {
    struct Case {
        std::optional<std::string> value;
        bool refused;
    };
    const Case cases[] = {{std::nullopt, false}, {"google", false}, {"outlook", false}, {"Google", true},
                          {"OUTLOOK", true},     {"", true},        {"apple", true},    {"google ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(none)"));
        DesignOptions options;
        options.calendarAuth = c.value;
        const auto error = designUsageError(options);
        EXPECT_EQ(error.has_value(), c.refused);
        if (error) {
            EXPECT_EQ(*error, "calendar-auth must be google or outlook");
        }
    }
}

TEST(DesignOptions, eachSelfCheckIsNamedByItsOption) {
    struct Case {
        const char* name;
        std::function<void(DesignOptions&)> set;
        std::optional<std::string> probe;
    };
    const Case cases[] = {
        {"pictures", [](DesignOptions&) {}, std::nullopt},
        {"scene switches are no probe", [](DesignOptions& o) { o.account = o.column = o.agenda = true; }, std::nullopt},
        {"identity images", [](DesignOptions& o) { o.meetingIdentityImages = "faces"; }, "--meeting-identity-images"},
        {"trash", [](DesignOptions& o) { o.trashConfirmation = true; }, "--trash-confirmation"},
        {"calendar auth", [](DesignOptions& o) { o.calendarAuth = "google"; }, "--calendar-auth"},
        {"distribution", [](DesignOptions& o) { o.calendarDistribution = true; }, "--calendar-distribution"},
        {"source lifetime", [](DesignOptions& o) { o.sourceLifetime = true; }, "--source-lifetime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesignOptions options;
        c.set(options);
        EXPECT_EQ(requestedProbe(options), c.probe);
    }
}

TEST(DesignOptions, theFirstGroupTheOptionsAndWorkspaceAllowWins) {
    struct Case {
        const char* name;
        std::function<void(DesignOptions&)> set;
        DesignWorkspaceState state;
        DesignGroup group;
    };
    const Case cases[] = {
        {"nothing", [](DesignOptions&) {}, {}, DesignGroup::home},
        {"a copied recording", [](DesignOptions&) {}, {.copiedRecording = true}, DesignGroup::copiedRecording},
        {"account wins over every other",
         [](DesignOptions& o) { o.account = o.meetingWidgets = o.agendaDays = o.dictation = o.column = true; },
         {.longSamples = true},
         DesignGroup::account},
        {"widgets before the agenda", [](DesignOptions& o) { o.meetingWidgets = o.agenda = true; }, {},
         DesignGroup::meetingWidgets},
        {"all days before motion", [](DesignOptions& o) { o.agendaDays = o.agendaMotion = true; }, {},
         DesignGroup::agendaDays},
        {"motion before the panel", [](DesignOptions& o) { o.agendaMotion = o.agenda = true; }, {},
         DesignGroup::agendaMotion},
        {"agenda before dictation", [](DesignOptions& o) { o.agenda = o.dictation = true; }, {}, DesignGroup::agenda},
        {"dictation before the column", [](DesignOptions& o) { o.dictation = o.column = true; },
         {.longSamples = true}, DesignGroup::dictation},
        {"column", [](DesignOptions& o) { o.column = true; }, {.longSamples = true}, DesignGroup::column},
        {"column and recording view run the view", [](DesignOptions& o) { o.column = o.recordingView = true; },
         {.longSamples = true}, DesignGroup::recordingView},
        {"column without long samples falls back", [](DesignOptions& o) { o.column = true; }, {}, DesignGroup::home},
        {"recording view without long samples shows the copy", [](DesignOptions& o) { o.recordingView = true; },
         {.copiedRecording = true}, DesignGroup::copiedRecording},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesignOptions options;
        c.set(options);
        EXPECT_EQ(selectDesignGroup(options, c.state), c.group);
    }
}

} // namespace
} // namespace tovrin
