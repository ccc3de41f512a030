#include "OrvelUI/Recordings/HomeViews.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <fstream>

#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Account/PlanPill.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/ListTopBar.hpp"
#include "OrvelUI/Recordings/RecordingsRoot.hpp"
#include "OrvelUI/Recordings/Sidebar.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/AskBarTestModels.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/MarkupShownAsWritten.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = RecordingInfo::Kind;
using Stage = RecordingInfo::Stage;

// A labelled box standing for a page part another view provides.
class StandIn final : public QWidget {
public:
    StandIn(QString label, int height)
        : m_label(std::move(label)) {
        setObjectName(m_label);
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        strokeInside(painter, QRectF(rect()), 1, themeColor(Theme::border), Outline::capsule);
        painter.setFont(themeFont(12, FontStyle::Weight::regular));
        painter.setPen(themeColor(Theme::tertiaryInk));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
};

class HomeViewFixture : public ThemeSheetTest {
protected:
    HomeViewFixture() {
        std::filesystem::create_directories(library.root);
        team.slug = "me";
        Settings named = settings.current();
        named.team.memberName = "Kim Lee"; // not the name of whoever runs the tests
        settings.save(named);
    }

    void add(const std::string& id, const std::string& title, std::chrono::minutes ago,
             std::function<void(RecordingInfo&)> edit = {}) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = base - ago;
        info.duration = 754;
        info.hasMicrophone = true;
        info.transcript = Stage::done;
        info.summary = Stage::done;
        info.videoFile = id + ".mp4";
        if (edit) edit(info);
        std::filesystem::create_directories(library.root / id);
        library.save(info);
    }
    static SharedEntry entry(const std::string& slug, const std::string& id, const std::string& title,
                             const std::string& member, Date created) {
        SharedEntry shared;
        shared.memberSlug = slug;
        shared.recordingID = id;
        shared.title = title;
        shared.member = member;
        shared.createdAt = created;
        shared.duration = 1830;
        shared.folder = "members/" + slug + "/" + id + "/";
        return shared;
    }
    void fill() {
        add("weekly", "Weekly sync", 30min, [](RecordingInfo& info) {
            info.source = "Zoom";
            info.sourceBundleID = "us.zoom.xos";
            info.shared = true;
        });
        add("demo", "Screen demo", 2h, [](RecordingInfo& info) { info.summary = Stage::running; });
        add("call", "Budget call", 26h, [](RecordingInfo& info) {
            info.kind = Kind::audio;
            info.hasMicrophone = false;
            info.transcript = Stage::failed;
            info.summary = Stage::skipped;
        });
        add("idea", "Idea for the launch", 27h, [](RecordingInfo& info) {
            info.kind = Kind::voiceNote;
            info.duration = 42;
        });
        model.reload();
        team.entries = {entry("ana", "a1", "Roadmap review", "Ana Ruiz", base - 50min),
                        entry("me", "weekly", "Weekly sync", "Me", base - 30min),
                        entry("ben", "b1", "Pricing questions", "Ben Ode", base - 49h)};
    }
    RecordingsScreens standIns() {
        RecordingsScreens screens;
        screens.taskList = [](QWidget*) -> QWidget* { return new StandIn("Tasks", 120); };
        screens.compactAgenda = [](QWidget*) -> QWidget* { return new StandIn("Upcoming meetings", 64); };
        screens.agendaPanel = [](QWidget*) -> QWidget* { return new StandIn("Agenda", 400); };
        screens.noTeam = [](QWidget*) -> QWidget* { return new StandIn("Set up team storage", 140); };
        screens.askBarDock = [this](const AskBarDock& dock, QWidget* container) -> QObject* {
            return new AskBarDockView(dock, model, *ask, queue, container);
        };
        return screens;
    }
    static std::vector<std::string> titles(const HistoryList* list) {
        std::vector<std::string> shown;
        if (list)
            for (auto* row : list->rows()) shown.push_back(row->text().toStdString());
        return shown;
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder.path() / "Recordings"};
    SettingsStore settings{folder.path() / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
    FakeWorkspace workspace;
    std::vector<std::string> questions;
    std::shared_ptr<AskModel> ask = quietAskModel(folder.path() / "AskLibrary", queue, questions);
    Date base = Date(std::chrono::seconds(1'750'000'000)); // Sun, Jun 15 2025, 15:06 UTC
};

using RecordingsHomeViews = HomeViewFixture;

TEST_F(RecordingsHomeViews, theHomeListsOwnAndTeamRowsByDayAtBothWidths) {
    fill();
    const auto screens = standIns();
    for (const int width : {1039, 1040}) {
        SCOPED_TRACE(width);
        HomeView home(model, team, &workspace, screens, nullptr);
        home.setFixedSize(width, 760);
        home.show();
        QApplication::processEvents();
        EXPECT_EQ(home.showsAgendaPanel(), width >= 1040);
        EXPECT_EQ(home.showsCompactAgenda(), width < 1040);
        EXPECT_TRUE(home.showsTasks());
        EXPECT_TRUE(home.showsHeading());
        EXPECT_EQ(titles(home.list()), (std::vector<std::string>{"Weekly sync", "Roadmap review", "Screen demo", "Budget call",
                                                    "Idea for the launch", "Pricing questions"}))
            << "the own entry of the team list is not listed twice";
        expectGoldenInBothAppearances(home, "recordings-home-" + std::to_string(width));
    }
}

TEST_F(RecordingsHomeViews, addToTeamIsAFocusableButtonWithItsTooltipThatAKeyOrAScreenReaderPresses) {
    add("plan", "Plan review", 20min);
    add("weekly", "Weekly sync", 30min, [](RecordingInfo& info) { info.shared = true; });
    add("idea", "Idea for the launch", 40min, [](RecordingInfo& info) { info.kind = Kind::voiceNote; });
    add("demo", "Screen demo", 50min, [](RecordingInfo& info) { info.summary = Stage::running; });
    model.reload();
    std::vector<std::pair<std::string, bool>> shares;
    model.onShare = [&](const std::string& id, bool share) { shares.emplace_back(id, share); };
    const RecordingsScreens screens = standIns(); // the view keeps a reference to it
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1040, 760);
    home.show();
    QApplication::processEvents();
    const auto row = [&](const QString& title) -> HistoryRow* {
        for (HistoryRow* shown : home.list()->rows())
            if (shown->text() == title) return shown;
        return nullptr;
    };
    for (const char* title : {"Weekly sync", "Idea for the launch", "Screen demo"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(row(title));
        EXPECT_FALSE(row(title)->addToTeamButton()) << "shared, a voice note or still being processed";
    }

    HistoryRow* plan = row("Plan review");
    ASSERT_TRUE(plan);
    QAbstractButton* button = plan->addToTeamButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), "Share with the team");
    EXPECT_EQ(button->text(), "Add to Team");
    // Every row holds one: a screen reader hears which recording each shares.
    EXPECT_EQ(button->accessibleName(), "Add to Team: Plan review");
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << "the current row's button is a stop";
    home.list()->clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(plan->addToTeamRect().isEmpty()) << "hidden while neither the pointer nor the keyboard is on it";

    // The keyboard reaches it: focused, it shows, and Space presses it.
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(plan->addToTeamRect().isEmpty()) << "the focused button shows";
    expectGoldenInBothAppearances(home, "recordings-home-add-to-team-focused");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(shares, (std::vector<std::pair<std::string, bool>>{{"plan", true}}));

    // A screen reader presses it too.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press is animated: the click comes a moment later.
    QElapsedTimer waited;
    waited.start();
    while (shares.size() < 2 && waited.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(shares.size(), 2u);
    EXPECT_FALSE(model.opened) << "pressing it shares without opening the recording";
}

// The list is one stop of the keyboard: its arrows move a current row that a screen reader
// hears as the focused item of the list, Return opens it, and the row wears the focus ring.
TEST_F(RecordingsHomeViews, theListsArrowsMoveItsCurrentRowAndReturnOpensIt) {
    fill();
    KeyboardFocus::install();
    const RecordingsScreens screens = standIns(); // the view keeps a reference to it
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1040, 760);
    home.show();
    QApplication::processEvents();
    HistoryList* list = home.list();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus) << "Tab reaches the list";
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
        QApplication::processEvents();
    };
    const auto current = [&]() -> HistoryRow* {
        for (HistoryRow* row : list->rows())
            if (row->isCurrent()) return row;
        return nullptr;
    };
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->text(), "Weekly sync");
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->text(), "Screen demo");
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(current());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_TRUE(row->state().focused) << "the screen reader hears the current row as the focus";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->role(), QAccessible::List);
    expectGoldenInBothAppearances(home, "recordings-home-keyboard-row");
    press(Qt::Key_End);
    EXPECT_EQ(current()->text(), "Pricing questions");
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(model.opened);
    EXPECT_EQ(*model.opened, list->items()[1].id) << "Return opens the current row's recording";
}

TEST_F(RecordingsHomeViews, titlesAndTeammatesNamesHoldingMarkupAreShownAsWritten) {
    add("weekly", "Weekly <b>sync</b>", 30min);
    model.reload();
    team.entries = {entry("ana", "a1", "<b>Roadmap</b> review", "<b>Ana</b>", base - 50min)};
    const RecordingsScreens screens = standIns(); // the view keeps a reference to it
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1040, 760);
    home.show();
    QApplication::processEvents();
    EXPECT_EQ(titles(home.list()), (std::vector<std::string>{"Weekly <b>sync</b>", "<b>Roadmap</b> review"}));
    // Both rows and the teammate's name on the second line.
    expectMarkupShownAsWritten(home, QStringLiteral("<b>"), 2);
    for (HistoryRow* row : home.list()->rows()) {
        if (row->item().mine) continue;
        EXPECT_TRUE(row->secondLineText().contains("<b>Ana</b>")) << row->secondLineText().toStdString();
    }
}

// The task list brings its own room for its rows' hover tint: its words line up with the
// compact agenda's card and the "Recent" heading, not that room further in.
TEST_F(RecordingsHomeViews, theTaskListsWordsLineUpWithTheAgendaAndRecent) {
    fill();
    auto screens = standIns();
    screens.taskList = [this](QWidget* parent) -> QWidget* { return new TaskListView(model, queue, parent); };
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(900, 760);
    home.show();
    QApplication::processEvents();
    ASSERT_TRUE(home.showsTasks());
    ASSERT_TRUE(home.showsCompactAgenda());
    const auto leftOf = [&home](const QString& words) -> std::optional<int> {
        for (auto* label : home.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == words)
                return label->mapTo(&home, label->contentsRect().topLeft()).x(); // where its words start
        return std::nullopt;
    };
    const auto tasks = leftOf("Your tasks");
    const auto recent = leftOf("Recent");
    ASSERT_TRUE(tasks && recent);
    EXPECT_EQ(*tasks, *recent);
    StandIn* agenda = nullptr;
    for (auto* standIn : home.findChildren<StandIn*>())
        if (standIn->isVisible() && standIn->objectName() == "Upcoming meetings") agenda = standIn;
    ASSERT_TRUE(agenda);
    EXPECT_EQ(agenda->mapTo(&home, QPoint(0, 0)).x(), *recent);
}

TEST_F(RecordingsHomeViews, aSearchFiltersTheHomeInPlace) {
    fill();
    const auto screens = standIns();
    HomeView home(model, team, &workspace, screens, nullptr);
    home.resize(900, 700);
    home.show();
    struct Case {
        std::string search;
        std::vector<std::string> rows;
        std::optional<std::string> empty;
    };
    for (const Case& c : {Case{"ROAD", {"Roadmap review"}, std::nullopt},
                          Case{"ben", {"Pricing questions"}, std::nullopt},
                          Case{"   ", {"Weekly sync", "Roadmap review", "Screen demo", "Budget call",
                                       "Idea for the launch", "Pricing questions"}, std::nullopt},
                          Case{"zzz", {}, std::string("No results for \u201Czzz\u201D")}}) {
        SCOPED_TRACE(c.search);
        model.search = c.search;
        home.refresh();
        EXPECT_FALSE(home.showsTasks());
        EXPECT_FALSE(home.showsCompactAgenda());
        EXPECT_FALSE(home.showsHeading());
        EXPECT_EQ(titles(home.list()), c.rows);
        EXPECT_EQ(home.emptyMessage() ? std::optional<std::string>(home.emptyMessage()->line().toStdString())
                                      : std::nullopt,
                  c.empty);
        if (home.emptyMessage()) {
            EXPECT_TRUE(home.emptyMessage()->hint().isEmpty());
        }
    }
    model.search.clear();
    model.recordings.clear();
    team.entries.clear();
    home.refresh();
    ASSERT_TRUE(home.emptyMessage());
    EXPECT_EQ(home.emptyMessage()->line(), "No recordings");
    EXPECT_EQ(home.emptyMessage()->hint(), "Ctrl+Alt+Super+R records from any app");
    EXPECT_TRUE(home.showsTasks()) << "the tasks stay without recordings";
    EXPECT_FALSE(home.showsHeading());
}

// The task list stays through a search, hidden while the search shows: emptied, the home
// shows the same list again instead of reading and parsing every recording's notes anew.
TEST_F(RecordingsHomeViews, theTaskListOutlivesASearchHiddenWhileItShows) {
    for (int index = 0; index < 3; ++index) {
        const std::string id = "r" + std::to_string(index);
        add(id, "Recording " + std::to_string(index), std::chrono::minutes(180 * index));
        std::ofstream(library.root / id / "summary.md") << "## Tasks <!-- tasks -->\n- Task " << index << "\n";
    }
    model.reload();
    auto screens = standIns();
    screens.taskList = [this](QWidget* parent) -> QWidget* { return new TaskListView(model, queue, parent); };
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1120, 760);
    home.show();
    QApplication::processEvents();
    const auto headingShown = [&home] {
        for (auto* label : home.findChildren<QLabel*>())
            if (label->text() == "Your tasks") return label->isVisible();
        return false;
    };
    ASSERT_TRUE(home.showsTasks());
    ASSERT_TRUE(headingShown());
    const auto taskLists = [&home] {
        std::vector<TaskListView*> found;
        for (auto* widget : home.findChildren<QWidget*>())
            if (auto* tasks = dynamic_cast<TaskListView*>(widget)) found.push_back(tasks);
        return found;
    };
    const auto made = taskLists();
    ASSERT_EQ(made.size(), 1u);
    for (const std::string search : {"Recording 1", "Recording", "zzz"}) {
        SCOPED_TRACE(search);
        model.search = search;
        model.changed.emit();
        home.refresh();
        QApplication::processEvents();
        EXPECT_FALSE(home.showsTasks());
        EXPECT_FALSE(headingShown());
    }
    model.search.clear();
    model.changed.emit();
    home.refresh();
    QApplication::processEvents();
    EXPECT_TRUE(home.showsTasks());
    EXPECT_TRUE(headingShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(taskLists(), made) << "the same task list";
    // Laid out whole by the time it is drawn, as a task list made anew is.
    TaskListView* tasks = made.front();
    EXPECT_GE(tasks->height(), tasks->hasHeightForWidth() ? tasks->heightForWidth(tasks->width())
                                                          : tasks->sizeHint().height());
    if (qEnvironmentVariableIsSet("RENDER_TO")) home.grab().save(qEnvironmentVariable("RENDER_TO"));
    ASSERT_TRUE(home.list());
    EXPECT_EQ(home.list()->items().size(), 3u);
}

// Counts the rows of recordings lists made (polished, once each) and painted.
class RowEvents final : public QObject {
public:
    RowEvents() { qApp->installEventFilter(this); }
    std::size_t made = 0;
    std::size_t painted = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<HistoryRow*>(watched)) {
            if (event->type() == QEvent::Polish) ++made;
            if (event->type() == QEvent::Paint) ++painted;
        }
        return false;
    }
};

TEST_F(RecordingsHomeViews, aRedrawOfALargeHomeReadsNoNotesAndMakesAndPaintsOnlyRowsThatShow) {
    // A thousand recordings three hours apart, each with a task in its notes.
    constexpr int count = 1000;
    for (int index = 0; index < count; ++index) {
        const std::string id = "r" + std::to_string(index);
        add(id, "Recording " + std::to_string(index), std::chrono::minutes(180 * index));
        std::ofstream(library.root / id / "summary.md") << "## Tasks <!-- tasks -->\n- Task " << index << "\n";
    }
    model.reload();
    auto screens = standIns();
    screens.taskList = [this](QWidget* parent) -> QWidget* { return new TaskListView(model, queue, parent); };
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1120, 760);
    home.show();
    QApplication::processEvents();
    HistoryList* list = home.list();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items().size(), static_cast<std::size_t>(count));
    ASSERT_TRUE(home.showsTasks());
    auto* area = home.findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // What a screenful holds, and as much again above and below it.
    const auto nearShown = static_cast<std::size_t>(3 * area->viewport()->height() / HistoryRow::rowHeight + 3);

    // A change of the model that reads nothing again (a recording opened and closed, the
    // window's place): the home is drawn again from what it kept.
    model.releaseSearchTexts();
    RowEvents events;
    model.changed.emit();
    home.refresh();
    QApplication::processEvents();
    (void)home.grab();
    EXPECT_EQ(home.list(), list) << "the same list, laid out once";
    EXPECT_EQ(model.searchTexts().size(), 0u) << "no recording's notes were looked at";
    EXPECT_EQ(events.made, 0u);
    EXPECT_GT(events.painted, 0u);
    EXPECT_LE(events.painted, list->rows().size());
    EXPECT_LT(list->rows().size(), nearShown);

    // A recording shared with the team: the list is made again, with rows only where it shows.
    model.isShared = [](const RecordingInfo& info) { return info.id == "r1"; };
    events.made = events.painted = 0;
    home.refresh();
    QApplication::processEvents();
    (void)home.grab();
    ASSERT_TRUE(home.list());
    EXPECT_NE(home.list(), list);
    EXPECT_TRUE(home.list()->items().at(1).shared);
    EXPECT_GT(events.made, 0u);
    EXPECT_LT(events.made, nearShown);
    EXPECT_LT(events.painted, 2 * nearShown);
    EXPECT_EQ(model.searchTexts().size(), 0u) << "the tasks were not gathered again";
}

TEST_F(RecordingsHomeViews, aLongHistoryHasRowWidgetsOnlyInAndNearTheShownPart) {
    // Five hundred recordings three hours apart: about eight a day over two months.
    for (int index = 0; index < 500; ++index)
        add("r" + std::to_string(index), "Recording " + std::to_string(index), std::chrono::minutes(180 * index));
    model.reload();
    const auto screens = standIns();
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(900, 700);
    home.show();
    QApplication::processEvents();
    HistoryList* list = home.list();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items().size(), 500u);
    EXPECT_GT(list->dayHeaders().size(), 60) << "every day keeps its header, made or not";
    auto* area = home.findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 500 * HistoryRow::rowHeight) << "the page is as tall as every row and header";

    // The rows made are one unbroken run of the list that covers what shows.
    auto expectRowsCoverTheViewport = [&] {
        const auto& rows = list->rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.size(), 60u) << "only the rows near the visible part have widgets";
        const auto first = std::find_if(list->items().begin(), list->items().end(),
                                        [&](const HistoryItem& item) { return item.id == rows.front()->item().id; });
        ASSERT_NE(first, list->items().end());
        const auto offset = static_cast<std::size_t>(first - list->items().begin());
        QWidget* viewport = area->viewport();
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(rows[index]->item().id, list->items()[offset + index].id);
            EXPECT_EQ(rows[index]->accessibleName(), qtText(list->items()[offset + index].title));
        }
        const int topShown = rows.front()->mapTo(viewport, QPoint(0, 0)).y();
        const int bottomShown = rows.back()->mapTo(viewport, QPoint(0, HistoryRow::rowHeight)).y();
        EXPECT_TRUE(topShown <= 0 || offset == 0) << topShown;
        EXPECT_TRUE(bottomShown >= viewport->height() || offset + rows.size() == 500) << bottomShown;
    };
    expectRowsCoverTheViewport();
    EXPECT_EQ(list->rows().front()->item().id.id, "r0");

    for (const int value : {bar->maximum() / 2, bar->maximum(), bar->maximum() / 3, 0}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        QApplication::processEvents();
        expectRowsCoverTheViewport();
    }
    EXPECT_EQ(list->rows().front()->item().id.id, "r0");
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_EQ(list->rows().back()->item().id.id, "r499");
    expectGoldenInBothAppearances(home, "recordings-home-scrolled-to-the-end");

    // A row asked for by its place scrolls into view, and a click on it opens its recording.
    HistoryRow* row = list->showRow(250);
    ASSERT_TRUE(row);
    QApplication::processEvents();
    EXPECT_EQ(row->item().id.id, "r250");
    EXPECT_TRUE(area->viewport()->rect().contains(row->mapTo(area->viewport(), row->rect().center())));
    row->click();
    ASSERT_TRUE(model.opened);
    EXPECT_EQ(model.opened->id, "r250");
    EXPECT_EQ(list->showRow(500), nullptr);
}

TEST_F(RecordingsHomeViews, theHandoffsStatusFloatsOverTheAskBarUntilItClears) {
    fill();
    const auto screens = standIns();
    auto expectPlacedOnTop = [](HomeView& home) {
        HandoffToast* toast = home.handoffToast();
        ASSERT_TRUE(toast->isVisible());
        QWidget* main = toast->parentWidget();
        EXPECT_EQ(toast->geometry().bottom() + 1, main->height() - 84);
        EXPECT_LE(std::abs(toast->geometry().center().x() - main->width() / 2), 1);
        QWidget* front = nullptr;
        for (QObject* child : main->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible()) front = widget;
        EXPECT_EQ(front, toast) << "in front of the list and the Ask bar, not " << (front ? typeid(*front).name() : "");
    };

    // A status reported while the home shows (a task sent from its list).
    {
        HomeView home(model, team, &workspace, screens, nullptr);
        home.setFixedSize(900, 700);
        home.show();
        QApplication::processEvents();
        EXPECT_FALSE(home.handoffToast()->isVisible());
        model.handoff.show("Sent \u201CSend the budget to Ana\u201D to Linear", "https://linear.app/acme/issue/ACM-12");
        QApplication::processEvents();
        expectPlacedOnTop(home);
        // It fades in over 0.2 s, easing out: most of the way by half the time.
        auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(home.handoffToast()->graphicsEffect());
        ASSERT_TRUE(fade);
        EXPECT_LT(fade->opacity(), 0.1);
        queue.advanceBy(100ms);
        EXPECT_GT(fade->opacity(), 0.6);
        EXPECT_LT(fade->opacity(), 1.0);
        queue.advanceBy(100ms);
        EXPECT_EQ(fade->opacity(), 1.0);
        EXPECT_FALSE(fade->isEnabled()) << "drawn straight once whole";
        model.changed.emit();
        QApplication::processEvents();
        expectPlacedOnTop(home);
        expectGoldenInBothAppearances(home, "recordings-home-handoff-toast");

        HandoffToast* toast = home.handoffToast();
        const QPoint open(toast->width() - 30 - 10, toast->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, open, toast->mapToGlobal(open), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, open, toast->mapToGlobal(open), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(toast, &press);
        QApplication::sendEvent(toast, &release);
        EXPECT_EQ(workspace.opened, (std::vector<std::string>{"https://linear.app/acme/issue/ACM-12"}));

        queue.advanceBy(HandoffController::longStatus);
        QApplication::processEvents();
        EXPECT_FALSE(toast->isVisible()) << "the status clears itself";
    }

    // A status still showing when the home comes back (sent from a recording's page).
    model.handoff.show("Prompt copied");
    HomeView home(model, team, &workspace, screens, nullptr);
    home.setFixedSize(1100, 700);
    home.show();
    QApplication::processEvents();
    expectPlacedOnTop(home);
}

TEST_F(RecordingsHomeViews, theSpacesInEachOfTheirStates) {
    fill();
    const auto screens = standIns();
    struct Case {
        const char* golden;
        RecordingSpace space;
        std::function<void()> state;
        std::vector<std::string> texts;
    };
    for (const Case& c : {
             Case{"team", RecordingSpace::team, [] {}, {"Team", "Me, Ana Ruiz and Ben Ode"}},
             Case{"empty", RecordingSpace::sharedWithMe, [this] { team.entries = {team.entries[1]}; },
                  {"Shared with me", "No one has shared anything yet"}},
             Case{"error", RecordingSpace::team,
                  [this] {
                      team.entries.clear();
                      team.error = "The bucket answered 403 Forbidden.";
                  },
                  {"Team", "Couldn\u2019t load the team\u2019s recordings", "The bucket answered 403 Forbidden."}},
             Case{"noteam", RecordingSpace::team, [this] { team.storage = false; }, {"Team"}},
         }) {
        SCOPED_TRACE(c.golden);
        c.state();
        SpaceView space(model, team, c.space, &workspace, screens, nullptr);
        space.setFixedSize(820, 560);
        space.show();
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (const QString& text : space.texts())
            if (!text.isEmpty()) texts.push_back(text.toStdString());
        EXPECT_EQ(texts, c.texts);
        expectGoldenInBothAppearances(space, std::string("recordings-space-") + c.golden);
    }
    team.storage = true;
    team.error = "offline";
    team.entries.clear();
    SpaceView failed(model, team, RecordingSpace::team, &workspace, screens, nullptr);
    ASSERT_TRUE(failed.tryAgainButton());
    const int before = team.refreshes;
    static_cast<QAbstractButton*>(failed.tryAgainButton())->click();
    EXPECT_EQ(team.refreshes, before + 1);
}

TEST_F(RecordingsHomeViews, theSidebarAndTheUpdateRows) {
    fill();
    model.dictations = std::vector<DictationHistory::Entry>(2);
    model.place = RecordingsPlace::team;
    UpdateStatus status;
    UpdateStatus::setShared(&status);
    Sidebar sidebar(model, team, {}, nullptr);
    sidebar.setFixedHeight(640);
    sidebar.show();
    status.apply(UpdateEvent::found("2.4.0", "2.3.1"));
    QApplication::processEvents();
    EXPECT_TRUE(sidebar.updateFooter()->isVisible());
    EXPECT_EQ(sidebar.teamFooter()->name(), "Kim Lee");
    EXPECT_EQ(sidebar.teamFooter()->subtitle(), "Just you");
    expectGoldenInBothAppearances(sidebar, "recordings-sidebar");

    ThemeSheet sheet(520);
    struct Row {
        const char* caption;
        std::vector<UpdateEvent> events;
        bool busy;
        bool enabled;
    };
    for (const Row& row : {
             Row{"available", {UpdateEvent::found("2.4.0", "2.3.1")}, false, true},
             Row{"ready", {UpdateEvent::downloaded("2.4.0", "2.3.1")}, false, true},
             Row{"ready, recording", {UpdateEvent::downloaded("2.4.0", "2.3.1")}, true, false},
             Row{"installing",
                 {UpdateEvent::downloaded("2.4.0", "2.3.1"), UpdateEvent::of(UpdateEvent::Kind::installing)}, false,
                 false},
         }) {
        auto* rowStatus = new UpdateStatus;
        for (const auto& event : row.events) rowStatus->apply(event);
        rowStatus->setBusy(row.busy);
        int installs = 0;
        auto* footer = new UpdateFooter(*rowStatus, [&installs] { ++installs; }, nullptr);
        footer->setFixedWidth(200);
        EXPECT_EQ(footer->isEnabled(), row.enabled) << row.caption;
        footer->click();
        EXPECT_EQ(installs, row.enabled ? 1 : 0) << row.caption;
        sheet.add(row.caption, footer);
        QObject::connect(footer, &QObject::destroyed, [rowStatus] { delete rowStatus; });
    }
    auto* pill = new PlanPill({}, nullptr);
    pill->setFixedWidth(200);
    sheet.add("plan pill", pill);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "recordings-update-rows");

    EXPECT_FALSE(sidebar.teamFooter()->planPill()->isVisibleTo(&sidebar));
    int plans = 0;
    model.onOpenPlans = [&plans] { ++plans; };
    Settings free = settings.current();
    free.team.plans = true;
    settings.save(free);
    EXPECT_TRUE(sidebar.teamFooter()->planPill()->isVisibleTo(&sidebar)) << "without restarting the window";
    static_cast<PlanPill*>(sidebar.teamFooter()->planPill())->upgradeButton()->click();
    EXPECT_EQ(plans, 1);
    free.team.plans = false;
    settings.save(free);
    EXPECT_FALSE(sidebar.teamFooter()->planPill()->isVisibleTo(&sidebar));

    status.apply(UpdateEvent::of(UpdateEvent::Kind::notFound));
    QApplication::processEvents();
    EXPECT_FALSE(sidebar.updateFooter()->isVisible()) << "no update, no row";
    UpdateStatus::setShared(nullptr);
}

TEST_F(RecordingsHomeViews, aScreenReaderTogglesASidebarPlaceOpen) {
    fill();
    model.place = RecordingsPlace::home;
    Sidebar sidebar(model, team, {}, nullptr);
    SidebarItem* ask = nullptr;
    for (auto* item : sidebar.items())
        if (item->entry().place == RecordingsPlace::ask) ask = item;
    ASSERT_TRUE(ask);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ask);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(model.place, RecordingsPlace::ask);
    sidebar.refresh(); // as the window does on the model's change
    for (auto* item : sidebar.items())
        EXPECT_EQ(item->isChecked(), item->entry().place == RecordingsPlace::ask) << item->text().toStdString();
}

TEST_F(RecordingsHomeViews, theSearchFieldEditsTheModelsSearch) {
    fill();
    model.search = "left from before";
    model.searching = true;
    ListTopBar bar(model, {}, nullptr);
    bar.resize(800, 52);
    bar.show();
    ASSERT_TRUE(bar.searchField());
    EXPECT_EQ(bar.searchField()->field()->text(), "left from before");
    EXPECT_TRUE(bar.searchField()->clearButton()->isVisibleTo(bar.searchField()));

    int changes = 0;
    Connection counted = model.changed.connect([&] {
        ++changes;
        bar.refresh();
    });
    bar.searchField()->clearButton()->click();
    EXPECT_EQ(model.search, "");
    EXPECT_TRUE(model.searching) << "clearing keeps the field open";
    ASSERT_TRUE(bar.searchField());
    EXPECT_FALSE(bar.searchField()->clearButton()->isVisibleTo(bar.searchField()));

    QLineEdit* field = bar.searchField()->field();
    field->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(field, &space);
    EXPECT_EQ(model.search, " ") << "typing changes the search at once";
    EXPECT_TRUE(bar.searchField()->clearButton()->isVisibleTo(bar.searchField())) << "spaces count as text";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    EXPECT_EQ(model.search, "");
    EXPECT_TRUE(model.searching) << "the first Escape empties the field";
    ASSERT_EQ(bar.searchField() ? bar.searchField()->field() : nullptr, field);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(bar.searchField()->clearButton()->isVisibleTo(bar.searchField()));
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &again);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model.searching);
    EXPECT_FALSE(bar.searchField()) << "Escape in the empty field closes the search";
    EXPECT_EQ(changes, 4);
}

class RecordingsRootTest : public HomeViewFixture {
protected:
    RecordingsRootTest() {
        fill();
        screens.voiceNote = [this](const RecordingInfo& note, QWidget* parent) -> QWidget* {
            made.push_back("voice note " + note.id);
            return new QWidget(parent);
        };
        screens.detail = [this](const OpenRecording& opened, QWidget* parent) -> QWidget* {
            made.push_back(std::string(opened.team ? "team " : "detail ") + opened.id);
            return new QWidget(parent);
        };
    }
    // Answers the trash alert once it is open, with `keys` in turn, then `last`.
    void answerAlert(RecordingsRoot& root, std::vector<std::pair<int, Qt::KeyboardModifiers>> keys,
                     std::function<void(QMessageBox&)> last = {}) {
        auto* poll = new QTimer(&root);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&root, poll, keys, last, this] {
            QMessageBox* box = root.trashAlert();
            if (!box || !box->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            for (const auto& [key, modifiers] : keys) {
                QKeyEvent press(QEvent::KeyPress, key, modifiers);
                QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
                stillOpen.push_back(root.trashAlert() != nullptr && box->isVisible());
            }
            if (last) last(*box);
        });
        poll->start();
    }

    RecordingsScreens screens;
    std::vector<std::string> made;
    std::vector<bool> stillOpen;
};

TEST_F(RecordingsRootTest, theScreenFollowsThePlaceAndTheOpenedRecording) {
    using Screen = HomeScreens::Screen;
    RecordingsRoot root(model, team, queue, &workspace, screens);
    root.resize(1120, 760);
    root.show();
    EXPECT_EQ(root.screen(), Screen::home);
    ASSERT_TRUE(root.visibleList());
    const auto rows = root.visibleList()->rows();
    const auto note = std::find_if(rows.begin(), rows.end(), [](HistoryRow* row) { return row->item().isVoiceNote; });
    ASSERT_NE(note, rows.end());
    (*note)->click();
    EXPECT_EQ(root.screen(), Screen::voiceNote);
    model.open("call", false, std::nullopt);
    EXPECT_EQ(root.screen(), Screen::detail);
    model.open("ana/a1", true, std::nullopt);
    EXPECT_EQ(made, (std::vector<std::string>{"voice note idea", "detail call", "team ana/a1"}));
    for (auto* item : root.sidebar()->items()) EXPECT_FALSE(item->entry().selected) << "nothing selected while open";
    root.sidebar()->items()[3]->click(); // My recordings
    EXPECT_EQ(root.screen(), Screen::mine);
    EXPECT_TRUE(root.sidebar()->items()[3]->entry().selected);
    EXPECT_EQ(titles(root.visibleList()), (std::vector<std::string>{"Weekly sync", "Screen demo", "Budget call"}));
    model.show(RecordingsPlace::dictations);
    EXPECT_EQ(root.screen(), Screen::dictations);
    EXPECT_TRUE(root.screenWidget()) << "a placeholder until the page is wired in";
}

TEST_F(RecordingsRootTest, theTeamIsRefreshedWhenItsKeyChangesToATeamPlace) {
    RecordingsRoot root(model, team, queue, &workspace, screens);
    EXPECT_EQ(team.refreshes, 1) << "on appearing at home";
    struct Step {
        const char* name;
        std::function<void()> act;
        int refreshes;
    };
    for (const Step& step : {
             Step{"home again", [this] { model.show(RecordingsPlace::home); }, 1},
             Step{"shared with me", [this] { model.show(RecordingsPlace::sharedWithMe); }, 2},
             Step{"a recording opened", [this] { model.open("call", false, std::nullopt); }, 2},
             Step{"and closed again", [this] {
                      model.opened.reset();
                      model.changed.emit();
                  }, 3},
             Step{"mine", [this] { model.show(RecordingsPlace::mine); }, 3},
             Step{"ask", [this] { model.show(RecordingsPlace::ask); }, 3},
             Step{"dictations", [this] { model.show(RecordingsPlace::dictations); }, 3},
             Step{"team", [this] { model.show(RecordingsPlace::team); }, 4},
             Step{"home", [this] { model.show(RecordingsPlace::home); }, 5},
         }) {
        step.act();
        EXPECT_EQ(team.refreshes, step.refreshes) << step.name;
    }
}

TEST_F(RecordingsRootTest, theTrashAlertKeepsTheRecordingOnReturnAndEscapeButNotOnShiftEscape) {
    std::vector<std::filesystem::path> recycled;
    model.recycle = [&](std::vector<std::filesystem::path> folders,
                        std::function<void(std::optional<std::string>)> completion) {
        recycled.insert(recycled.end(), folders.begin(), folders.end());
        completion(std::nullopt);
    };
    RecordingsRoot root(model, team, queue, &workspace, screens);
    root.resize(1120, 760);
    root.show();
    struct Case {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        std::vector<bool> open;
        bool clickMove;
        bool moved;
    };
    for (const Case& c : {
             Case{"Return", {{Qt::Key_Return, Qt::NoModifier}}, {false}, false, false},
             Case{"Escape", {{Qt::Key_Escape, Qt::NoModifier}}, {false}, false, false},
             Case{"Shift-Escape, then Move",
                  {{Qt::Key_Escape, Qt::ShiftModifier}, {Qt::Key_Escape, Qt::ControlModifier}},
                  {true, true},
                  true,
                  true},
         }) {
        SCOPED_TRACE(c.name);
        stillOpen.clear();
        answerAlert(root, c.keys, [&](QMessageBox& box) {
            if (!box.isVisible()) return;
            for (auto* button : box.buttons())
                if (button->text() == (c.clickMove ? "Move to Trash" : "Cancel")) button->click();
        });
        model.requestTrash({"call"});
        QApplication::processEvents();
        queue.runPending();
        EXPECT_EQ(stillOpen, c.open);
        EXPECT_EQ(!recycled.empty(), c.moved);
        EXPECT_FALSE(model.trashRequest);
        if (!c.moved) {
            EXPECT_FALSE(model.trashAuthorizationID) << "cancelling forgets the authorisation";
        }
    }
}

// The confirmation is a window of its own, which takes no colours from the window it opens
// over: it wears the theme's page and ink in the appearance it opens in, and follows a
// change while it is open.
TEST_F(RecordingsRootTest, theTrashAlertWearsTheThemesColours) {
    RecordingsRoot root(model, team, queue, &workspace, screens);
    root.resize(1120, 760);
    root.show();
    theme->appearance().setAppearanceOverride(Appearance::dark);
    std::vector<std::string> seen;
    answerAlert(root, {}, [&](QMessageBox& box) {
        for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
            const char* name = appearance == Appearance::dark ? "dark" : "light";
            SCOPED_TRACE(name);
            theme->appearance().setAppearanceOverride(appearance);
            QApplication::processEvents();
            EXPECT_EQ(box.palette().color(QPalette::Window), themeColor(Theme::page, appearance));
            EXPECT_EQ(box.palette().color(QPalette::WindowText), themeColor(Theme::ink, appearance));
            EXPECT_EQ(box.palette().color(QPalette::ButtonText), themeColor(Theme::ink, appearance));
            const QImage image = box.grab().toImage();
            EXPECT_EQ(image.pixelColor(2, image.height() - 2), themeColor(Theme::page, appearance));
            image.save(QString::fromStdString(
                (std::filesystem::path(TOVRIN_BINARY_DIR) / ("trash-alert-" + std::string(name) + ".png")).string()));
            seen.push_back(name);
        }
        box.reject();
    });
    model.requestTrash({"call"});
    QApplication::processEvents();
    queue.runPending();
    theme->appearance().setAppearanceOverride(std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"dark", "light"}));
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

class RecordingsRootKeyboard : public RecordingsRootTest {
protected:
    void SetUp() override {
        KeyboardFocus::install();
        root = std::make_unique<RecordingsRoot>(model, team, queue, &workspace, screens);
        root->resize(1120, 760);
        root->show();
        QApplication::setActiveWindow(root.get());
        QApplication::processEvents();
        ASSERT_TRUE(root->visibleList());
        root->visibleList()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    static void press(int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(QApplication::focusWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        QApplication::processEvents();
    }
    // Lets the queued focus moves and deferred deletes run.
    static void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The id of the list's current row, and whether the keyboard is on the list.
    std::optional<OpenRecording> currentRow() const {
        HistoryList* list = root->visibleList();
        if (!list || !list->currentIndex()) return std::nullopt;
        return list->items()[*list->currentIndex()].id;
    }
    bool listHasTheKeyboard() const {
        HistoryList* list = root->visibleList();
        return list && QApplication::focusWidget() == list;
    }
    std::string focusedName() const {
        QWidget* focused = QApplication::focusWidget();
        return focused ? std::string(focused->metaObject()->className()) + " '" + focused->accessibleName().toStdString() + "'"
                       : "nothing";
    }

    std::unique_ptr<RecordingsRoot> root;
};

// Down and Return open the third row's recording; Back, as its button does, shows the home
// again with the keyboard on the list and that row current, so Down goes on from there.
TEST_F(RecordingsRootKeyboard, backFromARecordingOpenedByKeyboardPutsTheKeyboardOnItsRow) {
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const auto opened = currentRow();
    ASSERT_TRUE(opened);
    press(Qt::Key_Return);
    ASSERT_EQ(root->screen(), HomeScreens::Screen::detail);
    ASSERT_EQ(model.opened, opened);
    settle();

    model.opened.reset();
    model.changed.emit();
    settle();
    ASSERT_EQ(root->screen(), HomeScreens::Screen::home);
    EXPECT_TRUE(listHasTheKeyboard()) << "the focus is on " << focusedName();
    EXPECT_EQ(currentRow(), opened) << "the row that opened the recording is current";
    ASSERT_TRUE(root->visibleList());
    HistoryRow* row = root->visibleList()->showRow(*root->visibleList()->currentIndex());
    ASSERT_TRUE(row);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row)->state().focused) << "a screen reader hears that row";
}

// Add to Team, reached by Tab from the list's current row and pressed by Space, shares the
// recording; its row, listed again as shared, keeps the keyboard on the list.
TEST_F(RecordingsRootKeyboard, afterSharingFromARowTheKeyboardStaysOnThatRow) {
    std::vector<std::string> shared;
    model.onShare = [this, &shared](const std::string& id, bool share) {
        shared.push_back(id);
        std::optional<RecordingInfo> info = library.load(id);
        ASSERT_TRUE(info);
        info->shared = share;
        library.save(*info);
        model.reload();
    };
    add("plan", "Plan review", 3h); // own, finished and not shared: offered to the team
    model.reload();
    settle();
    HistoryList* list = root->visibleList();
    ASSERT_TRUE(list);
    list->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < 10; ++press) {
        const auto index = list->currentIndex();
        ASSERT_TRUE(index);
        if (HistoryRow* row = list->showRow(*index); row && row->addToTeamButton()) break;
        RecordingsRootKeyboard::press(Qt::Key_Down);
    }
    const auto row = currentRow();
    ASSERT_TRUE(row);
    press(Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget()->accessibleName().startsWith("Add to Team: ")) << focusedName();
    press(Qt::Key_Space);
    ASSERT_EQ(shared, std::vector<std::string>{row->id});
    settle();
    EXPECT_TRUE(listHasTheKeyboard()) << "the focus is on " << focusedName();
    EXPECT_EQ(currentRow(), row);
}

} // namespace
} // namespace tovrin
