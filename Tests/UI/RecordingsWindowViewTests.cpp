#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Noon of a Saturday, 14 June 2025, in UTC; the tests run their dates in UTC.
const Date today = Date(std::chrono::seconds(1'749'902'400));

class RecordingsViews : public ThemeSheetTest {
protected:
    RecordingsViews() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::filesystem::create_directories(library.root);
    }

    RecordingInfo add(const std::string& id, std::function<void(RecordingInfo&)> edit = {},
                      std::optional<std::string> speakers = {}) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = today - 1h;
        info.duration = 600;
        info.videoFile = id + ".mp4";
        if (edit) edit(info);
        if (speakers) info.transcript = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library.root / id);
        library.save(info);
        if (speakers)
            std::ofstream(library.root / id / "transcript.md")
                << "# Transcript\n<!-- speakers: me=Me; " << *speakers << " -->\n**[00:00]** **Me:** Hello\n";
        return info;
    }

    static SharedEntry entry(const std::string& slug, const std::string& id, const std::string& title,
                             const std::string& member, Date created) {
        SharedEntry shared;
        shared.memberSlug = slug;
        shared.recordingID = id;
        shared.title = title;
        shared.member = member;
        shared.duration = 89;
        shared.createdAt = created;
        shared.folder = "members/" + slug + "/" + id + "/";
        return shared;
    }

    // A library whose "weekly" recording relates to five others through Ana.
    void addAnasRecordings() {
        add(
            "weekly", [](RecordingInfo& r) { r.title = "Weekly sync with Ana"; }, "Ana Ruiz");
        add(
            "plan",
            [](RecordingInfo& r) {
                r.title = "Hiring plan";
                r.source = "Firefox";
                r.sourceBundleID = "org.mozilla.firefox";
                r.createdAt = today - 3h;
                r.duration = 45;
            },
            "Ana Ruiz; Ben Ode; Cy Park");
        add(
            "call",
            [](RecordingInfo& r) {
                r.title = "Budget call";
                r.kind = RecordingInfo::Kind::audio;
                r.createdAt = today - 26h;
                r.duration = 150;
            },
            "Ana");
        add(
            "note",
            [](RecordingInfo& r) {
                r.title = "Ideas for Ana";
                r.kind = RecordingInfo::Kind::voiceNote;
                r.createdAt = today - 50h;
                r.duration = 59.6;
            },
            "Ana Ruiz");
        add(
            "old",
            [](RecordingInfo& r) {
                r.title = "Quarterly review";
                r.createdAt = today - 24 * 9h;
            },
            "Ana Ruiz; Dee; Eli; Fay");
        add(
            "writing",
            [](RecordingInfo& r) {
                r.title = "Still recording";
                r.createdAt = today - 30min;
                r.duration = 0;
            },
            "Ana Ruiz");
        add("alone", [](RecordingInfo& r) {
            r.title = "Screen demo";
            r.createdAt = today - 2h;
        });
        team.entries = {entry("ana-ruiz", "r9", "Roadmap draft", "Ana Ruiz", today - 74h),
                        entry("me", "mine", "My own shared copy", "Me Myself", today - 2h)};
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    ListingTeamSync team;
    FakeAppAccess access;

    // The related recordings of "weekly", once found, on `sheet`.
    RelatedRecordingsSection* showRelated(RecordingsModel& model, ThemeSheet& sheet) {
        model.team = &team;
        model.reload();
        auto* section = new RelatedRecordingsSection(model, team, OpenRecording::mine("weekly"), queue);
        section->now = [] { return today; };
        section->setFixedWidth(480);
        section->refresh();
        queue.runUntil([&] { return !section->rows().empty(); });
        sheet.add("related", section);
        sheet.show();
        return section;
    }
};

TEST_F(RecordingsViews, namesAndTitlesFromOthersAreShownAsWritten) {
    // Markup in a teammate's name or a recording's title is text, never formatting.
    add("weekly", [](RecordingInfo& r) { r.title = "Weekly <b>sync</b>"; }, "<b>Ana</b>");
    add(
        "plan", [](RecordingInfo& r) { r.title = "<b>Hiring</b> plan"; r.createdAt = today - 3h; }, "<b>Ana</b>");
    RecordingsModel model(library, settings, live, queue, queue);
    ThemeSheet sheet(760);
    auto* section = showRelated(model, sheet);
    EXPECT_EQ(section->title(), "More with <b>Ana</b>");
    int marked = 0;
    for (QLabel* label : section->findChildren<QLabel*>()) {
        if (!label->text().contains("<b>")) continue;
        ++marked;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_GE(marked, 1) << "the header names the teammate";
}

TEST_F(RecordingsViews, theRelatedSectionListsFiveRowsByPersonInBothAppearances) {
    addAnasRecordings();
    RecordingsModel model(library, settings, live, queue, queue);
    ThemeSheet sheet(760);
    auto* section = showRelated(model, sheet);
    EXPECT_EQ(section->title(), "More with Ana Ruiz");
    std::vector<std::string> ids;
    std::vector<QString> details;
    std::vector<QString> dates;
    for (auto* row : section->rows()) {
        ids.push_back(row->match().candidate.id.id);
        details.push_back(row->detail());
        dates.push_back(row->dateText());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"plan", "call", "note", "ana-ruiz/r9", "old"}));
    EXPECT_EQ(details,
              (std::vector<QString>{"Ana Ruiz, Ben Ode & 1 others · Firefox · 45 s", "Ana · Audio only · 3 min",
                                    "Ana Ruiz · Voice note · 60 s", "Ana Ruiz · Full screen · 1 min",
                                    "Ana Ruiz, Dee & 2 others · Full screen · 10 min"}));
    // ICU's English puts a narrow no-break space before "AM".
    EXPECT_EQ(dates, (std::vector<QString>{QString::fromUtf8("9:00\u202FAM"), "Fri, Jun 13", "Thu, Jun 12",
                                           "Wed, Jun 11", "Thu, Jun 5"}));
    expectGoldenInBothAppearances(sheet, "related-recordings");
}

TEST_F(RecordingsViews, rowDatesFollowTheDisplayLocale) {
    const Date other = today - 24 * 3h;
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(today - 1h, today, "en"), "11:00\u202FAM");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(other, today, "en"), "Wed, Jun 11");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(today - 1h, today, "es"), "11:00");
    EXPECT_EQ(RelatedRecordingsSearch::rowDateText(other, today, "es"), "mié, 11 jun");
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

class RecordingsWindowTest : public RecordingsViews {
protected:
    RecordingsWindowTest() {
        Settings named = settings.current();
        named.team.memberName = "Kim Lee"; // the account footer shows it, whoever runs the tests
        settings.save(named);
        owner.makeSurface = [this](RecordingsWindow& window) {
            ++made;
            auto surface = std::make_unique<QtRecordingsWindow>(window, queue);
            surface->view().confirm = [this](const std::string& title, const std::string& message) {
                asked.push_back(title + "\n" + message);
                return confirmMove;
            };
            last = surface.get();
            return surface;
        };
        owner.applicationActive = [this] { return active; };
    }

    std::map<std::string, std::string> environment{{"HOME", folder.path().string()}};
    RecordingsWindow owner{{.mainQueue = queue,
                            .clock = queue,
                            .access = access,
                            .team = team,
                            .settings = settings,
                            .library = library,
                            .live = live,
                            .environment = [this](std::string_view name) -> std::optional<std::string> {
                                const auto found = environment.find(std::string(name));
                                if (found == environment.end()) return std::nullopt;
                                return found->second;
                            }}};
    int made = 0;
    QtRecordingsWindow* last = nullptr;
    bool active = true;
    bool confirmMove = true;
    std::vector<std::string> asked;
};

TEST_F(RecordingsWindowTest, twoShowsMakeOneWindowAndOnlyAHiddenOneArmsTheFlap) {
    add("r1");
    owner.show(std::nullopt, std::nullopt, false);
    const auto epoch = owner.model.calendarFlap.epoch();
    owner.show(std::nullopt, std::nullopt, false);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(owner.model.calendarFlap.epoch(), epoch) << "already visible";
    EXPECT_EQ(owner.model.presentationWindow, owner.surface());
    last->view().hide();
    owner.show(std::nullopt, std::nullopt, false);
    EXPECT_EQ(owner.model.calendarFlap.epoch(), epoch + 1);
    EXPECT_EQ(last->view().windowTitle(), "Recordings");
    EXPECT_EQ(last->view().size(), QSize(1120, 760));
    EXPECT_EQ(last->view().minimumSize(), QSize(820, 520));
    EXPECT_EQ(team.refreshes, 4) << "each show, and the window's content once as it appears on the home";
}

TEST_F(RecordingsWindowTest, hidingTheWindowEndsTheDayFlapsRunningEntrance) {
    owner.show(std::nullopt, std::nullopt, false);
    owner.model.calendarFlap.play(false, true);
    ASSERT_TRUE(owner.model.calendarFlap.started());
    last->view().hide();
    EXPECT_FALSE(owner.model.calendarFlap.started());
}

TEST_F(RecordingsWindowTest, closingTheWindowReleasesTheSearchTextsAndASearchAfterwardsStillFinds) {
    addAnasRecordings();
    owner.show(std::nullopt, std::nullopt, false);
    auto& view = last->view();
    const auto search = [&](const std::string& query) {
        owner.model.search = query;
        owner.model.searching = !query.empty();
        owner.model.changed.emit();
        queue.runPending();
        QApplication::processEvents();
        return view.rowTitles();
    };
    // "Ben Ode" is written only in one transcript.
    EXPECT_EQ(search("ben ode"), std::vector<QString>{"Hiring plan"});
    EXPECT_GT(owner.model.searchTexts().size(), 0u);

    view.close();
    EXPECT_EQ(owner.model.searchTexts().size(), 0u);

    owner.show(std::nullopt, std::nullopt, false);
    EXPECT_EQ(made, 1) << "the same window comes back";
    EXPECT_EQ(search("cy park"), std::vector<QString>{"Hiring plan"});
    EXPECT_EQ(search("ben ode"), std::vector<QString>{"Hiring plan"});
}

TEST_F(RecordingsWindowTest, theFrameIsKeptForTheNextWindowButNotForAPreview) {
    UserDefaults defaults(folder / "defaults.json");
    owner.model.defaults = &defaults;
    owner.show(std::nullopt, std::nullopt, false);
    last->view().setGeometry(40, 50, 900, 600);
    const auto kept = defaults.value(RecordingsWindow::frameName);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["width"], 900);

    RecordingsWindow again(
        {.mainQueue = queue, .clock = queue, .access = access, .team = team, .settings = settings, .library = library, .live = live});
    again.model.defaults = &defaults;
    QtRecordingsWindow reopened(again, queue);
    EXPECT_EQ(reopened.view().geometry(), QRect(40, 50, 900, 600));

    again.preview = true;
    QtRecordingsWindow preview(again, queue);
    EXPECT_EQ(preview.view().size(), QSize(1120, 760));
}

TEST_F(RecordingsWindowTest, signedOutTheGateShowsSignInInstead) {
    access.allows = false;
    owner.show("r1", std::nullopt, false);
    owner.showAndSnapshot();
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(owner.hasWindow());
    EXPECT_EQ(access.signInShown, 2);
    owner.preview = true;
    owner.show(std::nullopt, std::nullopt, false);
    EXPECT_TRUE(owner.isVisible()) << "a preview skips the gate";
}

TEST_F(RecordingsWindowTest, aTeamRecordingOpensOnlyOnceTheRefreshedListHoldsIt) {
    add("r1");
    team.holdRefresh = true;
    owner.show("r1", 30, false);
    EXPECT_EQ(owner.model.opened, OpenRecording::mine("r1")) << "an own one opens before the refresh ends";
    EXPECT_EQ(owner.model.pendingSeek, 30);

    owner.show("ana/x", std::nullopt, true);
    EXPECT_EQ(owner.model.opened, OpenRecording::mine("r1"));
    team.entries = {entry("ana", "x", "Roadmap", "Ana", today)};
    team.finishRefresh();
    EXPECT_EQ(owner.model.opened, OpenRecording::ofTeam("ana/x"));

    owner.show("ana/unlisted", std::nullopt, true);
    team.finishRefresh();
    EXPECT_EQ(owner.model.opened, OpenRecording::ofTeam("ana/x")) << "not in the team's list";
}

TEST_F(RecordingsWindowTest, aLinkOpensOnlyListedOwnRecordings) {
    add("r1");
    add("writing", [](RecordingInfo& r) { r.writing = true; });
    for (const std::string id : {"../x", "missing", "writing"}) {
        owner.show(id, std::nullopt, false, RecordingsWindow::Origin::link);
        EXPECT_EQ(owner.model.opened, std::nullopt) << id;
    }
    owner.show("r1", std::nullopt, false, RecordingsWindow::Origin::link);
    EXPECT_EQ(owner.model.opened, OpenRecording::mine("r1"));
}

TEST_F(RecordingsWindowTest, isShowingRecordingNeedsTheAppInFrontTheWindowUpAndTheOwnRecording) {
    add("r1");
    EXPECT_FALSE(owner.isShowingRecording("r1")) << "no window yet";
    owner.show("r1", std::nullopt, false);
    EXPECT_TRUE(owner.isShowingRecording("r1"));
    EXPECT_FALSE(owner.isShowingRecording("r2"));
    active = false;
    EXPECT_FALSE(owner.isShowingRecording("r1"));
    active = true;
    last->view().hide();
    EXPECT_FALSE(owner.isShowingRecording("r1"));
    last->view().show();
    owner.model.open("r1", true, std::nullopt);
    EXPECT_FALSE(owner.isShowingRecording("r1")) << "a team recording of the same id";
}

TEST_F(RecordingsWindowTest, theSnapshotIsAPNGOfTheWindowWrittenASecondLater) {
    addAnasRecordings();
    owner.showAndSnapshot();
    const auto file = folder / ".cache/tovrin/recordings-window.png";
    queue.advanceBy(999ms);
    EXPECT_FALSE(std::filesystem::exists(file));
    queue.advanceBy(1ms);
    ASSERT_TRUE(std::filesystem::exists(file));
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(file.string()), "PNG"));
    EXPECT_EQ(picture.size(), QSize(1120, 760));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The dictation model's state in a band across the top while it is not ready: why it failed,
// with Try Again, in both languages; gone once the model is ready.
TEST_F(RecordingsWindowTest, aBandSaysWhyTheDictationModelIsNotReadyUntilItIs) {
    addAnasRecordings();
    ModelLoadStatus status;
    int retries = 0;
    status.retry = [&retries] { ++retries; };
    status.setCurrent(ModelLoadStatus::State{
        "whisper-base.en", ModelLoadStatus::Phase::failed("the model hub cannot be reached: Couldn't connect to server"),
        "Whisper Base (English)"});
    const auto window = [&] {
        RecordingsScreens screens;
        screens.modelStatus = &status;
        auto made = std::make_unique<QtRecordingsWindow>(owner, queue, std::move(screens), nullptr);
        made->present();
        QApplication::processEvents();
        return made;
    };
    for (const std::string language : {"en", "es"}) {
        useInterfaceLanguage(language);
        // The reason, as the model hub client words it in the interface language.
        status.setCurrent(ModelLoadStatus::State{
            "whisper-base.en",
            ModelLoadStatus::Phase::failed(
                localizedFormat("the model hub cannot be reached: %@", {"Couldn't connect to server"})),
            "Whisper Base (English)"});
        auto shown = window();
        expectGoldenInBothAppearances(shown->view(),
                                      "recordings-window-model-failed" + std::string(language == "es" ? "-es" : ""));
    }
    useInterfaceLanguage("en");
    auto shown = window();
    QWidget* band = shown->view().findChild<QWidget*>("modelStatusBanner");
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->isVisibleTo(&shown->view()));
    QAbstractButton* again = nullptr;
    for (auto* button : band->findChildren<QAbstractButton*>())
        if (button->text() == "Try Again") again = button;
    ASSERT_TRUE(again);
    again->click();
    EXPECT_EQ(retries, 1);
    status.setCurrent(std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(band->isVisibleTo(&shown->view())) << "nothing once the model is ready";
}

TEST_F(RecordingsWindowTest, theWindowListsTheRecordingsAndMovesTheOpenOneToTheTrashWhenConfirmed) {
    addAnasRecordings();
    std::vector<std::filesystem::path> recycled;
    owner.model.recycle = [&](std::vector<std::filesystem::path> folders,
                              std::function<void(std::optional<std::string>)> completion) {
        recycled.insert(recycled.end(), folders.begin(), folders.end());
        for (const auto& f : folders)
            std::filesystem::remove_all(f);
        completion(std::nullopt);
    };
    owner.show(std::nullopt, std::nullopt, false);
    auto& view = last->view();
    const auto listed = view.rowTitles();
    for (const char* title : {"Still recording", "Weekly sync with Ana", "Screen demo", "Hiring plan", "Budget call",
                              "Ideas for Ana", "Quarterly review"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), QString(title)), listed.end()) << title;
    owner.show("weekly", std::nullopt, false);
    EXPECT_TRUE(view.rowTitles().empty()) << "an opened recording takes the place of the list";
    queue.runUntil([&] { return view.related() && !view.related()->rows().empty(); });
    view.related()->now = [] { return today; };
    expectMatchesGolden(renderedImage(view), "recordings-window-light");

    confirmMove = false;
    view.clickTrash();
    queue.runPending();
    QApplication::processEvents();
    EXPECT_EQ(asked,
              std::vector<std::string>{"Move “Weekly sync with Ana” to the Trash?\nThe recording, transcript and "
                                       "notes on this computer will move to the Trash. You can restore them in "
                                       "the File Manager."});
    EXPECT_TRUE(recycled.empty());
    EXPECT_FALSE(owner.model.trashRequest);

    confirmMove = true;
    view.clickTrash();
    QApplication::processEvents();
    queue.runPending();
    EXPECT_EQ(recycled, std::vector<std::filesystem::path>{library.root / "weekly"});
    owner.model.show(RecordingsPlace::home);
    EXPECT_EQ(view.rowTitles().size(), listed.size() - 1);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// The suggested questions are brought up to date each time the Ask page comes up.
TEST_F(RecordingsWindowTest, showingTheAskPageRefreshesTheSuggestions) {
    queue.setNow(today);
    add("r1", [](RecordingInfo& info) { info.title = "Budget sync"; }, "ana=Ana");
    int written = 0;
    owner.model.suggestionWriter = [&](const std::string&, auto) { ++written; };
    owner.show(std::nullopt, std::nullopt, false);
    queue.runPending();
    EXPECT_EQ(written, 0) << "the home page asks for nothing";

    owner.model.place = RecordingsPlace::ask;
    owner.model.changed.emit();
    QApplication::processEvents();
    queue.runPending();
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(owner.model.suggestions.writing());
}

} // namespace
} // namespace tovrin
