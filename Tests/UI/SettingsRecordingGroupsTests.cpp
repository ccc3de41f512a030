#include "OrvelUI/Settings/RecordingGroupsViews.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

#include "OrvelCore/Settings/EngineGroups.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class RecordingGroups : public ThemeSheetTest {
protected:
    // Lays the widget out at the page's width with its whole height.
    static void fit(QWidget& widget) {
        widget.setFixedWidth(520);
        widget.show();
        QApplication::processEvents();
        widget.setFixedHeight(widget.layout()->totalHeightForWidth(520));
        QApplication::processEvents();
    }

    static QAbstractButton* button(QWidget& root, const QString& name) {
        for (auto* each : root.findChildren<QAbstractButton*>())
            if ((each->text() == name || each->accessibleName() == name) && each->isVisibleTo(&root)) return each;
        ADD_FAILURE() << "no button " << name.toStdString();
        return nullptr;
    }

    static std::vector<std::string> menuLines(QWidget& root, std::size_t index) {
        const auto pills = root.findChildren<PillMenu*>();
        if (index >= std::size_t(pills.size())) {
            ADD_FAILURE() << "no menu " << index;
            return {};
        }
        const auto menu = pills[qsizetype(index)]->buildMenu();
        std::vector<std::string> lines;
        for (auto* action : menu->actions())
            lines.push_back(action->isSeparator() ? "—"
                                                  : action->text().toStdString() + (action->isChecked() ? " ✓" : "") +
                                                        (action->isEnabled() ? "" : " (off)"));
        return lines;
    }

    static void chooseIn(QWidget& root, std::size_t index, const QString& text) {
        const auto menu = root.findChildren<PillMenu*>()[qsizetype(index)]->buildMenu();
        for (auto* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json", [](const std::string&) {}};
};

TEST_F(RecordingGroups, theTemplatesGroupAndItsEditor) {
    Settings settings;
    settings.recording.noteTemplates = {{"bug", "Steps, then what was expected."}};
    store.save(settings);
    QWidget window;
    auto* group = new NoteTemplateGroupView(store, &window);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(group);
    fit(window);
    expectGoldenInBothAppearances(window, "settings-note-templates");
    EXPECT_EQ(menuLines(*group, 0), (std::vector<std::string>{"Automatic ✓", "Meeting", "Voice note", "App or design review",
                                                              "Bug report", "Process walkthrough", "Custom (off)"}));

    // The Custom template is written and saved, trimmed.
    button(*group, "Write the Custom template…")->click();
    ASSERT_TRUE(group->sheet());
    TemplateEditorSheet& sheet = *group->sheet();
    EXPECT_EQ(sheet.resetButton(), nullptr) << "Custom has no built-in text to go back to";
    sheet.editor()->setPlainText("\n\n  Bullet points only.  \n\n");
    button(sheet, "Save")->click();
    QApplication::processEvents();
    EXPECT_EQ(store.current().recording.noteTemplates.at("custom"), "Bullet points only.");
}

TEST_F(RecordingGroups, theEditorsResetAndCancel) {
    const std::string builtIn(NoteTemplate::defaultGuidance(NoteTemplate::ID::meeting));
    std::optional<std::string> saved;
    TemplateEditorSheet sheet("Meeting", "Short notes.", builtIn, [&](const std::string& text) { saved = text; }, nullptr);
    sheet.show();
    QApplication::processEvents();
    ASSERT_TRUE(sheet.resetButton());
    EXPECT_TRUE(sheet.resetButton()->isEnabled());
    sheet.resetButton()->click();
    EXPECT_EQ(sheet.editor()->toPlainText().toStdString(), builtIn);
    EXPECT_FALSE(sheet.resetButton()->isEnabled()) << "nothing to reset while the text is the built-in one";
    EXPECT_EQ(saved, std::nullopt) << "Reset only refills the editor";
    expectGoldenInBothAppearances(sheet, "settings-template-editor");
    button(sheet, "Cancel")->click();
    EXPECT_EQ(saved, std::nullopt);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

// The instructions are prose: Tab takes the keyboard on to the sheet's buttons, as everywhere
// else, instead of typing a tab the keyboard could never leave by.
TEST_F(RecordingGroups, tabLeavesTheInstructionsForTheButtons) {
    TemplateEditorSheet sheet("Meeting", "Short notes.", "Built-in notes.", nullptr, nullptr);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    sheet.editor()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), sheet.editor());
    // With the text a keyboard gives, which an editor that keeps Tab types.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QStringLiteral("\t"));
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        QApplication::processEvents();
    };
    press(Qt::Key_Tab);
    EXPECT_EQ(sheet.editor()->toPlainText().toStdString(), "Short notes.");
    EXPECT_EQ(QApplication::focusWidget(), sheet.resetButton()) << "Tab goes on to Reset";
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), sheet.editor()) << "and Shift+Tab comes back";
    EXPECT_EQ(sheet.editor()->toPlainText().toStdString(), "Short notes.");
}

TEST_F(RecordingGroups, theToolsGroupsFollowTheirChecks) {
    std::map<SummaryEngine, std::function<void(EngineStatus)>> pending;
    std::function<void(std::vector<CodexModel>)> catalogueReply;
    EngineStatusModel model(
        [&](SummaryEngine engine, std::function<void(EngineStatus)> completion) { pending[engine] = std::move(completion); },
        [&](const std::filesystem::path&, std::function<void(std::vector<CodexModel>)> completion) {
            catalogueReply = std::move(completion);
        });
    FakeWorkspace workspace;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* groups = new EngineGroupsView(store, model, &workspace, nullptr, &window);
    column->addWidget(groups);
    model.refresh();
    fit(window);
    const auto shown = [&window]<typename Kind>(Kind*) {
        int count = 0;
        for (auto* each : window.findChildren<Kind*>()) count += each->isVisibleTo(&window) ? 1 : 0;
        return count;
    };
    int checking = 0;
    for (auto* label : window.findChildren<QLabel*>())
        checking += label->isVisibleTo(&window) && label->text() == "Checking…" ? 1 : 0;
    EXPECT_EQ(checking, 2) << "both tools are being checked";
    EXPECT_EQ(shown(static_cast<PillMenu*>(nullptr)), 0) << "no model rows before the check ends";

    EngineStatus codex;
    codex.executable = "/home/ana/.local/bin/codex";
    codex.version = "0.48.0";
    codex.account = EngineStatus::Account::signedIn;
    pending[SummaryEngine::claude](EngineStatus{});
    pending[SummaryEngine::codex](codex);
    catalogueReply({{"gpt-a", "GPT A", {"low", "medium", "high"}, "medium"}, {"gpt-b", "GPT B", {"minimal", "low"}, "low"}});
    fit(window);
    expectGoldenInBothAppearances(window, "settings-engine-groups");

    button(window, "Install…")->click();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], EngineStatus::setupPages().at(SummaryEngine::claude));
    EXPECT_EQ(menuLines(window, 0), (std::vector<std::string>{"Default ✓", "—", "GPT A", "GPT B"}));
    chooseIn(window, 0, "GPT B");
    EXPECT_EQ(store.current().recording.codexModel, "gpt-b");
    EXPECT_EQ(store.current().recording.codexEffort, "low") << "GPT B cannot reason at medium";
}

// Both tools' groups show the same words ("Install…", "Sign In…", a Model row); a screen
// reader, which hears a control without its group's title, hears each with its tool.
TEST_F(RecordingGroups, theToolsControlsAreEachHeardWithTheirTool) {
    EngineStatus signedOut;
    signedOut.executable = "/usr/bin/tool";
    signedOut.account = EngineStatus::Account::signedOut;
    const struct {
        const char* state;
        EngineStatus status;
        std::vector<std::string> heard; // the controls, in order
    } cases[] = {
        {"not installed", EngineStatus{}, {"Install Claude Code\u2026", "Install Codex\u2026"}},
        {"signed out", signedOut,
         {"Sign In to Claude Code\u2026", "Claude Code model", "Sign In to Codex\u2026", "Codex model", "Reasoning effort"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        std::map<SummaryEngine, std::function<void(EngineStatus)>> pending;
        EngineStatusModel model(
            [&](SummaryEngine engine, std::function<void(EngineStatus)> completion) { pending[engine] = std::move(completion); },
            [&](const std::filesystem::path&, std::function<void(std::vector<CodexModel>)> completion) { completion({}); });
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new EngineGroupsView(store, model, nullptr, nullptr, &window));
        model.refresh();
        pending[SummaryEngine::claude](c.status);
        pending[SummaryEngine::codex](c.status);
        fit(window);
        std::vector<std::string> heard;
        for (auto* control : window.findChildren<QAbstractButton*>()) {
            if (!control->isVisibleTo(&window)) continue;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
            heard.push_back(reader->text(QAccessible::Name).toStdString());
            if (qobject_cast<PillMenu*>(control)) {
                EXPECT_EQ(reader->role(), QAccessible::ComboBox) << heard.back();
            }
        }
        EXPECT_EQ(heard, c.heard);
    }
}

} // namespace
} // namespace tovrin
