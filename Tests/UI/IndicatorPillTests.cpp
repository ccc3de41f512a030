#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "OrvelUI/MenuBar/PillBlocks.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using IndicatorPills = ThemeSheetTest;
using Mode = IndicatorModel::Mode;

// Levels that rise and fall like speech, the same on every run.
IndicatorModel::Levels speech(double phase) {
    IndicatorModel::Levels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<float>(0.5 + 0.45 * std::sin(phase + static_cast<double>(i) * 0.7) *
                                                 std::cos(static_cast<double>(i) * 0.23));
    return levels;
}

// A page in the grey that the pills float over, light or dark with the theme.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeEnvironment::current().scheme() == Appearance::dark ? QColor("#3a3a3a")
                                                                                          : QColor("#d8d8d8"));
    }
};

struct Sample {
    std::function<void(IndicatorModel&, Date now)> set;
};

void recording(IndicatorModel& m) {
    m.setMode(Mode::recording());
    m.source = "Entire screen";
    m.elapsed = "12:07";
    m.health = AudioHealth::ok;
    m.microphoneLevels = speech(0);
    m.systemLevels = speech(2);
}

AgendaMeeting meeting(Date now, bool link) {
    AgendaMeeting m;
    m.id = "weekly";
    m.title = "Weekly planning with the design team";
    m.start = now + std::chrono::minutes(2);
    m.end = m.start + std::chrono::minutes(30);
    m.calendar = "Work";
    if (link) m.joinURL = "https://meet.google.com/abc-defg-hij";
    return m;
}

std::vector<Sample> samples() {
    return {
        // The recording pill: plain, needing attention, without the microphone, audio only,
        // with both sources and the transcript open, with neither source.
        {[](IndicatorModel& m, Date) { recording(m); }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.problem = IndicatorModel::Problem{"Screen capture stopped", "The portal ended the session"};
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.health = AudioHealth::silent;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.microphone = false;
             m.systemAudio = true;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.audioOnly = true;
             m.source = "Microphone";
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.systemAudio = true;
             m.transcriptAvailable = true;
             m.transcriptOpen = true;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.microphone = false;
             m.changed.emit();
         }},
        // The dictation pill through its states.
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{"Text Editor", false, 1};
             m.microphoneLevels = speech(1);
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.slowStart = true;
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.handsFree = true;
             m.microphoneLevels = speech(3);
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{std::nullopt, true, 1};
             m.setMode(Mode::transcribing());
         }},
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{"Text Editor", false, 1};
             m.setMode(Mode::dictated(DeliveryOutcome::pasted()));
         }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::dictated(DeliveryOutcome::saved(SaveReason::secureField))); }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::dictated(DeliveryOutcome::savedAsNote())); }},
        // The call offer, with a short and a very long application name.
        {[](IndicatorModel& m, Date) { m.setMode(Mode::offer("Zoom")); }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::offer("Enterprise Video Conferencing Suite")); }},
        // The meeting reminder with and without a join link.
        {[](IndicatorModel& m, Date now) { m.setMode(Mode::meetingReminder(meeting(now, true))); }},
        {[](IndicatorModel& m, Date now) { m.setMode(Mode::meetingReminder(meeting(now, false))); }},
    };
}

TEST_F(IndicatorPills, everyPillInLightAndDark) {
    queue.setNow(Date{} + std::chrono::hours(24 * 20000 + 9) + std::chrono::minutes(58));
    const auto all = samples();
    std::vector<std::unique_ptr<IndicatorModel>> models;
    Backdrop sheet;
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& sample : all) {
        models.push_back(std::make_unique<IndicatorModel>());
        sample.set(*models.back(), queue.now());
        auto* view = new IndicatorView(*models.back(), {}, &sheet);
        view->setFixedSize(520, 64);
        layout->addWidget(view);
    }
    sheet.resize(520, 64 * static_cast<int>(all.size()));
    sheet.show();
    QApplication::processEvents();
    expectGoldenInBothAppearances(sheet, "indicator-pills");
}


// What a screen reader meets in each pill: every part it can reach is named, the drawings
// (the mark, the spinner, the level area) are no nameless parts in its way.
TEST_F(IndicatorPills, everyPartAScreenReaderMeetsInAPillHasAName) {
    queue.setNow(Date{} + std::chrono::hours(24 * 20000 + 9) + std::chrono::minutes(58));
    int index = 0;
    for (const auto& sample : samples()) {
        SCOPED_TRACE("sample " + std::to_string(index++));
        IndicatorModel model;
        sample.set(model, queue.now());
        IndicatorView view(model, {}, nullptr);
        view.show();
        QApplication::processEvents();
        std::vector<QAccessibleInterface*> reached{QAccessible::queryAccessibleInterface(&view)};
        for (std::size_t at = 0; at < reached.size(); ++at) {
            QAccessibleInterface* node = reached[at];
            ASSERT_NE(node, nullptr);
            if (node->state().invisible) continue;
            const auto* widget = qobject_cast<const QWidget*>(node->object());
            EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
                << "a nameless " << (widget ? typeid(*widget).name() : "part") << " of role " << node->role();
            for (int child = 0; child < node->childCount(); ++child) reached.push_back(node->child(child));
        }
    }
}

// The visible button of `view` that names itself `name` to assistive technologies.
QAbstractButton* button(QWidget& view, const QString& name) {
    for (auto* candidate : view.findChildren<QAbstractButton*>())
        if (candidate->isVisibleTo(&view) && candidate->accessibleName() == name) return candidate;
    return nullptr;
}

TEST_F(IndicatorPills, eachButtonRunsItsAction) {
    struct Case {
        const char* name;
        std::function<void(IndicatorModel&)> set;
        QString button;
        const char* action;
    };
    const Date now = queue.now();
    const Case cases[] = {
        {"the recording's stop", [](IndicatorModel& m) { recording(m); }, "Stop recording", "stop"},
        {"the offer's record", [](IndicatorModel& m) { m.setMode(Mode::offer("Zoom")); }, "Record Zoom", "accept"},
        {"the offer's close", [](IndicatorModel& m) { m.setMode(Mode::offer("Zoom")); }, "Don’t record this call",
         "dismiss"},
        {"the reminder's record", [&](IndicatorModel& m) { m.setMode(Mode::meetingReminder(meeting(now, true))); },
         "Join and record Weekly planning with the design team", "accept"},
        {"the reminder's close", [&](IndicatorModel& m) { m.setMode(Mode::meetingReminder(meeting(now, false))); },
         "Dismiss meeting reminder", "dismiss"},
        {"a saved dictation's copy",
         [](IndicatorModel& m) { m.setMode(Mode::dictated(DeliveryOutcome::saved(SaveReason::asleep))); }, "Copy",
         "copyNote"},
        {"a voice note's show", [](IndicatorModel& m) { m.setMode(Mode::dictated(DeliveryOutcome::savedAsNote())); },
         "Show", "showNote"},
        {"the hands-free stop",
         [](IndicatorModel& m) {
             m.handsFree = true;
             m.setMode(Mode::dictating());
         },
         "Stop dictating", "stop"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ran;
        const auto note = [&ran](const char* action) { return [&ran, action] { ran.emplace_back(action); }; };
        IndicatorModel model;
        c.set(model);
        IndicatorView view(model,
                           {.stop = note("stop"),
                            .showNote = note("showNote"),
                            .copyNote = note("copyNote"),
                            .copy = note("copy"),
                            .act = note("act"),
                            .reveal = note("reveal"),
                            .accept = note("accept"),
                            .dismiss = note("dismiss"),
                            .transcriptHover = {},
                            .transcriptToggle = note("transcriptToggle")},
                           nullptr);
        view.show();
        auto* target = button(view, c.button);
        ASSERT_NE(target, nullptr) << c.name;
        target->click();
        EXPECT_EQ(ran, std::vector<std::string>{c.action}) << c.name;
    }
}

TEST_F(IndicatorPills, theLevelAreaReportsHoverOnlyWithATranscriptButAlwaysTakesTheClick) {
    for (const bool transcript : {false, true}) {
        std::vector<std::string> ran;
        IndicatorModel model;
        recording(model);
        model.transcriptAvailable = transcript;
        model.changed.emit();
        IndicatorView view(model,
                           {.transcriptHover = [&](bool inside) { ran.push_back(inside ? "enter" : "leave"); },
                            .transcriptToggle = [&] { ran.emplace_back("toggle"); }},
                           nullptr);
        view.show();
        auto& pill = view.recordingPill();
        QWidget* area = pill.childAt(pill.levelArea().center().toPoint());
        ASSERT_NE(area, nullptr);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(area, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(area, &leave);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(area, &release);
        const std::vector<std::string> want =
            transcript ? std::vector<std::string>{"enter", "leave", "toggle"} : std::vector<std::string>{"toggle"};
        EXPECT_EQ(ran, want) << (transcript ? "with" : "without") << " a transcript";
    }
}

TEST_F(IndicatorPills, escapeDismissesOnlyTheMeetingReminder) {
    for (const bool reminder : {true, false}) {
        int dismissed = 0;
        IndicatorModel model;
        if (reminder) model.setMode(Mode::meetingReminder(meeting(queue.now(), false)));
        else model.setMode(Mode::offer("Zoom"));
        IndicatorView view(model, {.dismiss = [&] { ++dismissed; }}, nullptr);
        view.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&view, &escape);
        EXPECT_EQ(dismissed, reminder ? 1 : 0);
    }
}

TEST_F(IndicatorPills, aLongApplicationNameIsCutInTheRecordButtonRatherThanPushTheCloseButtonOff) {
    for (const std::string name : {"Zoom", "Enterprise Video Conferencing Suite For Very Large Organisations"}) {
        IndicatorModel model;
        model.setMode(Mode::offer(name));
        IndicatorView view(model, {}, nullptr);
        view.show();
        auto& pill = view.offerPill();
        const auto& record = pill.recordButton();
        const bool cut = name != "Zoom";
        EXPECT_EQ(record.shownTitle() != record.text(), cut) << name;
        EXPECT_EQ(record.toolTip(), cut ? QString::fromStdString("Record " + name)
                                        : QString("Record this call’s window with its audio"))
            << name;
        auto* close = button(pill, "Don’t record this call");
        ASSERT_NE(close, nullptr);
        EXPECT_LE(close->geometry().right() + 1, pill.width() - 8) << name;
        EXPECT_LE(record.geometry().right() + 1 + 6, close->geometry().left()) << name;
        // The call's own line keeps room to be read.
        ASSERT_FALSE(pill.lines().empty());
        EXPECT_GE(pill.lines()[0].box.width(), 80) << name;
    }
}

TEST_F(IndicatorPills, theReminderCountdownMovesOnEveryFifteenSeconds) {
    IndicatorModel model;
    AgendaMeeting soon = meeting(queue.now(), false);
    soon.start = queue.now() + std::chrono::seconds(70);
    model.setMode(Mode::meetingReminder(soon));
    IndicatorView view(model, {}, nullptr);
    view.show();
    const auto timing = [&] { return view.reminderPill().content().timing; };
    EXPECT_NE(timing().find("Starts in 2 min"), std::string::npos) << timing();
    queue.advanceBy(std::chrono::seconds(14));
    EXPECT_NE(timing().find("Starts in 2 min"), std::string::npos) << timing();
    queue.advanceBy(std::chrono::seconds(1));
    EXPECT_NE(timing().find("Starts in 1 min"), std::string::npos) << timing();
}

TEST_F(IndicatorPills, theRecordingPillTurnsAmberOverAQuarterOfASecond) {
    IndicatorModel model;
    recording(model);
    IndicatorView view(model, {}, nullptr);
    view.show();
    const auto amber = [&] {
        const QImage image = renderedImage(view.recordingPill());
        return QColor(image.pixel(image.width() / 2, 3)).blue(); // the tint takes blue out of the white
    };
    const int white = amber();
    model.health = AudioHealth::noSignal;
    model.changed.emit();
    EXPECT_EQ(amber(), white);
    queue.advanceBy(std::chrono::milliseconds(128));
    const int midway = amber();
    EXPECT_LT(midway, white);
    queue.advanceBy(std::chrono::milliseconds(200));
    EXPECT_LT(amber(), midway);
}

TEST_F(IndicatorPills, thePillsAccessibleActionTogglesTheTranscriptOnlyWhenThereIsOne) {
    for (const bool transcript : {false, true}) {
        int toggles = 0;
        IndicatorModel model;
        recording(model);
        model.transcriptAvailable = transcript;
        model.transcriptOpen = transcript;
        model.changed.emit();
        IndicatorView view(model, {.transcriptToggle = [&] { ++toggles; }}, nullptr);
        view.show();
        QAccessibleInterface* pill = QAccessible::queryAccessibleInterface(&view.recordingPill());
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->text(QAccessible::Name), "Recording in progress");
        ASSERT_NE(pill->actionInterface(), nullptr);
        const QString action = transcript ? "Hide live transcript" : "Show live transcript";
        EXPECT_EQ(pill->actionInterface()->actionNames(), QStringList{action});
        pill->actionInterface()->doAction(action);
        EXPECT_EQ(toggles, transcript ? 1 : 0);

        // Inside it, what is recorded (text, not a filler) and the stop button, each by its
        // name; the mark and the level area, drawings whose click is the pill's action, are no
        // nameless parts.
        QStringList parts;
        std::vector<QAccessible::Role> roles;
        for (int index = 0; index < pill->childCount(); ++index) {
            QAccessibleInterface* part = pill->child(index);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(pill->indexOfChild(part), index);
            EXPECT_EQ(part->parent()->object(), pill->object());
            parts << part->text(QAccessible::Name);
            roles.push_back(part->role());
        }
        EXPECT_EQ(parts, (QStringList{QString::fromStdString(view.recordingPill().content().groupLabel), "Stop recording"}));
        EXPECT_EQ(roles, (std::vector<QAccessible::Role>{QAccessible::StaticText, QAccessible::Button}));
    }
}

TEST_F(IndicatorPills, aNewDictationStateFadesItsTextsInUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        theme->appearance().setReduceMotionOverride(reduced);
        IndicatorModel model;
        model.setMode(Mode::dictating());
        IndicatorView view(model, {}, nullptr);
        view.show();
        auto& pill = view.dictationPill();
        EXPECT_EQ(pill.contentOpacity(), 1) << "the first state shows at once";
        model.setMode(Mode::transcribing());
        EXPECT_EQ(pill.contentOpacity(), reduced ? 1 : 0) << reduced;
        queue.advanceBy(std::chrono::milliseconds(80));
        if (!reduced) {
            EXPECT_GT(pill.contentOpacity(), 0.5);
            EXPECT_LT(pill.contentOpacity(), 1);
        }
        queue.advanceBy(std::chrono::milliseconds(80));
        EXPECT_EQ(pill.contentOpacity(), 1) << reduced;
        model.changed.emit(); // a change that keeps the state fades nothing
        EXPECT_EQ(pill.contentOpacity(), 1) << reduced;
    }
    theme->appearance().setReduceMotionOverride(std::nullopt);
}

} // namespace
} // namespace tovrin
