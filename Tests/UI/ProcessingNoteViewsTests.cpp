#include "OrvelUI/Recordings/ProcessingNoteViews.hpp"

#include <QAbstractButton>
#include <QLabel>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using ProcessingNoteViews = ThemeSheetTest;
using Stage = RecordingInfo::Stage;
using Kind = StageNoteContent::Kind;

template <class View>
View* sized(View* view, int width) {
    view->setFixedWidth(width);
    view->setFixedHeight(view->heightForWidth(width) > 0 ? view->heightForWidth(width) : view->sizeHint().height());
    return view;
}

TEST_F(ProcessingNoteViews, sheet) {
    const Date now = queue.now();
    ThemeSheet sheet(760);
    sheet.add("steps", sized(new LiveStepsView(RecordingLive::Step::transcribing, now - 75s, false, false,
                                               "and then we said the launch moves to March, which gives the team two "
                                               "more weeks for the migration and the docs, and the beta goes out first"),
                             520));
    sheet.add("draft", sized(new LiveStepsView(RecordingLive::Step::summarizing, now - 3723s, true, true, "hidden"), 520));
    sheet.add("improving", sized(new ImprovingNoteView(RecordingLive::Preparation{now - 100s, std::nullopt}), 520));
    sheet.add("queued", sized(new StageNoteView(StageNoteContent::make(Stage::pending, Kind::summary, true, false, {}, {}),
                                                {}),
                              520));
    sheet.add("running", sized(new StageNoteView(StageNoteContent::make(Stage::running, Kind::transcript, true, false,
                                                                        {}, {}),
                                                 {}),
                               520));
    sheet.add("failed", sized(new StageNoteView(StageNoteContent::make(Stage::failed, Kind::summary, true, false,
                                                                       "The engine stopped before it finished writing "
                                                                       "the notes of this long recording.",
                                                                       "review_interrupted"),
                                                {}),
                              520));
    sheet.add("silent", sized(new StageNoteView(StageNoteContent::make(Stage::done, Kind::summary, false, false, {}, {}),
                                                {}),
                              520));
    sheet.show();
    expectGoldenInBothAppearances(sheet, "processing-notes");
}

TEST_F(ProcessingNoteViews, theRunningTimeTicksEverySecondWhileShown) {
    LiveStepsView steps(RecordingLive::Step::saving, queue.now() - 59s, false, false, std::nullopt);
    steps.show();
    const auto shownTime = [&] {
        for (auto* label : steps.findChildren<QLabel*>())
            if (label->text().contains(':')) return label->text();
        return QString();
    };
    EXPECT_EQ(shownTime(), "0:59");
    queue.advanceBy(1s);
    EXPECT_EQ(shownTime(), "1:00");
    steps.hide();
    EXPECT_EQ(queue.timerCount(), 0u) << "a hidden time stops its refresh";
}

TEST_F(ProcessingNoteViews, theFailureButtonRedoes) {
    int redone = 0;
    StageNoteView note(StageNoteContent::make(Stage::failed, Kind::transcript, true, false, {}, {}), [&] { ++redone; });
    auto buttons = note.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Redo");
    buttons[0]->click();
    EXPECT_EQ(redone, 1);
}

} // namespace
} // namespace tovrin
