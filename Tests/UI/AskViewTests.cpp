#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextCursor>

#include <ctime>
#include <fstream>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Ask/AskView.hpp"
#include "OrvelUI/Ask/CitedTextView.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/PNGBytes.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/MarkupShownAsWritten.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Noon of a Saturday, 14 June 2025, in UTC.
const Date today = Date(std::chrono::seconds(1'749'902'400));

// A library of three recordings (two transcribed), an engine the test answers and a
// suggestions file the test may fill before the model is made.
class AskViews : public ThemeSheetTest {
protected:
    AskViews() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        queue.setNow(today);
        add("weekly", "Weekly planning", today - 26h, true);
        add("design", "Design review with Ana", today - 3h, true);
        add("draft", "Untitled draft", today - 1h, false);
    }

    void add(const std::string& id, const std::string& title, Date created, bool transcribed) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = created;
        info.duration = 1500;
        info.videoFile = id + ".mp4";
        info.summary = transcribed ? RecordingInfo::Stage::done : RecordingInfo::Stage::pending;
        info.transcript = transcribed ? RecordingInfo::Stage::done : RecordingInfo::Stage::pending;
        std::filesystem::create_directories(library.root / id);
        library.save(info);
        if (!transcribed) return;
        std::ofstream(library.root / id / "transcript.md") << "**[00:05]** **Ana:** We ship on Friday\n";
        std::ofstream(library.root / id / "summary.md")
            << "# Notes\n\n## Action items\n- **Send the deck to Ana** [01:05]\n- Book the room [03:00]\n";
    }

    void writeSuggestions(const std::vector<std::string>& questions) {
        AskSuggestions::save({questions, today - 1h, std::string(64, 'a')}, folder / "ask-suggestions.json");
    }

    RecordingsModel& makeModel() {
        model = std::make_unique<RecordingsModel>(library, settings, live, queue, queue, folder / "ask-suggestions.json");
        model->askEngine = [this](const std::string& question, const std::string&, auto reply) {
            asked.push_back(question);
            replies.push_back(std::move(reply));
        };
        model->reload();
        return *model;
    }

    // Lets the page redraw after the models changed.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    void expectPage(AskView& page, const std::string& name) {
        settle();
        ThemeSheet sheet(1120);
        page.setFixedSize(860, 600);
        sheet.add(QString::fromStdString(name), &page);
        // Shown, so that the scroll area lays its bars out for the page's own size.
        sheet.show();
        settle();
        expectGoldenInBothAppearances(sheet, "ask-page-" + name);
        page.setParent(nullptr);
    }

    // The page's widgets of one class, in creation order; classes without a meta-object of
    // their own are told apart by their C++ type.
    template <typename Widget>
    static std::vector<Widget*> all(QWidget& page) {
        std::vector<Widget*> found;
        for (QWidget* child : page.findChildren<QWidget*>()) {
            if (auto* widget = dynamic_cast<Widget*>(child)) found.push_back(widget);
        }
        return found;
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    std::unique_ptr<RecordingsModel> model;
    std::vector<std::string> asked;
    std::vector<std::function<void(std::optional<SummaryEngine::Answer>)>> replies;
};

TEST_F(AskViews, theEmptyPageWithTheFixedQuestionsAndWithWrittenOnes) {
    {
        RecordingsModel& recordings = makeModel();
        AskView page(recordings);
        expectPage(page, "empty");
        EXPECT_FALSE(all<QuietButton>(page).front()->isVisibleTo(&page)) << "no turns: no Clear";
    }
    writeSuggestions({"What did I promise Ana?", "When is the deck due?", "Who books the room?", "What is still open?"});
    RecordingsModel& recordings = makeModel();
    recordings.suggestionWriter = [](const std::string&, auto) {}; // writing until the test ends
    recordings.suggestions.refresh(today, true);
    queue.runUntil([&] { return recordings.suggestions.writing(); });
    ASSERT_TRUE(recordings.suggestions.writing());
    AskView page(recordings);
    expectPage(page, "suggestions");

}

TEST_F(AskViews, aSuggestionAsksItsQuestionWithTheTeamAndClearEmptiesThePage) {
    RecordingsModel& recordings = makeModel();
    AskView page(recordings);
    settle();
    const auto rows = all<SuggestionRow>(page);
    ASSERT_EQ(rows.size(), 3u);
    rows[0]->click();
    ASSERT_EQ(asked, std::vector<std::string>{"What tasks came up this week?"});
    ASSERT_EQ(recordings.ask.turns().size(), 1u);
    EXPECT_TRUE(recordings.ask.turns()[0].includesTeam);
    settle();
    QuietButton* clear = all<QuietButton>(page).front();
    EXPECT_TRUE(clear->isVisibleTo(&page));
    EXPECT_TRUE(all<SuggestionRow>(page).empty());
    clear->click();
    settle();
    EXPECT_TRUE(recordings.ask.turns().empty());
    EXPECT_EQ(all<SuggestionRow>(page).size(), 3u);
}

TEST_F(AskViews, answeringFailedRichAndListAnswers) {
    RecordingsModel& recordings = makeModel();
    AskView page(recordings);
    recordings.ask.ask("What did we decide about the launch?");
    expectPage(page, "answering");

    replies.back()(std::nullopt);
    recordings.ask.ask("And who sends the deck?", "design", true);
    expectPage(page, "failed");

    replies.back()(SummaryEngine::Answer{"We ship on **Friday** [R1 0:05], as agreed in the planning [R2 0:05] and again "
                                         "later [R1 1:05]. A team copy [R9 0:01] adds nothing.",
                                         SummaryEngine::claude, "sonnet"});
    settle();
    recordings.ask.clear();
    recordings.ask.ask("When do we ship?");
    replies.back()(SummaryEngine::Answer{"We ship on **Friday** [R1 0:05], as agreed in the planning [R2 0:05] and again "
                                         "later [R1 1:05].",
                                         SummaryEngine::claude, "sonnet"});
    expectPage(page, "rich");

    recordings.ask.clear();
    recordings.ask.ask("What are my tasks?");
    replies.back()(SummaryEngine::Answer{"Two tasks came up:\n- Send the deck to Ana [R1 1:06]\n- Call the venue [R1 9:00]\n"
                                         "- Review the roadmap [R2 0:30]",
                                         SummaryEngine::codex, std::nullopt});
    expectPage(page, "list");
}

TEST_F(AskViews, citationsOpenTheCitedMomentAndSourceRowsTheRecording) {
    RecordingsModel& recordings = makeModel();
    AskView page(recordings);
    recordings.ask.ask("When do we ship?");
    replies.back()(SummaryEngine::Answer{"On Friday [R2 1:05] and [R1 0:05].", SummaryEngine::claude, std::nullopt});
    settle();
    const AskModel::Turn turn = recordings.ask.turns().back();
    ASSERT_EQ(turn.sources.size(), 2u);

    struct Case {
        const char* link;
        std::optional<OpenRecording> opened;
        std::optional<double> seek;
    };
    const Case cases[] = {
        {"tovrin-cite://2/65", turn.sources[1], 65.0},
        {"tovrin-cite://1/abc", turn.sources[0], 0.0},
        {"tovrin-cite://0/65", std::nullopt, std::nullopt},
        {"tovrin-cite://3/65", std::nullopt, std::nullopt},
        {"https://example.com/", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        recordings.opened.reset();
        recordings.pendingSeek.reset();
        AskView::cite(recordings, turn, c.link);
        EXPECT_EQ(recordings.opened, c.opened);
        EXPECT_EQ(recordings.pendingSeek, c.seek);
    }

    // The answer's chips carry those links.
    const auto texts = all<CitedTextView>(page);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->links(), (std::vector<std::string>{"tovrin-cite://2/65", "tovrin-cite://1/5"}));
}

// The sources of a rich answer are rows like the lists' own: the application's icon, the title
// and the lists' second line; a list answer's headers show the icons too.
TEST_F(AskViews, sourceRowsShowTheListsSecondLineAndTheApplicationsIcon) {
    RecordingInfo design = *library.load("design");
    design.source = "Zoom";
    design.sourceBundleID = "us.zoom.xos";
    library.save(design);
    FakeWorkspace workspace;
    workspace.icons["us.zoom.xos"] = solidPNG(32, 32, QColor(0x2D, 0x8C, 0xFF));

    RecordingsModel& recordings = makeModel();
    AskView page(recordings, &workspace);
    recordings.ask.ask("When do we ship?");
    replies.back()(SummaryEngine::Answer{"On Friday [R1 0:05] and [R2 0:05].", SummaryEngine::claude, std::nullopt});
    settle();
    std::vector<std::pair<QString, QString>> rows;
    for (QAbstractButton* button : all<QAbstractButton>(page))
        if (!button->accessibleDescription().isEmpty()) rows.emplace_back(button->accessibleName(), button->accessibleDescription());
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{"Design review with Ana", "Me · Zoom · 25:00"},
                                                               {"Weekly planning", "Me · Full screen · 25:00"}}));
    expectPage(page, "sources");
    EXPECT_NE(std::find(workspace.iconAsks.begin(), workspace.iconAsks.end(), "us.zoom.xos"), workspace.iconAsks.end());
}

TEST_F(AskViews, listRowsTickTheirTaskAndHeadersOpenTheirRecording) {
    RecordingsModel& recordings = makeModel();
    AskView page(recordings);
    recordings.ask.ask("What are my tasks?");
    replies.back()(SummaryEngine::Answer{"- Send the deck to Ana [R1 1:06]\n- Call the venue [R1 9:00]", SummaryEngine::claude,
                                         std::nullopt});
    settle();
    const auto rows = all<ChangeRowView>(page);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0]->check()) << "the linked task has its check box";
    EXPECT_FALSE(rows[1]->check()) << "a plain item has none";

    rows[0]->check()->click();
    EXPECT_EQ(library.load("design")->doneChanges, std::vector<std::string>{"Send the deck to Ana"});
    settle();
    all<ChangeRowView>(page)[0]->check()->click();
    EXPECT_TRUE(library.load("design")->doneChanges.empty());
    settle();

    const auto headers = all<ChangeSourceHeaderView>(page);
    ASSERT_EQ(headers.size(), 1u) << "both items cite the same recording";
    headers[0]->click();
    EXPECT_EQ(recordings.opened, std::optional(OpenRecording::mine("design")));
    EXPECT_EQ(recordings.pendingSeek, std::nullopt);
}

class NoImageProbe final : public ImageProbe {
public:
    std::optional<Facts> probe(std::string_view) override { return std::nullopt; }
};

TEST_F(AskViews, aMeetingsSourceHeaderShowsItsBadgesPictureFromTheImageStore) {
    RecordingInfo design = *library.load("design");
    const MeetingIdentity identity = MeetingIdentity::fromCalendar(
        {MeetingIdentity::Person::fromCalendar("Ana Ruiz", "ana@example.org", false, true),
         MeetingIdentity::Person::fromCalendar("Me", "me@example.net", true, false)},
        {"me@example.net"});
    ASSERT_TRUE(identity.badge());
    design.meetingIdentity = identity.toJson();
    library.save(design);
    const QColor green(0x2F, 0x6B, 0x57);
    const std::string png = solidPNG(40, 40, green);
    NoImageProbe probe;
    MeetingImageStore store(folder / "badges", queue, queue, probe, [](const std::string&) { return std::optional<std::string>(); });
    store.setPreview(std::map<MeetingIdentity::ImageKey, std::string>{{identity.badge()->image, png}});

    for (const bool withStore : {true, false}) {
        SCOPED_TRACE(withStore ? "with the image store" : "without one");
        RecordingsModel& recordings = makeModel();
        AskView page(recordings, nullptr, withStore ? &store : nullptr);
        recordings.ask.ask("What are my tasks?");
        replies.back()(SummaryEngine::Answer{"- Send the deck to Ana [R1 1:06]", SummaryEngine::claude, std::nullopt});
        settle();
        queue.runUntil([&] { return queue.pendingTaskCount() == 0 && SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        settle();
        const auto headers = all<ChangeSourceHeaderView>(page);
        ASSERT_EQ(headers.size(), 1u);
        const auto badges = all<MeetingBadgeView>(*headers[0]);
        ASSERT_EQ(badges.size(), 1u) << "the meeting's header shows its badge, not an application icon";
        const QImage drawn = renderedImage(*badges[0]);
        const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        if (withStore) EXPECT_EQ(centre, green) << "the picture covers the letter";
        else EXPECT_NE(centre, green) << "the letter stays";
        if (withStore) expectPage(page, "meeting-source");
    }
}

TEST_F(AskViews, titlesAndAnswersHoldingMarkupAreShownAsWritten) {
    add("marked", "Review with <b>Ana</b>", today - 2h, true);
    RecordingsModel& recordings = makeModel();
    AskView page(recordings);
    page.resize(860, 600);
    page.show();
    recordings.ask.ask("Who is <b>Ana</b>?");
    replies.back()(SummaryEngine::Answer{"- Send <b>the deck</b> [R1 1:06]\n- <b>Call</b> the venue", SummaryEngine::claude,
                                         std::nullopt});
    settle();
    // The question, the answer's two items and the cited recording's title.
    expectMarkupShownAsWritten(page, QStringLiteral("<b>"), 3);
}

TEST_F(AskViews, aClickedChipHandsOnItsLinkAsWritten) {
    std::vector<std::string> cited;
    CitedTextView text(AskAnswer::citedText("On Friday [R2 1:05] or later [R12 0:07]."),
                       [&](const std::string& link) { cited.push_back(link); }, nullptr);
    text.resize(560, text.heightForWidth(560));
    text.show();
    settle();
    const auto click = [&](int position) {
        QTextCursor cursor(text.document());
        cursor.setPosition(position);
        const QPoint point = text.cursorRect(cursor).center() + QPoint(2, 0);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, text.viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(text.viewport(), &event);
        }
    };
    const QString plain = text.document()->toPlainText();
    click(static_cast<int>(plain.indexOf("1:05")));
    click(static_cast<int>(plain.indexOf("0:07")));
    click(static_cast<int>(plain.indexOf("Friday")));
    // Numeric hosts stay numbers: never rewritten as addresses on the way.
    EXPECT_EQ(cited, (std::vector<std::string>{"tovrin-cite://2/65", "tovrin-cite://12/7"}));
}

} // namespace
} // namespace tovrin
