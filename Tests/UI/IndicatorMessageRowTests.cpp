#include "OrvelUI/MenuBar/IndicatorMessageRowView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "OrvelCore/Capture/AudioCaptureError.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using IndicatorMessageRows = ThemeSheetTest;
using Mode = IndicatorModel::Mode;

const std::string longError =
    "Could not share the recording: the bucket refused the upload because its policy forbids public objects";

std::vector<std::function<void(IndicatorModel&)>> sampleModes() {
    return {
        [](IndicatorModel& m) { m.setMode(Mode::saving()); },
        [](IndicatorModel& m) { m.setMode(Mode::saved("0:42", std::nullopt)); },
        [](IndicatorModel& m) { m.setMode(Mode::saved("0:03", "Saved 0:03, but without mic audio")); },
        [](IndicatorModel& m) { m.setMode(Mode::instruction("Choose a window, an app or a screen to record")); },
        [](IndicatorModel& m) {
            m.setMode(Mode::error("No sound from USB Mic"));
            m.errorAction = "Use System Default";
        },
        [](IndicatorModel& m) {
            m.setMode(Mode::error("Opening meeting…"));
            m.openingMeeting = true;
            m.errorAction = "Cancel";
        },
        [](IndicatorModel& m) { m.setMode(Mode::notice("Summary ready for the weekly planning call", "Copy summary")); },
        [](IndicatorModel& m) {
            m.setMode(Mode::error(longError));
            m.errorAction = "Retry";
        },
    };
}

TEST_F(IndicatorMessageRows, eachMessageInLightAndDark) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        QWidget sheet;
        sheet.setAttribute(Qt::WA_StyledBackground);
        sheet.setStyleSheet(appearance == Appearance::light ? "background: #d8d8d8" : "background: #3a3a3a");
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& set : sampleModes()) {
            IndicatorModel model;
            set(model);
            auto* view = new IndicatorMessageRowView({appearance}, &sheet);
            view->setFixedSize(520, 72);
            view->setRow(messageRow(model));
            layout->addWidget(view);
        }
        sheet.resize(520, 72 * static_cast<int>(sampleModes().size()));
        sheet.show();
        QApplication::processEvents();
        expectMatchesGolden(renderedImage(sheet),
                            appearance == Appearance::light ? "indicator-messages-light" : "indicator-messages-dark");
    }
}

// A dictation without any microphone: the pill says so, in English and in Spanish.
TEST_F(IndicatorMessageRows, theMissingMicrophoneInEnglishAndSpanish) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        QWidget sheet;
        sheet.setAttribute(Qt::WA_StyledBackground);
        sheet.setStyleSheet(appearance == Appearance::light ? "background: #d8d8d8" : "background: #3a3a3a");
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const char* language : {"en", "es"}) {
            useInterfaceLanguage(language);
            const AudioCaptureError error(AudioCaptureError::Case::noMicrophone, "no microphone is connected");
            IndicatorModel model;
            model.setMode(Mode::error(error.userMessage()));
            auto* view = new IndicatorMessageRowView({appearance}, &sheet);
            view->setFixedSize(520, 72);
            view->setRow(messageRow(model));
            layout->addWidget(view);
        }
        useInterfaceLanguage("en");
        sheet.resize(520, 144);
        sheet.show();
        QApplication::processEvents();
        expectMatchesGolden(renderedImage(sheet), appearance == Appearance::light ? "indicator-no-microphone-light"
                                                                                  : "indicator-no-microphone-dark");
    }
}

TEST_F(IndicatorMessageRows, aLongTextIsCutAtItsEndRatherThanPushTheButtonsOffThePanel) {
    struct Case {
        const char* name;
        std::function<void(IndicatorModel&)> set;
        bool cut;
    };
    const Case cases[] = {
        {"a long error with an action", [](IndicatorModel& m) { m.setMode(Mode::error(longError)); m.errorAction = "Retry"; },
         true},
        {"a long warning of a save", [](IndicatorModel& m) { m.setMode(Mode::saved("0:03", longError)); }, true},
        {"a short error stays whole", [](IndicatorModel& m) { m.setMode(Mode::error("Could not share")); }, false},
        {"a notice past 200 points", [](IndicatorModel& m) { m.setMode(Mode::notice(longError, "Copy summary")); }, true},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        c.set(model);
        IndicatorMessageRowView view({Appearance::light}, nullptr);
        view.resize(520, 72);
        const auto row = messageRow(model);
        view.setRow(row);
        EXPECT_LE(view.capsuleRect().width(), 520) << c.name;
        EXPECT_GE(view.capsuleRect().left(), 0) << c.name;
        EXPECT_EQ(view.shownText() != QString::fromStdString(row->text), c.cut) << c.name;
        EXPECT_EQ(view.toolTip(), c.cut ? QString::fromStdString(row->text) : QString()) << c.name;
        if (c.cut) {
            EXPECT_TRUE(view.shownText().endsWith(QChar(0x2026))) << c.name;
        }
    }
}

TEST_F(IndicatorMessageRows, aButtonClickReportsItsAction) {
    IndicatorModel model;
    model.setMode(Mode::saved("0:42", std::nullopt));
    IndicatorMessageRowView view({Appearance::light}, nullptr);
    view.resize(520, 72);
    view.setRow(messageRow(model));
    std::vector<IndicatorMessageRow::Action> actions;
    view.onAction = [&](IndicatorMessageRow::Action action) { actions.push_back(action); };
    const QRectF capsule = view.capsuleRect();
    // "Show" ends 7 points before the capsule's end; "Copy" lies before it.
    const QPointF show(capsule.right() - 12, capsule.center().y());
    const QPointF copy(capsule.right() - 7 - 50 - 10 - 10, capsule.center().y());
    for (const QPointF at : {show, copy, capsule.topLeft() + QPointF(20, 22)}) {
        QMouseEvent press(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    }
    EXPECT_EQ(actions, (std::vector{IndicatorMessageRow::Action::reveal, IndicatorMessageRow::Action::copy}));
}

// A screen reader finds each of the row's buttons by its title, over the button's place, and
// its press reports the button's action; a row without buttons leaves none behind.
TEST_F(IndicatorMessageRows, eachButtonIsNamedAndPressedThroughAssistiveTechnologies) {
    IndicatorMessageRowView view({Appearance::light}, nullptr);
    view.resize(520, 72);
    std::vector<IndicatorMessageRow::Action> actions;
    view.onAction = [&](IndicatorMessageRow::Action action) { actions.push_back(action); };
    IndicatorModel model;
    model.setMode(Mode::error("No sound from USB Mic"));
    model.errorAction = "Use System Default";
    view.setRow(messageRow(model));
    EXPECT_EQ(view.accessibleName(), "No sound from USB Mic");

    model.setMode(Mode::saved("0:42", std::nullopt));
    model.errorAction.reset();
    const auto saved = messageRow(model);
    view.setRow(saved);
    ASSERT_EQ(view.buttons().size(), saved->buttons.size());
    for (std::size_t i = 0; i < saved->buttons.size(); ++i) {
        QAbstractButton* button = view.buttons()[i];
        SCOPED_TRACE(saved->buttons[i].title);
        EXPECT_EQ(button->accessibleName().toStdString(), saved->buttons[i].title);
        EXPECT_TRUE(button->geometry().intersects(view.capsuleRect().toAlignedRect()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press is an animated click, which ends a moment later.
        QElapsedTimer waited;
        waited.start();
        while (actions.size() <= i && waited.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(actions, (std::vector{IndicatorMessageRow::Action::copy, IndicatorMessageRow::Action::reveal}));

    model.setMode(Mode::saving());
    view.setRow(messageRow(model));
    EXPECT_TRUE(view.buttons().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.findChildren<QAbstractButton*>().empty());
}

} // namespace
} // namespace tovrin
