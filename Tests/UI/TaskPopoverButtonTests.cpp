#include "OrvelUI/Handoff/TaskPopoverButton.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

// A left click at `at`, delivered as the windowing system would deliver it.
template <typename Target>
void click(Target* target, QPoint at, QPoint global) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

class TaskPopoverButtons : public ThemeSheetTest {
protected:
    // A button in a small window, its flag kept here as a row of a list keeps it.
    TaskPopoverButtons() {
        window.resize(300, 200);
        button = new TaskPopoverButton({[this] { return flag; }, [this](bool value) {
                                            flag = value;
                                            written.push_back(value);
                                        }},
                                       [this]() -> QWidget* {
                                           ++built;
                                           return givesContent ? new QLabel("What was said") : nullptr;
                                       },
                                       &window);
        button->move(240, 80);
        window.show();
    }

    // Lets the queued notice of a closed popover arrive.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    TaskPopoverButton* button = nullptr;
    bool flag = false;
    bool givesContent = true;
    std::vector<bool> written;
    int built = 0;
};

TEST_F(TaskPopoverButtons, aClickOpensTheContentBesideTheButtonAndASecondClickClosesIt) {
    button->click();
    EXPECT_TRUE(flag);
    ASSERT_NE(button->popover(), nullptr);
    EXPECT_TRUE(button->popover()->isVisible());
    EXPECT_NE(button->popover()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(button->popover()->arrowEdge(), Qt::RightEdge) << "the arrow on the trailing edge, pointing at the button";
    const QRect popover = button->popover()->geometry();
    EXPECT_LE(popover.right(), button->mapToGlobal(QPoint(0, 0)).x()) << "the popover sits before the button";

    button->click();
    settle();
    EXPECT_FALSE(flag);
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_EQ(written, (std::vector<bool>{true, false}));
}

TEST_F(TaskPopoverButtons, closingThePopoverItselfClearsTheOwnersFlag) {
    struct Dismissal {
        const char* name;
        std::function<void(QWidget& popover)> dismiss;
    };
    const std::vector<Dismissal> dismissals{
        {"escape", [](QWidget& popover) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&popover, &escape);
         }},
        {"a click elsewhere", [](QWidget& popover) {
             click(&popover, QPoint(-40, -40), popover.mapToGlobal(QPoint(-40, -40)));
         }},
    };
    for (const Dismissal& dismissal : dismissals) {
        SCOPED_TRACE(dismissal.name);
        button->click();
        ASSERT_NE(button->popover(), nullptr);
        dismissal.dismiss(*button->popover());
        settle();
        EXPECT_FALSE(flag);
        EXPECT_EQ(button->popover(), nullptr);
    }
    EXPECT_EQ(built, 2) << "each opening builds its content afresh";
}

TEST_F(TaskPopoverButtons, pressingTheButtonWhileOpenClosesThePopoverWithoutReopeningIt) {
    button->click();
    ASSERT_NE(button->popover(), nullptr);
    QWindow* popoverWindow = button->popover()->windowHandle();
    ASSERT_NE(popoverWindow, nullptr);
    const QPoint global = button->mapToGlobal(button->rect().center());
    // The press and the release arrive apart, with the closed popover's notice between them.
    QTest::mousePress(popoverWindow, Qt::LeftButton, {}, popoverWindow->mapFromGlobal(global));
    settle();
    QTest::mouseRelease(button->window()->windowHandle(), Qt::LeftButton, {},
                        button->window()->windowHandle()->mapFromGlobal(global));
    settle();
    EXPECT_FALSE(flag);
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_EQ(built, 1);
}

TEST_F(TaskPopoverButtons, theOwnerOpensAndClosesThePopoverThroughItsFlag) {
    flag = true;
    button->sync();
    ASSERT_NE(button->popover(), nullptr);
    flag = false;
    button->sync();
    settle();
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_TRUE(written.empty()) << "the owner's own changes are not written back";

    // Reopened before the closed popover's notice arrives: the flag stands.
    flag = true;
    button->sync();
    button->popover()->close();
    flag = true;
    button->sync();
    settle();
    EXPECT_TRUE(flag);
    EXPECT_NE(button->popover(), nullptr);
}

TEST_F(TaskPopoverButtons, nothingToShowLeavesThePopoverClosed) {
    givesContent = false;
    button->click();
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_FALSE(flag);
}

TEST_F(TaskPopoverButtons, onlyTheCircleIsTheButton) {
    click(button, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
    EXPECT_EQ(built, 0) << "a corner outside the circle";
    click(button, QPoint(13, 13), button->mapToGlobal(QPoint(13, 13)));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(flag);
}

class TaskPopoverButtonViews : public ThemeSheetTest {
protected:
    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
};

TEST_F(TaskPopoverButtonViews, closedAndOpenInBothAppearances) {
    bool closed = false;
    bool open = true;
    ThemeSheet sheet(300);
    auto* shut = new TaskPopoverButton({[&] { return closed; }, [&](bool value) { closed = value; }}, [] { return nullptr; });
    auto* shown = new TaskPopoverButton({[&] { return open; }, [&](bool value) { open = value; }},
                                        [] { return new QLabel("content"); });
    sheet.add("closed / open", sheet.row({shut, shown}));
    EXPECT_EQ(shut->toolTip(), "Evidence, what was said, and Send");
    EXPECT_EQ(shut->accessibleName(), "Show the task’s evidence");
    expectGoldenInBothAppearances(sheet, "handoff-task-popover-button");
}

// The whole popover as a person sees it beside its button: the task, the transcript and
// the send menu on the popover's surface, the arrow pointing at the button.
TEST_F(TaskPopoverButtonViews, thePopoverOpenBesideItsButton) {
    HandoffContext context;
    context.id = "r";
    context.title = "Sync";
    context.document = SummaryDocument::parse("## Tasks\n- **Send the deck to Ana** [0:40]\n");
    context.transcript = TranscriptDocument::paragraphs("**[00:38]** **Ana:** I still need the deck before Thursday.\n");
    const HandoffTask task = context.tasks().at(0);
    bool open = false;
    QWidget window;
    window.resize(500, 300);
    auto* button = new TaskPopoverButton({[&] { return open; }, [&](bool value) { open = value; }}, [&]() -> QWidget* {
        return new TaskPopover(task, context, std::nullopt, handoff, settings, keychain, queue, {});
    }, &window);
    button->move(440, 120);
    window.show();
    button->click();
    ASSERT_NE(button->popover(), nullptr);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        theme->appearance().setAppearanceOverride(appearance);
        expectMatchesGolden(renderedImage(*button->popover()),
                            appearance == Appearance::light ? "handoff-task-popover-open-light" : "handoff-task-popover-open-dark");
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

} // namespace
} // namespace tovrin
