#include "OrvelUI/Handoff/SendMenu.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using Kind = HandoffAction::Kind;

// Linear configured with its token; Jira configured without one.
class SendMenuViews : public ThemeSheetTest {
protected:
    SendMenuViews() {
        Settings edited = settings.current();
        edited.integrations.linearTeamID = "team-1";
        edited.integrations.linearTeamName = "Design";
        edited.integrations.jira.site = "acme";
        edited.integrations.jira.email = "me@acme.test";
        edited.integrations.jira.projectID = "10";
        edited.integrations.jira.issueTypeID = "3";
        settings.save(edited);
        keychain.write(TaskTargets::keychainService(TaskTarget::linear), TaskTargets::keychainAccount(TaskTarget::linear),
                       "lin_key", "Tovrin Linear key");
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **Send the deck** [0:10]\n- **Book the room** [0:20]\n");
    }

    std::unique_ptr<HandoffController> controller(HandoffAction last) {
        auto made = std::make_unique<HandoffController>(queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; });
        made->setLast(last);
        made->copyText = [this](const std::string& text) { copied.push_back(text); };
        made->copyEmailTexts = [this](const Handoff::Email& email) { copied.push_back(email.text); };
        return made;
    }

    SendMenu* menuFor(HandoffController& handoff, std::optional<std::vector<HandoffTask>> only) {
        return new SendMenu(handoff, settings, keychain, [this] { return std::optional(context); }, std::move(only), [] {});
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffContext context;
    std::vector<std::string> copied;
};

TEST_F(SendMenuViews, theSplitControlForEachLastWayOut) {
    const auto tasks = context.tasks();
    std::vector<std::unique_ptr<HandoffController>> controllers;
    ThemeSheet sheet(560);
    const std::vector<std::pair<const char*, HandoffAction>> samples{
        {"copy for email", HandoffAction::of(Kind::copyEmail)},
        {"linear, connected", HandoffAction::task(TaskTarget::linear)},
        {"jira, token gone", HandoffAction::task(TaskTarget::jira)},
        {"codex", HandoffAction::of(Kind::codex)},
        {"email", HandoffAction::of(Kind::email)},
    };
    for (const auto& [caption, last] : samples) {
        controllers.push_back(controller(last));
        sheet.add(caption, menuFor(*controllers.back(), std::vector<HandoffTask>{tasks[0]}));
    }
    controllers.push_back(controller(HandoffAction::of(Kind::copyMarkdown)));
    auto* busy = menuFor(*controllers.back(), tasks);
    sheet.add("while sending", busy);
    busy->setEnabled(false);
    expectGoldenInBothAppearances(sheet, "handoff-send-menu");
}

TEST_F(SendMenuViews, theMainButtonRepeatsTheLastUsableWayOutForTheTasks) {
    auto handoff = controller(HandoffAction::task(TaskTarget::jira));
    std::unique_ptr<SendMenu> menu(menuFor(*handoff, std::vector<HandoffTask>{context.tasks()[1]}));
    EXPECT_EQ(menu->mainAction(), HandoffAction::of(Kind::copyEmail)) << "Jira has no token";
    EXPECT_EQ(menu->mainTitle(), "Copy for Email");
    menu->performMain();
    EXPECT_EQ(copied.back(), Handoff::email(context, std::vector<HandoffTask>{context.tasks()[1]}).text);

    handoff->setLast(HandoffAction::of(Kind::copyMarkdown));
    EXPECT_EQ(menu->mainTitle(), "Copy as Markdown");
    menu->performMain();
    EXPECT_EQ(copied.back(), Handoff::markdown(context, std::vector<HandoffTask>{context.tasks()[1]}, false));
}

TEST_F(SendMenuViews, theMenuHoldsTheTaskSectionsWithoutShortcuts) {
    auto handoff = controller(HandoffAction::of(Kind::copyEmail));
    std::unique_ptr<SendMenu> menu(menuFor(*handoff, context.tasks()));
    QMenu* shown = menu->menu();
    Q_EMIT shown->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* action : shown->actions()) {
        if (action->isSeparator() && action->text().isEmpty()) continue;
        texts.push_back(action->text().toStdString());
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2 tasks", "Copy for Email", "Copy as Markdown", "Copy as Prompt", "Email\u2026",
                                               "Agents", "Open in Claude", "Open in ChatGPT", "Claude Code", "Codex",
                                               "Task systems", "Send to Linear \u00B7 Design\u2026", "Connect"}));
    // The menu runs what is chosen: the prompt of both tasks.
    shown->actions()[3]->trigger();
    EXPECT_EQ(copied.back(), Handoff::agentPrompt(context, context.tasks(), false));
}

// Each half is a button of its own: it takes the focus, Space or Enter presses it, and Down or
// Alt+Down opens the menu from either half.
TEST_F(SendMenuViews, eachHalfIsAFocusableButtonTheKeyboardPresses) {
    auto handoff = controller(HandoffAction::of(Kind::copyMarkdown));
    std::unique_ptr<SendMenu> menu(menuFor(*handoff, context.tasks()));
    QAbstractButton* action = menu->actionHalf();
    QAbstractButton* more = menu->menuHalf();
    EXPECT_EQ(action->accessibleName(), "Copy as Markdown");
    EXPECT_EQ(action->toolTip(), "Repeat the last way out for these tasks");
    EXPECT_EQ(more->accessibleName(), "More ways to send");
    EXPECT_EQ(more->toolTip(), "Share, copy, or send to an agent or a task system");
    for (QAbstractButton* half : {action, more})
        EXPECT_EQ(half->focusPolicy(), Qt::StrongFocus);

    const struct {
        const char* name;
        QAbstractButton* half;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool copies;
        bool opensMenu;
    } cases[] = {
        {"Space on the main half", action, Qt::Key_Space, Qt::NoModifier, true, false},
        {"Return on the main half", action, Qt::Key_Return, Qt::NoModifier, true, false},
        {"keypad Enter on the main half", action, Qt::Key_Enter, Qt::KeypadModifier, true, false},
        {"Down on the main half", action, Qt::Key_Down, Qt::NoModifier, false, true},
        {"Space on the menu half", more, Qt::Key_Space, Qt::NoModifier, false, true},
        {"Alt+Down on the menu half", more, Qt::Key_Down, Qt::AltModifier, false, true},
        {"Shift+Down does nothing", more, Qt::Key_Down, Qt::ShiftModifier, false, false},
    };
    for (const auto& testCase : cases) {
        copied.clear();
        QKeyEvent press(QEvent::KeyPress, testCase.key, testCase.modifiers, testCase.key == Qt::Key_Space ? " " : "");
        QKeyEvent release(QEvent::KeyRelease, testCase.key, testCase.modifiers, testCase.key == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(testCase.half, &press);
        QApplication::sendEvent(testCase.half, &release);
        EXPECT_EQ(copied.size(), testCase.copies ? 1u : 0u) << testCase.name;
        EXPECT_EQ(menu->menu()->isVisible(), testCase.opensMenu) << testCase.name;
        menu->menu()->hide();
    }
}

} // namespace
} // namespace tovrin
