#include "OrvelUI/App/QtAlertPresenter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tovrin {
namespace {

// Closes every message box, so that a test whose box misbehaves fails instead of waiting.
void closeEveryBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget)) box->done(-1);
}

// Presses the button of that title in the modal box once it is up, ticking its check box
// first. A box that is not up within 5 s, or that lacks the button, fails the test and is
// closed.
void pressWhenShown(const QString& title, bool tick, int triesLeft = 100) {
    QTimer::singleShot(50, [title, tick, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (triesLeft > 0) return pressWhenShown(title, tick, triesLeft - 1);
            ADD_FAILURE() << "no modal alert came up within 5 s";
            return closeEveryBox();
        }
        if (tick && box->checkBox()) box->checkBox()->setChecked(true);
        for (auto* button : box->buttons())
            if (button->text() == title) return button->click();
        ADD_FAILURE() << "the alert has no button " << title.toStdString();
        closeEveryBox();
    });
}

class QtAlertPresenterTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QApplication application{argc, argv};
    QtAlertPresenter presenter;
};

TEST_F(QtAlertPresenterTest, answersTheChosenButtonByItsPlaceInTheAlert) {
    const Alert alert{"Tovrin can’t use the microphone",
                      "Details",
                      {"Open Sound Settings", "Quit & Reopen", "Cancel"},
                      Alert::Style::critical,
                      std::nullopt};
    pressWhenShown("Quit & Reopen", false);
    EXPECT_EQ(presenter.present(alert), 1u);
    pressWhenShown("Cancel", false);
    EXPECT_EQ(presenter.present(alert), 2u);
}

TEST_F(QtAlertPresenterTest, reportsTheCheckBox) {
    const Alert alert{"Start recording your screen?",
                      "A link asked.",
                      {"Start Recording", "Cancel"},
                      Alert::Style::warning,
                      "Don't ask again for links"};
    pressWhenShown("Start Recording", true);
    const auto answer = presenter.answer(alert);
    EXPECT_EQ(answer.button, 0u);
    EXPECT_TRUE(answer.suppressed);
}

} // namespace
} // namespace tovrin
