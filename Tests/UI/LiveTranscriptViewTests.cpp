#include "OrvelUI/Transcription/LiveTranscriptView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using Who = LiveSpeakers::Who;

class QuietSession final : public LiveMeeting::Session {
public:
    std::vector<RecordingTranscript::Segment> segments() const override { return {}; }
    double committedEnd() const override { return 0; }
    const AudioTimeline& timeline() const override { return audio; }
    void setEager(bool) override {}
    AudioTimeline audio;
};

class LiveTranscriptPanel : public ThemeSheetTest {
protected:
    std::shared_ptr<LiveMeeting> meeting() {
        return std::make_shared<LiveMeeting>(LiveMeeting::Services{queue, queue}, "m", std::make_shared<QuietSession>(),
                                             nullptr, std::vector<std::string>{});
    }
};

std::vector<LiveTurn> conversation(int count) {
    const std::vector<std::pair<Who, std::string>> lines{
        {Who::other("Ana"), "Morning! Did everyone get a chance to look at the new onboarding flow?"},
        {Who::me(), "Yes, I went through it twice. The second screen still feels crowded."},
        {Who::other("Bob"), "Agreed. We could move the permissions step after the first recording."},
        {Who::other("Ana"), "That works. Let's try it in the next build."},
        {Who::me(), "I'll draft the copy for it today."},
        {Who::unknown(), "Sounds good."},
    };
    std::vector<LiveTurn> turns;
    for (int i = 0; i < count; ++i) {
        const auto& [who, text] = lines[static_cast<std::size_t>(i) % lines.size()];
        turns.push_back({who, 12.0 * i, 12.0 * i + 10, text});
    }
    return turns;
}

// A page in the grey that the panels float over.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeEnvironment::current().scheme() == Appearance::dark ? QColor("#3a3a3a")
                                                                                          : QColor("#d8d8d8"));
    }
};

void wheelUp(LiveTranscriptView& view, int steps) {
    for (int i = 0; i < steps; ++i) {
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(0, 0), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.list()->viewport(), &wheel);
    }
}

TEST_F(LiveTranscriptPanel, placeholderAndAConversationInLightAndDark) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        theme->appearance().setAppearanceOverride(appearance);
        const auto empty = meeting();
        const auto talk = meeting();
        talk->showSample(conversation(6), Who::other("Bob"), 1);
        const auto away = meeting();
        away->showSample(conversation(12), Who::me(), 2);
        Backdrop sheet;
        auto* row = new QHBoxLayout(&sheet);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto* placeholder = new LiveTranscriptView(empty, {}, &sheet);
        auto* following = new LiveTranscriptView(talk, {}, &sheet);
        auto* scrolled = new LiveTranscriptView(away, {}, &sheet);
        for (auto* view : {placeholder, following, scrolled}) row->addWidget(view);
        sheet.resize(3 * 360 + 40, 320);
        sheet.show();
        QApplication::processEvents();
        following->settle();
        scrolled->settle();
        // Scrolled up by the user: the list stays and "Latest" floats over it.
        wheelUp(*scrolled, 3);
        scrolled->settle();
        QApplication::processEvents();
        EXPECT_TRUE(placeholder->showsPlaceholder());
        // The waiting line is drawn, not a label: a screen reader hears it from the panel.
        EXPECT_EQ(placeholder->accessibleDescription().toStdString(), "Lines appear here as they\u2019re transcribed.");
        EXPECT_TRUE(following->accessibleDescription().isEmpty());
        // Each item a screen reader meets is a line or who is typing; the room under the last
        // line is no item of its own.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(following->list());
        ASSERT_NE(list, nullptr);
        std::vector<std::string> heard;
        for (int child = 0; child < list->childCount(); ++child)
            if (QAccessibleInterface* item = list->child(child); item && item->role() == QAccessible::ListItem)
                heard.push_back(item->text(QAccessible::Name).toStdString());
        EXPECT_EQ(heard.size(), 7u) << "six lines and Bob typing";
        for (const auto& name : heard) EXPECT_FALSE(name.empty()) << "an unnamed item in the live transcript";
        EXPECT_FALSE(following->jumpControl()->isVisible());
        EXPECT_TRUE(scrolled->jumpControl()->isVisible());
        expectMatchesGolden(renderedImage(sheet), appearance == Appearance::light ? "live-transcript-light"
                                                                                  : "live-transcript-dark");
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

// The panel never takes the keyboard: a screen reader meets it by reading it. What it draws in
// words is heard as texts (the waiting line, "Notes up to date"), not as descriptions of
// nameless fillers a reader passes over, and its lines, which are read and never chosen, do
// not say they could take the keyboard or be selected.
TEST_F(LiveTranscriptPanel, aScreenReaderReadsItsWordsAsTextsAndItsLinesAsItemsNoOneChooses) {
    const auto texts = [](QWidget& view) {
        std::vector<std::string> found;
        std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&view)};
        while (!pending.empty()) {
            QAccessibleInterface* node = pending.back();
            pending.pop_back();
            if (!node || node->state().invisible) continue;
            if (node->role() == QAccessible::StaticText) found.push_back(node->text(QAccessible::Name).toStdString());
            for (int child = 0; child < node->childCount(); ++child) pending.push_back(node->child(child));
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto waiting = meeting();
    const auto talk = meeting();
    talk->showSample(conversation(3), Who::other("Bob"), 1);
    const struct {
        const char* name;
        std::shared_ptr<LiveMeeting> meeting;
        std::vector<std::string> texts;
    } cases[] = {{"waiting", waiting, {"Lines appear here as they\u2019re transcribed."}},
                 {"talking, with notes written", talk, {"Notes up to date"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTranscriptView view(c.meeting, {}, nullptr);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(texts(view), c.texts);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list());
        ASSERT_NE(list, nullptr);
        for (int child = 0; child < list->childCount(); ++child) {
            QAccessibleInterface* item = list->child(child);
            if (!item || item->role() != QAccessible::ListItem) continue;
            SCOPED_TRACE(item->text(QAccessible::Name).toStdString());
            EXPECT_FALSE(item->state().focusable);
            EXPECT_FALSE(item->state().selectable);
        }
    }
}

TEST_F(LiveTranscriptPanel, newLinesAreFollowedUntilTheUserScrollsAwayAndLatestBringsThemBack) {
    const auto live = meeting();
    live->showSample(conversation(8), std::nullopt, 0);
    LiveTranscriptView view(live, {}, nullptr);
    view.show();
    QApplication::processEvents();
    auto* bar = view.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a list that appears starts at its end";

    live->showSample(conversation(9), std::nullopt, 0);
    view.settle();
    EXPECT_EQ(bar->value(), bar->maximum()) << "a new line is followed";
    EXPECT_TRUE(view.follow().following);

    wheelUp(view, 2);
    bar->setValue(bar->maximum() - 200); // where the wheel took the list
    view.settle();
    EXPECT_FALSE(view.follow().following);
    EXPECT_TRUE(view.jumpControl()->isVisible());
    const int away = bar->value();
    live->showSample(conversation(10), Who::other("Ana"), 0);
    view.settle();
    EXPECT_EQ(bar->value(), away) << "new lines leave a list the user scrolled away";

    static_cast<QAbstractButton*>(view.jumpControl())->click();
    queue.advanceBy(std::chrono::milliseconds(100));
    EXPECT_LT(bar->value(), bar->maximum()) << "the jump is animated";
    queue.advanceBy(std::chrono::milliseconds(150));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.follow().following);
    EXPECT_FALSE(view.jumpControl()->isVisible());
}

TEST_F(LiveTranscriptPanel, thePointerEnteringAndLeavingIsReportedOnce) {
    std::vector<bool> hovers;
    LiveTranscriptView view(meeting(), [&](bool inside) { hovers.push_back(inside); }, nullptr);
    view.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&view, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace tovrin
