#include "OrvelUI/Recordings/AskBarView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>

#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/AskBarTestModels.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {


class DockFixture : public ThemeSheetTest {
protected:
    TemporaryFolder folder;
    RecordingLibrary library{folder.path() / "Recordings"};
    SettingsStore settings{folder.path() / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    std::vector<std::string> engineQuestions;
    std::shared_ptr<AskModel> ask = quietAskModel(folder.path() / "Recordings", queue, engineQuestions);
};

using AskBarDockViews = DockFixture;

TEST_F(AskBarDockViews, aQuestionTurnsTheWindowToAskAndReachesTheModel) {
    QWidget container;
    container.resize(900, 500);
    AskBarDock dock = AskBarDock::mine();
    auto* view = new AskBarDockView(dock, model, *ask, queue, &container);
    container.show();
    std::vector<RecordingsPlace> places;
    auto watching = model.changed.connect([&] { places.push_back(model.place); });
    QLineEdit* field = view->bar()->field();
    for (const QChar character : QString("What is undecided?")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    queue.runUntil([&] { return !engineQuestions.empty(); });
    EXPECT_EQ(model.place, RecordingsPlace::ask);
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places.front(), RecordingsPlace::ask);
    EXPECT_EQ(engineQuestions, (std::vector<std::string>{"What is undecided?"}));
}

TEST_F(AskBarDockViews, theBarSitsCentredAtTheFootAndClicksBesideItReachTheContent) {
    QWidget container;
    container.resize(1000, 500);
    auto* under = new QPushButton("under", &container);
    under->setGeometry(0, 420, 1000, 80);
    auto* view = new AskBarDockView(AskBarDock::home(), model, *ask, queue, &container);
    container.show();
    QApplication::processEvents();
    // 40 leading, 40 trailing, 720 wide at most, centred; 20 below, the fade 36 above.
    EXPECT_EQ(view->bar()->geometry(), QRect(40 + (920 - 720) / 2, 500 - 20 - 48, 720, 48));
    EXPECT_EQ(view->fade()->geometry(), QRect(0, 500 - 104, 1000, 104));
    EXPECT_EQ(container.childAt(10, 470), under);
    EXPECT_NE(container.childAt(500, 450), under);

    container.resize(500, 500);
    QApplication::processEvents();
    EXPECT_EQ(view->bar()->geometry(), QRect(40, 432, 420, 48));
}

TEST_F(AskBarDockViews, theWindowsFocusRequestFocusesTheField) {
    QWidget container;
    container.resize(900, 400);
    model.askFocus = 2;
    auto* view = new AskBarDockView(AskBarDock::home(), model, *ask, queue, &container);
    container.show();
    container.activateWindow();
    QApplication::processEvents();
    view->bar()->field()->clearFocus(); // the window gave its first field focus on showing
    model.changed.emit();
    EXPECT_FALSE(view->bar()->field()->hasFocus());
    model.askFocus = 3;
    model.changed.emit();
    EXPECT_TRUE(view->bar()->field()->hasFocus());
}

TEST_F(AskBarDockViews, overScrolledContent) {
    QWidget container;
    container.resize(900, 300);
    container.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xFB, 0xFA, 0xF7));
    container.setPalette(palette);
    for (int line = 0; line < 12; ++line) {
        auto* text = new QLabel(QString("A line of content under the dock, number %1").arg(line + 1), &container);
        text->move(60, 10 + line * 24);
    }
    auto* view = new AskBarDockView(AskBarDock::home(), model, *ask, queue, &container);
    container.show();
    QApplication::processEvents();
    view->bar()->field()->clearFocus(); // the look of the bar at rest
    expectMatchesGolden(renderedImage(container), "ask-bar-dock-light");
}

} // namespace
} // namespace tovrin
