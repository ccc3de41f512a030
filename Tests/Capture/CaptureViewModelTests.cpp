#include <gtest/gtest.h>

#include "OrvelCore/Capture/CaptureViewTexts.hpp"
#include "OrvelCore/Capture/RecordingSourceChoices.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

WindowInfo window(WindowID id, std::string title, std::string app, int process, bool onScreen = true, int layer = 0,
                  ScreenRect frame = {0, 0, 800, 600}) {
    return {id, std::move(title), {process, app, app}, frame, onScreen, layer};
}

TEST(RecordingSourceChoices, listsDisplaysThenOrdinaryWindowsFromTheTop) {
    const ShareableContent content{
        {{1, "Built-in", {0, 0, 1280, 800}, true}, {2, "", {1280, 0, 1920, 1080}, false}},
        {window(10, "Inbox", "Thunderbird", 100), window(11, "", "Terminal", 101),
         window(12, "Panel", "Panel", 102, true, 5), window(13, "Hidden", "Files", 103, false),
         window(14, "Picker", "Tovrin", 999), window(15, "Empty", "Tool", 104, true, 0, {0, 0, 0, 0}),
         window(16, "Weekly sync", "Firefox", 105)}};
    struct Case {
        const char* name;
        bool windowsOnly;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"displays and windows", false, {"Built-in", "Display 2", "Weekly sync", "Untitled window", "Inbox"}},
        {"windows only", true, {"Weekly sync", "Untitled window", "Inbox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> titles;
        for (const auto& choice : recordingSourceChoices(content, c.windowsOnly, 999)) {
            titles.push_back(choice.title);
            EXPECT_TRUE(choice.filter.picked);
        }
        EXPECT_EQ(titles, c.titles);
    }
    const auto choices = recordingSourceChoices(content, false, 999);
    EXPECT_EQ(choices[0].filter.style, CaptureFilter::Style::display);
    EXPECT_EQ(choices[1].filter.display->id, 2u);
    EXPECT_EQ(choices[2].filter.style, CaptureFilter::Style::window);
    EXPECT_EQ(choices[2].filter.includedWindows.at(0).id, 16u);
    EXPECT_EQ(choices[2].subtitle, "Firefox");
}

// The X server's "screen" for a monitor it has no name for is no name: the display is numbered.
TEST(RecordingSourceChoices, aDisplayTheServerCallsScreenIsNumbered) {
    const ShareableContent content{{{1, "screen", {0, 0, 1280, 800}, true}, {2, "HDMI-1", {1280, 0, 1920, 1080}, false}},
                                   {}};
    for (const auto& [language, first] : {std::pair{"en", "Display 1"}, std::pair{"es", "Pantalla 1"}}) {
        useInterfaceLanguage(language);
        const auto choices = recordingSourceChoices(content, false, std::nullopt);
        ASSERT_EQ(choices.size(), 2u);
        EXPECT_EQ(choices[0].title, first);
        EXPECT_EQ(choices[1].title, "HDMI-1");
    }
    useInterfaceLanguage("en");
}

// The list's lines: each kind under its header, which the keyboard passes over, and the note
// that stands alone when there is nothing to record.
TEST(RecordingSourceChoices, theListHeadsEachKindAndNotesWhenThereIsNothing) {
    const ShareableContent content{{{1, "Built-in", {0, 0, 1280, 800}, true}},
                                   {window(10, "Inbox", "Thunderbird", 100), window(11, "", "", 101)}};
    struct Case {
        const char* name;
        bool windowsOnly;
        std::vector<SourcePickerLine> lines;
    };
    const Case cases[] = {
        {"displays and windows",
         false,
         {{"Displays", std::nullopt},
          {"Built-in", 0},
          {"Windows", std::nullopt},
          {"Untitled window", 1},
          {"Inbox — Thunderbird", 2}}},
        {"windows only", true, {{"Windows", std::nullopt}, {"Untitled window", 0}, {"Inbox — Thunderbird", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourcePickerLines(recordingSourceChoices(content, c.windowsOnly, 999)), c.lines);
    }
    EXPECT_EQ(sourcePickerLines({}), (std::vector<SourcePickerLine>{{"No windows to record", std::nullopt}}));
}

TEST(CaptureViewTexts, listThePartialRecordingsProblemsInTimeOrder) {
    const std::vector<CaptureIssue> issues{
        {CaptureIssue::Kind::audioStalled, 125, "no buffers for 2 s"},
        {CaptureIssue::Kind::videoStalled, 61.5, std::nullopt},
        {CaptureIssue::Kind::sourceLost, 3725, ""},
        {CaptureIssue::Kind::captureStopped, 10, std::nullopt},
        {CaptureIssue::Kind::recovered, 0, std::nullopt},
    };
    const std::vector<PartialRecordingLine> expected{
        {"Recovered after a crash", std::nullopt},
        {"The capture stopped at 0:10", std::nullopt},
        {"The picture stopped at 1:01", std::nullopt},
        {"The sound stopped at 2:05", "no buffers for 2 s"},
        {"The recorded source went away at 1:02:05", std::nullopt},
    };
    EXPECT_EQ(partialRecordingLines(issues), expected);
    EXPECT_EQ(sourceEndedText("Firefox"), "Ended when Firefox closed");
    EXPECT_EQ(problemBannerText(RecordingPermissionProblem::microphone).title, "Tovrin can’t use the microphone");
    EXPECT_EQ(problemBannerText(RecordingPermissionProblem::screenRecording).fix, "Fix…");
}

// A recording whose record a full disk kept from being saved at its end was not lost to a
// crash, and the line says so; any other recovered recording keeps the crash's words.
TEST(CaptureViewTexts, aRecoveryAfterAFullDiskSaysSoInsteadOfACrash) {
    const std::vector<CaptureIssue> diskFull{{CaptureIssue::Kind::recovered, 25, std::string(CaptureIssue::diskFullAtStop)}};
    const std::vector<CaptureIssue> crash{{CaptureIssue::Kind::recovered, 25, std::nullopt}};
    struct Case {
        std::string language;
        std::vector<CaptureIssue> issues;
        std::string line;
    };
    const std::vector<Case> cases{
        {"en", diskFull, "Recovered: the disk was full when the recording ended, so its record could not be saved"},
        {"es", diskFull,
         "Recuperada: el disco estaba lleno cuando terminó la grabación, así que no se pudo guardar su registro"},
        {"en", crash, "Recovered after a crash"},
        {"es", crash, "Recuperada tras un cierre inesperado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + " " + c.line);
        useInterfaceLanguage(c.language);
        EXPECT_EQ(partialRecordingLines(c.issues), (std::vector<PartialRecordingLine>{{c.line, std::nullopt}}));
    }
    useInterfaceLanguage("en");
}

} // namespace
} // namespace tovrin
