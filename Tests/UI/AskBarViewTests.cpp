#include "OrvelUI/Recordings/AskBarView.hpp"

#include <QAbstractButton>
#include <QApplication>

#include <fstream>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "OrvelCore/Ask/AskModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/AskBarTestModels.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {

std::shared_ptr<AskModel> quietAskModel(const std::filesystem::path& folder, ManualMainQueue& clock,
                                        std::vector<std::string>& questions) {
    // One transcribed recording, so that a question has something to be answered from.
    RecordingLibrary library{folder};
    RecordingInfo info = library.create(clock.now(), RecordingInfo::Kind::screen);
    info.title = "Weekly sync";
    info.transcript = RecordingInfo::Stage::done;
    library.save(info);
    std::ofstream(library.folder(info.id) / "transcript.md", std::ios::binary) << "[00:00] We keep the price.\n";
    return std::make_shared<AskModel>(library, clock,
                                      [&questions](const std::string& question, const std::string&, auto) {
                                          questions.push_back(question);
                                      });
}

namespace {

using namespace std::chrono_literals;
using AskBarViews = ThemeSheetTest;
using Trailing = AskBar::Trailing;

void type(QLineEdit* field, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

void pressReturn(QLineEdit* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

AskBar::Options homeOptions() { return AskBarDock::home().barOptions(); }

AskBar::Options withAction(int* performed) {
    AskBar::Options options = homeOptions();
    options.suggestion = "What did the team decide about pricing?";
    options.suggestionLabel = "Pricing";
    options.action = AskBarAction{"Copy notes", "Copied", "checkmark", std::nullopt, [performed] { ++*performed; }};
    return options;
}

AskBarView* sized(AskBarView* bar, int width) {
    bar->setFixedWidth(width);
    bar->resize(width, bar->height());
    return bar;
}

TEST_F(AskBarViews, sheet) {
    int performed = 0;
    std::vector<std::string> asked;
    auto submit = [&](const std::string& question) { asked.push_back(question); };
    ThemeSheet sheet(820);
    // Room around each bar for its shadow.
    auto padded = [&](AskBarView* bar) {
        auto* frame = new QWidget;
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(12, 4, 12, 18);
        layout->addWidget(bar);
        return frame;
    };
    sheet.add("suggestion", padded(sized(new AskBarView(homeOptions(), nullptr, queue, submit), 520)));
    auto* typed = sized(new AskBarView(homeOptions(), nullptr, queue, submit), 520);
    sheet.add("text, focused", padded(typed));
    sheet.add("both chips", padded(sized(new AskBarView(withAction(&performed), nullptr, queue, submit), 520)));
    auto* acted = sized(new AskBarView(withAction(&performed), nullptr, queue, submit), 520);
    sheet.add("after the action", padded(acted));
    sheet.add("narrow: the symbol", padded(sized(new AskBarView(withAction(&performed), nullptr, queue, submit), 200)));
    sheet.show();
    QApplication::processEvents();
    typed->field()->setFocus();
    type(typed->field(), "What did we decide about pricing?");
    acted->bar().runAction();
    QApplication::processEvents();
    expectGoldenInBothAppearances(sheet, "ask-bar");
    EXPECT_TRUE(asked.empty());
}

TEST_F(AskBarViews, returnAsksTheTrimmedQuestionAndABlankOneStays) {
    std::vector<std::string> asked;
    AskBarView bar(homeOptions(), nullptr, queue, [&](const std::string& question) { asked.push_back(question); });
    sized(&bar, 520);
    bar.show();
    type(bar.field(), " ");
    EXPECT_EQ(bar.trailing(), Trailing::send);
    EXPECT_TRUE(bar.sendButton()->isVisible());
    pressReturn(bar.field());
    bar.sendButton()->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(bar.field()->text(), " ");
    type(bar.field(), " Who owns the beta?  ");
    pressReturn(bar.field());
    EXPECT_EQ(asked, (std::vector<std::string>{"Who owns the beta?"}));
    EXPECT_EQ(bar.field()->text(), "");
    EXPECT_EQ(bar.trailing(), Trailing::suggestion);
    EXPECT_TRUE(bar.suggestionChip()->isVisible());
}

TEST_F(AskBarViews, whileTheModelAnswersReturnKeepsTheQuestionAndTheButtonsRest) {
    TemporaryFolder folder;
    std::vector<std::string> engineQuestions;
    auto ask = quietAskModel(folder.path() / "recordings", queue, engineQuestions);
    std::vector<std::string> asked;
    AskBarView bar(homeOptions(), ask.get(), queue, [&](const std::string& question) {
        asked.push_back(question);
        ask->ask(question);
    });
    sized(&bar, 520);
    bar.show();
    type(bar.field(), "First question");
    pressReturn(bar.field());
    queue.runPending();
    ASSERT_TRUE(ask->isAnswering());
    EXPECT_FALSE(bar.suggestionChip()->isEnabled());
    type(bar.field(), "Second question");
    EXPECT_FALSE(bar.sendButton()->isEnabled());
    pressReturn(bar.field());
    EXPECT_EQ(asked, (std::vector<std::string>{"First question"}));
    EXPECT_EQ(bar.field()->text(), "Second question");
}

TEST_F(AskBarViews, aFocusRequestFocusesTheFieldAndTurnsTheOutline) {
    AskBarView bar(homeOptions(), nullptr, queue, {});
    sized(&bar, 520);
    bar.show();
    bar.activateWindow();
    QApplication::processEvents();
    bar.field()->clearFocus(); // the window gave its first field focus on showing
    bar.setFocusRequest(0);
    EXPECT_FALSE(bar.field()->hasFocus());
    bar.setFocusRequest(1);
    EXPECT_TRUE(bar.field()->hasFocus());
    EXPECT_TRUE(bar.focusedLook());
}

TEST_F(AskBarViews, narrowingBarsDropTheChipsInTurn) {
    int performed = 0;
    struct Case {
        int width;
        Trailing trailing;
    };
    // The field keeps the placeholder's width; the chips give way first.
    const Case cases[] = {{720, Trailing::suggestionAndAction}, {250, Trailing::action},
                          {200, Trailing::compactAction}, {140, Trailing::nothing}};
    for (const auto& c : cases) {
        AskBarView bar(withAction(&performed), nullptr, queue, {});
        sized(&bar, c.width);
        bar.show();
        EXPECT_EQ(bar.trailing(), c.trailing) << c.width;
        EXPECT_GE(bar.field()->width(), 90) << c.width;
    }
}

TEST_F(AskBarViews, theActionChipShowsItsDoneLookForOnePointSixSeconds) {
    int performed = 0;
    AskBarView bar(withAction(&performed), nullptr, queue, {});
    sized(&bar, 720);
    bar.show();
    auto* chip = bar.actionChip();
    chip->click();
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(chip->accessibleName(), "Copied");
    queue.advanceBy(1600ms);
    EXPECT_EQ(chip->accessibleName(), "Copy notes");
    EXPECT_EQ(chip->toolTip(), "Copy notes");
    auto* suggestion = bar.suggestionChip();
    EXPECT_EQ(suggestion->toolTip(), "What did the team decide about pricing?");
}

} // namespace
} // namespace tovrin
