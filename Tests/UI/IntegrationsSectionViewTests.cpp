#include "OrvelUI/Settings/IntegrationsSectionView.hpp"

#include <QAccessible>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <fstream>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Settings/JiraConnectSheetView.hpp"
#include "OrvelUI/Settings/MCPServerEditorSheet.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// Lets the content that a rebuild replaced go, so that lookups find only what is shown.
void settleWidgets() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QAbstractButton* buttonTitled(QWidget& view, const QString& title) {
    settleWidgets();
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisibleTo(&view)) return button;
    return nullptr;
}

class IntegrationsViews : public ThemeSheetTest {
protected:
    IntegrationsViews() {
        fs::create_directories(home);
        Settings settings = store.current();
        MCPServerConfig tracker = MCPServerConfig::make("Acme Tracker");
        tracker.transport = MCPServerConfig::Transport::stdio;
        tracker.command = "npx";
        tracker.arguments = {"-y", "@acme/tracker-mcp"};
        tracker.createTool = "create_issue";
        MCPServerConfig notes = MCPServerConfig::make("Notes");
        notes.url = "https://notes.example.com/mcp";
        settings.integrations.mcpServers = {tracker, notes};
        settings.integrations.linearTeamName = "Platform";
        settings.integrations.agentFolder = (home / "code" / "clients" / "a-rather-long-project-name").string();
        store.save(settings);
    }

    // Jira set up far enough for the preview rows to show as connected.
    void configureJira() {
        Settings settings = store.current();
        settings.integrations.jira = {.site = "acme", .email = "ana@acme.test", .projectID = "1", .projectKey = "PLAT",
                                      .projectName = "Platform", .issueTypeID = "3", .issueTypeName = "Task"};
        store.save(settings);
    }

    void configureAsana() {
        Settings settings = store.current();
        settings.integrations.asana = {.user = "Ana Lima", .workspaceID = "W1", .workspaceName = "Acme",
                                       .projectID = "P1", .projectName = "Launch"};
        settings.integrations.notion = {.workspace = "Acme HQ", .databaseID = "db1", .databaseName = "Roadmap",
                                        .titleProperty = "Name"};
        store.save(settings);
    }

    // A sheet may have started a server: it ends before the queue goes.
    ~IntegrationsViews() override { settleBackgroundWork(queue); }

    std::unique_ptr<IntegrationsSectionView> view(std::optional<bool> preview) {
        return std::make_unique<IntegrationsSectionView>(
            IntegrationsSection::Services{store, keychain, queue, home, home / ".config", preview}, host, &workspace, nullptr,
            [this](QWidget*) { return chosenFolder; });
    }

    TemporaryFolder folder;
    fs::path home = folder.path() / "home";
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    MemoryKeychain keychain;
    EngineHost host{queue, {}, folder.path(), folder.path(), nullptr};
    std::optional<fs::path> chosenFolder;
    FakeWorkspace workspace;
};

TEST_F(IntegrationsViews, theSectionConnectedAndNot) {
    ThemeSheet sheet(860);
    auto off = view(false);
    off->load();
    configureJira();
    configureAsana();
    auto on = view(true);
    on->load();
    settleWidgets();
    for (auto* page : {off.get(), on.get()}) {
        page->setFixedWidth(640);
        page->setFixedHeight(page->heightForWidth(640) > 0 ? page->heightForWidth(640) : page->sizeHint().height());
    }
    sheet.add("Linear not connected", off.release());
    sheet.add("Linear connected", on.release());
    expectGoldenInBothAppearances(sheet, "integrations-section");
}

TEST_F(IntegrationsViews, typingAKeyEnablesConnectAndTheFolderShowsItsLastName) {
    auto page = view(std::nullopt);
    page->show();
    auto* connect = buttonTitled(*page, "Connect");
    ASSERT_TRUE(connect);
    EXPECT_FALSE(connect->isEnabled());
    settleWidgets();
    auto* field = page->findChild<QLineEdit*>("linearKey");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    field->textEdited("   ");
    EXPECT_FALSE(connect->isEnabled());
    field->textEdited("lin_api_x");
    EXPECT_TRUE(connect->isEnabled());

    settleWidgets();
    auto* shown = page->findChild<QLabel*>("agentFolder");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "a-rather-long-project-name");
    EXPECT_EQ(shown->toolTip().toStdString(), store.current().integrations.agentFolder);
    chosenFolder = home / "elsewhere";
    buttonTitled(*page, "Choose\u2026")->click();
    EXPECT_EQ(store.current().integrations.agentFolder, (home / "elsewhere").string());
    chosenFolder.reset();
    QApplication::processEvents();
    buttonTitled(*page, "Choose\u2026")->click();
    EXPECT_EQ(store.current().integrations.agentFolder, (home / "elsewhere").string());
}

TEST_F(IntegrationsViews, editOpensTheSheetAndSaveClosesIt) {
    auto page = view(std::nullopt);
    page->show();
    // The second server is not ready yet, so opening it starts nothing.
    std::vector<QAbstractButton*> edits;
    for (auto* button : page->findChildren<QAbstractButton*>())
        if (button->text() == "Edit\u2026" && button->isVisibleTo(page.get())) edits.push_back(button);
    ASSERT_EQ(edits.size(), 2u);
    edits[1]->click();
    ASSERT_TRUE(page->editorSheet());
    EXPECT_TRUE(page->editorSheet()->isVisible());
    EXPECT_EQ(page->editorSheet()->windowTitle(), "MCP Server");
    auto* name = page->editorSheet()->findChild<QLineEdit*>("name");
    ASSERT_TRUE(name);
    name->textEdited("Renamed");
    buttonTitled(*page->editorSheet(), "Save")->click();
    QApplication::processEvents();
    EXPECT_EQ(page->editorSheet(), nullptr);
    EXPECT_FALSE(page->section().editing());
    EXPECT_EQ(store.current().integrations.mcpServers[1].name, "Renamed");
}

// A press and a release on the middle of a shown button, as the pointer gives them: the click
// runs while the button's own event is still being delivered.
void press(QAbstractButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    const QPointF at = QRectF(button->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &up);
}

QAbstractButton* buttonNamed(QWidget& view, const QString& name) {
    settleWidgets();
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name && button->isVisibleTo(&view)) return button;
    return nullptr;
}

QLineEdit* shownField(QWidget& view, const char* name) {
    settleWidgets();
    for (auto* field : view.findChildren<QLineEdit*>(name))
        if (field->isVisibleTo(&view)) return field;
    return nullptr;
}

// Every control that builds the sheet's form anew is pressed on the form it replaces: the
// transport, adding and removing a header, reading and copying a value, connecting.
TEST_F(IntegrationsViews, eachControlThatReshapesTheServerSheetCanBePressed) {
    auto page = view(std::nullopt);
    page->show();
    settleWidgets();
    PillMenu* add = nullptr;
    for (auto* menu : page->findChildren<PillMenu*>())
        if (menu->accessibleName() == "Add an MCP Server") add = menu;
    ASSERT_TRUE(add);
    const auto items = add->buildMenu();
    for (QAction* action : items->actions())
        if (action->text() == "New Server\u2026") action->trigger();
    settleWidgets();
    QWidget* sheet = page->editorSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(shownField(*sheet, "url"));

    press(buttonTitled(*sheet, "Command"));
    EXPECT_TRUE(shownField(*sheet, "command"));
    EXPECT_TRUE(shownField(*sheet, "arguments"));
    EXPECT_FALSE(shownField(*sheet, "url"));
    EXPECT_FALSE(buttonTitled(*sheet, "Add")) << "a command has no headers";
    press(buttonTitled(*sheet, "URL"));
    EXPECT_TRUE(shownField(*sheet, "url"));

    auto* header = shownField(*sheet, "newHeader");
    ASSERT_TRUE(header);
    header->textEdited("X-Api-Key");
    press(buttonTitled(*sheet, "Add"));
    EXPECT_TRUE(shownField(*sheet, "header:X-Api-Key"));
    ASSERT_TRUE(shownField(*sheet, "newHeader"));
    EXPECT_EQ(shownField(*sheet, "newHeader")->text(), "");
    ASSERT_TRUE(buttonTitled(*sheet, "Add"));
    EXPECT_FALSE(buttonTitled(*sheet, "Add")->isEnabled()) << "nothing typed in the new form";
    press(buttonNamed(*sheet, "Remove X-Api-Key"));
    EXPECT_FALSE(shownField(*sheet, "header:X-Api-Key"));
    press(buttonNamed(*sheet, "Remove Authorization"));
    EXPECT_FALSE(shownField(*sheet, "header:Authorization"));
    // Away from the form that had the Add button and back.
    press(buttonTitled(*sheet, "Command"));
    press(buttonTitled(*sheet, "URL"));
    press(buttonTitled(*sheet, "Connect"));
    settleWidgets();
    auto* status = sheet->findChild<QLabel*>("status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), "Use an https address, or http to this computer");
    press(buttonTitled(*sheet, "Cancel"));
    settleWidgets();
    EXPECT_EQ(page->editorSheet(), nullptr);

    // An entry from another app: its read and copy buttons, each gone once it has done its work.
    host.environment = {{"SHELL", "/bin/sh"}, {"HOME", home.string()}};
    std::ofstream(home / ".profile") << "export NOTES_TOKEN=tok-1\n";
    MCPServerConfig imported = MCPServerConfig::make("Notes");
    imported.url = "https://notes.example.com/mcp";
    imported.headerNames = {"Authorization", "X-Workspace"};
    imported.environment = {{"bearer_token_env_var", "NOTES_TOKEN"}};
    std::optional<MCPServerConfig> saved;
    std::map<std::string, std::string> savedHeaders;
    MCPServerEditorSheet fresh(MCPEditing{imported, true, {{"X-Workspace", "w1"}}, "Codex"}, keychain, host,
                               {[&](const MCPServerConfig& config, const std::map<std::string, std::string>& headers,
                                    const std::set<std::string>&) {
                                    saved = config;
                                    savedHeaders = headers;
                                },
                                nullptr, nullptr},
                               nullptr);
    fresh.show();
    press(buttonTitled(fresh, "Copy from Codex"));
    EXPECT_FALSE(buttonTitled(fresh, "Copy from Codex"));
    ASSERT_TRUE(shownField(fresh, "header:X-Workspace"));
    EXPECT_EQ(shownField(fresh, "header:X-Workspace")->text(), "w1");
    press(buttonTitled(fresh, "Read NOTES_TOKEN"));
    queue.runUntil([&] { return !fresh.editor().headers().at("Authorization").empty(); });
    EXPECT_FALSE(buttonTitled(fresh, "Read NOTES_TOKEN"));
    ASSERT_TRUE(shownField(fresh, "header:Authorization"));
    EXPECT_EQ(shownField(fresh, "header:Authorization")->text(), "Bearer tok-1");
    press(buttonTitled(fresh, "Save"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(savedHeaders, (std::map<std::string, std::string>{{"Authorization", "Bearer tok-1"}, {"X-Workspace", "w1"}}));
}

// What the person types after a change that builds the server sheet's form anew, or after a
// header edit that needs no new form, goes to the control they clicked or tabbed to, never to
// the panel around the form.
TEST_F(IntegrationsViews, theServerSheetKeepsTheFocusWhereThePersonWentAcrossItsRebuilds) {
    using Sheet = MCPServerEditorSheet;
    // A field by its name, a button by what it reads as.
    const auto focusName = [] {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) return std::string("(nothing)");
        if (auto* button = qobject_cast<QAbstractButton*>(focused))
            return (button->accessibleName().isEmpty() ? button->text() : button->accessibleName()).toStdString();
        return focused->objectName().toStdString();
    };
    const auto type = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        settleWidgets();
    };
    const auto click = [](Sheet& sheet, const char* name) {
        QLineEdit* field = shownField(sheet, name);
        ASSERT_TRUE(field) << name;
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        settleWidgets();
    };
    const auto key = [](Qt::Key pressed) {
        QTest::keyClick(QApplication::focusWidget(), pressed);
        settleWidgets();
    };
    const auto tabTo = [](QAbstractButton* button) {
        ASSERT_TRUE(button);
        button->setFocus(Qt::TabFocusReason);
        settleWidgets();
    };
    struct Case {
        const char* name;
        std::function<void(Sheet&)> act;
        std::string focused;
        bool sameForm; // the form was not built anew
        QString typed;  // then typed into the focus; empty for a button
        std::function<std::string(MCPServerEditor&)> stored;
        std::string expected;
    };
    const auto header = [](const char* name) {
        return [name](MCPServerEditor& editor) {
            const auto& headers = editor.headers();
            return headers.contains(name) ? headers.at(name) : std::string("(no such header)");
        };
    };
    const Case cases[] = {
        {"a click from a header's value back to Name",
         [&](Sheet& sheet) {
             click(sheet, "url");
             type("https://tracker.example.com/mcp");
             click(sheet, "name");
             type("Alpha");
             click(sheet, "header:Authorization");
             type("Bearer k");
             click(sheet, "name");
         },
         "name", true, "Beta", [](MCPServerEditor& editor) { return editor.config().name; }, "AlphaBeta"},
        {"Tab out of a header's value",
         [&](Sheet& sheet) {
             click(sheet, "header:Authorization");
             type("Bearer k");
             key(Qt::Key_Tab);
         },
         "newHeader", true, "X-Team", [](MCPServerEditor& editor) { return editor.newHeader(); }, "X-Team"},
        {"the transport chosen from the keyboard",
         [&](Sheet& sheet) {
             tabTo(buttonTitled(sheet, "Command"));
             key(Qt::Key_Space);
         },
         "Command", false, "", nullptr, ""},
        {"a header added with Return",
         [&](Sheet& sheet) {
             click(sheet, "newHeader");
             type("X-Api-Key");
             key(Qt::Key_Return);
         },
         "header:X-Api-Key", false, "v1", header("X-Api-Key"), "v1"},
        {"a header added with Return once Save is enabled",
         [&](Sheet& sheet) {
             click(sheet, "name");
             type("Tracker");
             click(sheet, "url");
             type("https://tracker.example.com/mcp");
             ASSERT_TRUE(sheet.editor().canSave());
             click(sheet, "newHeader");
             type("X-C");
             key(Qt::Key_Return);
         },
         "header:X-C", false, "v2", header("X-C"), "v2"},
        {"a connection made from the keyboard, Space pressed again while it runs",
         [&](Sheet& sheet) {
             click(sheet, "url");
             type("http://127.0.0.1:9/mcp");
             tabTo(buttonTitled(sheet, "Connect"));
             key(Qt::Key_Space);
             ASSERT_TRUE(sheet.editor().connecting());
             EXPECT_EQ(focusName(), "Connecting\u2026");
             auto* waiting = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
             ASSERT_TRUE(waiting);
             QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(waiting);
             ASSERT_TRUE(heard);
             EXPECT_TRUE(heard->state().disabled) << "a screen reader hears it as available while it connects";
             key(Qt::Key_Space); // a try again, which must not fall to Cancel
             EXPECT_TRUE(sheet.isVisible());
             queue.runUntil([&] { return !sheet.editor().connecting(); });
             settleWidgets();
         },
         "Connect", false, "", nullptr, ""},
        {"a header removed from the keyboard",
         [&](Sheet& sheet) {
             click(sheet, "newHeader");
             type("X-Api-Key");
             key(Qt::Key_Return);
             tabTo(buttonNamed(sheet, "Remove Authorization"));
             key(Qt::Key_Space);
         },
         "Remove X-Api-Key", false, "", nullptr, ""},
        {"a connection's answer while Name is typed",
         [&](Sheet& sheet) {
             click(sheet, "url");
             type("http://127.0.0.1:9/mcp");
             tabTo(buttonTitled(sheet, "Connect"));
             key(Qt::Key_Space);
             click(sheet, "name");
             type("Al");
             queue.runUntil([&] { return !sheet.editor().connecting(); });
             settleWidgets();
         },
         "name", false, "pha", [](MCPServerEditor& editor) { return editor.config().name; }, "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(MCPEditing{MCPServerConfig::make(""), true, {}, std::nullopt}, keychain, host, {}, nullptr);
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        settleWidgets();
        auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QPointer<QWidget> built = scroll->widget();
        c.act(sheet);
        if (HasFatalFailure()) return;
        QWidget* form = scroll->widget();
        EXPECT_TRUE(sheet.isVisible()) << "the sheet closed";
        EXPECT_EQ(focusName(), c.focused);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget())) << "the focus left the form";
        if (!c.typed.isEmpty()) {
            type(c.typed);
            EXPECT_EQ(c.stored(sheet.editor()), c.expected);
            QLineEdit* shown = shownField(sheet, c.focused.c_str());
            EXPECT_TRUE(shown) << "no field " << c.focused;
            if (shown) EXPECT_EQ(shown->text().toStdString(), c.expected);
        }
        settleWidgets();
        EXPECT_EQ(scroll->widget(), form) << "a rebuild after the keys were typed";
        if (c.sameForm) {
            EXPECT_EQ(built.data(), form) << "a header edit built the form anew";
        }
        if (std::string_view(c.name).starts_with("a click")) {
            sheet.grab().save(QString(TOVRIN_BINARY_DIR) + "/mcp-server-sheet-after-header-edit.png");
        }
    }
}

TEST_F(IntegrationsViews, theTokenLinkOpensItsPageOnly) {
    SettingsField field("typed", "", 200, nullptr);
    TokenLink link(std::string(TokenPages::notion), "Notion", &workspace, nullptr);
    link.click();
    EXPECT_EQ(workspace.opened, std::vector<std::string>{std::string(TokenPages::notion)});
    EXPECT_EQ(field.text(), "typed");
    EXPECT_EQ(link.toolTip(), "Opens the page where you make one");
}

TEST_F(IntegrationsViews, theEditorSheetForANewImportAndAStoredServerWithTools) {
    MCPServerConfig imported = MCPServerConfig::make("Notes");
    imported.url = "https://notes.example.com/mcp";
    imported.headerNames = {"Authorization", "X-Workspace"};
    imported.environment = {{"bearer_token_env_var", "NOTES_TOKEN"}};
    MCPServerEditorSheet fresh(MCPEditing{imported, true, {{"X-Workspace", "w1"}}, "Codex"}, keychain, host, {},
                               nullptr);
    // The sheet opens with the keyboard on its Name, whose caret stays lit for the picture.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    fresh.show(); // laid out as the user sees it
    settleWidgets();
    expectGoldenInBothAppearances(fresh, "integrations-mcp-editor-import");
    QApplication::setCursorFlashTime(flashTime);

    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python)) GTEST_SKIP() << "python3 is not installed; it runs the MCP tracker fake";
    MCPServerConfig stored = MCPServerConfig::make("Acme Tracker");
    stored.transport = MCPServerConfig::Transport::stdio;
    stored.command = python.string();
    stored.arguments = {(fs::path(TOVRIN_SOURCE_DIR) / "Tests/Settings/Fixtures/mcp_tracker_fake.py").string()};
    stored.createTool = "create_issue";
    MCPServerEditorSheet sheet(MCPEditing{stored, false, {}, std::nullopt}, keychain, host, {}, nullptr);
    sheet.editor().connect();
    queue.runUntil([&] { return !sheet.editor().connecting(); });
    sheet.editor().setSource(MCPServerEditor::Section::create, "project", MCPField::Source::fixed);
    // The fixture's path differs between checkouts: the command field shows a fixed text.
    sheet.editor().setCommand("python3");
    sheet.editor().setArguments("tracker.py");
    sheet.editor().changed.emit();
    QApplication::processEvents();
    expectGoldenInBothAppearances(sheet, "integrations-mcp-editor-tools");

    // Every control of the stored server's sheet is heard by its job, and none sounds like
    // another: the server's Remove is not heard like a header's.
    std::vector<std::string> names;
    for (auto* control : sheet.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&sheet) || !(control->focusPolicy() & Qt::TabFocus)) continue;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
        if (!reader || reader->role() == QAccessible::ScrollBar) continue;
        names.push_back(reader->text(QAccessible::Name).toStdString() + " (" + std::to_string(int(reader->role())) + ")");
    }
    for (const auto& name : names) {
        EXPECT_FALSE(name.starts_with(" (")) << ::testing::PrintToString(names);
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << " in " << ::testing::PrintToString(names);
    }
    for (const std::string& expected : {"Remove Server (" + std::to_string(int(QAccessible::Button)) + ")",
                                       "project value (" + std::to_string(int(QAccessible::ComboBox)) + ")"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " among "
                                                                                 << ::testing::PrintToString(names);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(IntegrationsViews, jiraConnectOpensItsSheetWithTheStoredSiteAndEmail) {
    Settings settings = store.current();
    settings.integrations.jira = {.site = "https://acme.atlassian.net", .email = "ana@acme.test"};
    store.save(settings);
    auto page = view(std::nullopt);
    page->show();
    buttonTitled(*page, "Connect\u2026")->click();
    settleWidgets();
    auto* sheet = page->jiraRows()->connectSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("site")->text(), "https://acme.atlassian.net");
    // Each field is heard by the label beside it, not by its placeholder or nothing.
    for (const auto& [field, name] : {std::pair{"site", "Site"}, std::pair{"email", "Email"}, std::pair{"token", "API token"}}) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(sheet->findChild<QLineEdit*>(field));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), name) << field;
    }
    auto* connect = buttonTitled(*sheet, "Connect");
    ASSERT_TRUE(connect);
    EXPECT_FALSE(connect->isEnabled()); // no token yet
    sheet->findChild<QLineEdit*>("token")->textEdited("t");
    EXPECT_TRUE(connect->isEnabled());
    buttonTitled(*sheet, "Get a Token")->click();
    EXPECT_EQ(workspace.opened, std::vector<std::string>{std::string(TokenPages::jira)});
    if (auto* focused = QApplication::focusWidget()) focused->clearFocus(); // no blinking caret in the picture
    expectGoldenInBothAppearances(*sheet, "integrations-jira-connect");
    buttonTitled(*sheet, "Cancel")->click();
    settleWidgets();
    EXPECT_EQ(page->jiraRows()->connectSheet(), nullptr);
    EXPECT_FALSE(store.current().integrations.jira.site.empty());
}

} // namespace
} // namespace tovrin

#include "OrvelUI/Settings/NotionFieldsSheetView.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"

namespace tovrin {
namespace {

TEST_F(IntegrationsViews, theNotionFieldsSheetWithAStatusChosen) {
    const NotionClient::Database database{"db1",
                                          "Product tasks",
                                          {{"Name", "title", {}, {}},
                                           {"Notes", "rich_text", {}, {}},
                                           {"Stage", "status", {"Backlog", "Next", "Done"}, {"Next"}},
                                           {"Where", "url", {}, {}}}};
    std::optional<NotionSettings> saved;
    NotionFieldsSheetView view(database, {.databaseID = "db1", .databaseName = "Product tasks"},
                               [&](const NotionSettings& s) { saved = s; }, nullptr);
    auto* save = buttonTitled(view, "Save");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled()); // no title property yet
    view.sheet().chooseTitle("Name");
    view.sheet().chooseStatus(database.properties[2]);
    view.sheet().chooseLink("Where");
    // The view draws the sheet's state anew when a menu closes; here it is asked directly.
    NotionFieldsSheetView drawn(database, view.sheet().settings(), [&](const NotionSettings& s) { saved = s; }, nullptr);
    EXPECT_TRUE(buttonTitled(drawn, "Save")->isEnabled());
    // Each drop-down is heard by what it sets, its choice as the value; the status value menu
    // shows the first to-do option.
    QStringList menus;
    QStringList values;
    for (auto* menu : drawn.findChildren<PillMenu*>()) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->role(), QAccessible::ComboBox) << menu->title().toStdString();
        menus << reader->text(QAccessible::Name);
        values << reader->text(QAccessible::Value);
    }
    EXPECT_EQ(menus, (QStringList{"Title", "Description", "Status", "Status for new pages", "Link"}));
    EXPECT_EQ(values, (QStringList{"Name", "None", "Stage", "Next", "Where"}));
    expectGoldenInBothAppearances(drawn, "integrations-notion-fields");
    buttonTitled(drawn, "Save")->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->statusValue, "Next");
    EXPECT_EQ(saved->databaseName, "Product tasks");
}

// Choosing in a drop-down makes the rows anew: the keyboard stays on the drop-down that sets
// the same field, also when the choice adds the status value's menu beside it.
TEST_F(IntegrationsViews, theNotionFieldsSheetKeepsTheKeyboardOnTheMenuItChoseIn) {
    const NotionClient::Database database{
        "db1", "Product tasks", {{"Name", "title", {}, {}}, {"Stage", "status", {"Backlog", "Next"}, {"Next"}}}};
    NotionFieldsSheetView view(
        database, {.databaseID = "db1", .databaseName = "Product tasks"}, [](const NotionSettings&) {}, nullptr);
    view.show();
    settleWidgets();
    const auto menuNamed = [&](const QString& name) -> PillMenu* {
        for (auto* menu : view.findChildren<PillMenu*>())
            if (menu->isVisibleTo(&view) && menu->accessibleName() == name) return menu;
        return nullptr;
    };
    for (const auto& [field, choice] : {std::pair{"Title", "Name"}, std::pair{"Status", "Stage"}}) {
        SCOPED_TRACE(field);
        PillMenu* menu = menuNamed(field);
        ASSERT_TRUE(menu);
        menu->setFocus(Qt::TabFocusReason);
        settleWidgets();
        const std::unique_ptr<QMenu> items = menu->buildMenu();
        QAction* chosen = nullptr;
        for (QAction* action : items->actions())
            if (action->text() == choice) chosen = action;
        ASSERT_TRUE(chosen);
        chosen->trigger();
        settleWidgets();
        PillMenu* remade = menuNamed(field);
        ASSERT_TRUE(remade);
        EXPECT_EQ(remade->accessibleDescription(), choice);
        EXPECT_EQ(QApplication::focusWidget(), remade)
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
    EXPECT_TRUE(menuNamed("Status for new pages"));
}

// What a screen reader hears at each Tab stop of the Notion fields sheet: every control by its
// job (a drop-down by its row's label, its value apart), as the kind of control it is.
TEST_F(IntegrationsViews, eachStopOfTheNotionFieldsSheetIsHeardByItsJobAndKind) {
    const NotionClient::Database database{
        "db1",
        "Product tasks",
        {{"Name", "title", {}, {}}, {"Notes", "rich_text", {}, {}}, {"Stage", "status", {"Backlog", "Next"}, {"Next"}}}};
    NotionFieldsSheetView view(
        database, {.databaseID = "db1", .databaseName = "Product tasks"}, [](const NotionSettings&) {}, nullptr);
    view.show();
    settleWidgets();
    std::vector<QWidget*> stops;
    for (QWidget* widget = view.nextInFocusChain(); widget != &view; widget = widget->nextInFocusChain())
        if (widget->isVisibleTo(&view) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            stops.push_back(widget);
    ASSERT_FALSE(stops.empty());
    for (QWidget* stop : stops) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(stop);
        ASSERT_NE(heard, nullptr);
        const QString name = heard->text(QAccessible::Name);
        SCOPED_TRACE(stop->metaObject()->className() + (" '" + name.toStdString() + "'"));
        EXPECT_FALSE(name.isEmpty());
        for (const auto role : {QAccessible::Client, QAccessible::StaticText, QAccessible::Grouping, QAccessible::NoRole})
            EXPECT_NE(heard->role(), role);
        if (auto* menu = dynamic_cast<PillMenu*>(stop)) {
            EXPECT_NE(name, menu->title()) << "named by its value";
        }
    }
}

// A drop-down that shows a name from a task service (a Notion property or database, a Jira
// issue type) shows it as the service writes it, in any interface language: a property called
// "Name" is no "Nombre" in Spanish, nor an issue type "Task" a "Tarea".
TEST_F(IntegrationsViews, theNamesFromTheServicesShowAsWrittenInASpanishInterface) {
    useInterfaceLanguage("es");
    configureJira();
    configureAsana();
    Settings settings = store.current();
    settings.integrations.notion.databaseName = "Tasks";
    store.save(settings);
    auto page = view(true);
    page->load();
    page->show();
    const NotionClient::Database database{
        "db1", "Tasks", {{"Name", "title", {}, {}}, {"Notes", "rich_text", {}, {}}}};
    NotionFieldsSheetView sheet(database,
                                {.databaseID = "db1", .databaseName = "Tasks", .titleProperty = "Name",
                                 .descriptionProperty = "Notes"},
                                [](const NotionSettings&) {}, nullptr);
    sheet.show();
    settleWidgets();
    std::vector<std::string> shown;
    for (QWidget* root : {static_cast<QWidget*>(page.get()), static_cast<QWidget*>(&sheet)})
        for (const PillMenu* menu : root->findChildren<PillMenu*>())
            if (menu->isVisibleTo(root)) shown.push_back(menu->title().toStdString());
    const struct {
        const char* what;
        const char* written;
        const char* translated;
    } cases[] = {{"Jira's issue type", "Task", "Tarea"},
                 {"the Notion database", "Tasks", "Tareas"},
                 {"the Notion title property", "Name", "Nombre"},
                 {"the Notion description property", "Notes", "Notas"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.written), shown.end()) << ::testing::PrintToString(shown);
        EXPECT_EQ(std::find(shown.begin(), shown.end(), c.translated), shown.end()) << ::testing::PrintToString(shown);
    }
    useInterfaceLanguage("en");
}

// The sheet opens on its first field, where the choosing starts, and Tab goes down the fields
// before Cancel and Save, as they stand; the rows made anew by a choice keep that order.
TEST_F(IntegrationsViews, theNotionFieldsSheetOpensOnItsFirstFieldAndTabGoesDownTheFieldsThenTheButtons) {
    const NotionClient::Database database{"db1",
                                          "Product tasks",
                                          {{"Name", "title", {}, {}},
                                           {"Notes", "rich_text", {}, {}},
                                           {"Stage", "status", {"Backlog", "Next"}, {"Next"}},
                                           {"Where", "url", {}, {}}}};
    NotionFieldsSheetView view(database, {.databaseID = "db1", .databaseName = "Product tasks", .titleProperty = "Name"},
                               [](const NotionSettings&) {}, nullptr);
    view.show();
    settleWidgets();
    const auto heard = [](const QWidget* control) {
        if (!control) return std::string("(nothing)");
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control));
        return reader ? reader->text(QAccessible::Name).toStdString() : std::string();
    };
    EXPECT_EQ(heard(QApplication::focusWidget()), "Title") << "the keyboard on opening";

    const auto order = [&] {
        std::vector<std::string> names;
        for (const QWidget* stop : KeyboardFocus::tabStops(view)) names.push_back(heard(stop));
        return names;
    };
    const std::vector<std::string> fieldsThenButtons{"Title", "Description", "Status", "Link", "Cancel", "Save"};
    EXPECT_EQ(order(), fieldsThenButtons);
    // Tab from each stop, as the keyboard goes.
    std::vector<std::string> walked;
    QWidget* stop = QApplication::focusWidget();
    for (std::size_t press = 0; press < fieldsThenButtons.size() && stop; ++press) {
        walked.push_back(heard(stop));
        QTest::keyClick(stop, Qt::Key_Tab);
        stop = QApplication::focusWidget();
    }
    EXPECT_EQ(walked, fieldsThenButtons);

    // Choosing a status adds its value's menu beside it and makes the rows anew.
    PillMenu* status = nullptr;
    for (auto* menu : view.findChildren<PillMenu*>())
        if (menu->isVisibleTo(&view) && menu->accessibleName() == "Status") status = menu;
    ASSERT_TRUE(status);
    const std::unique_ptr<QMenu> items = status->buildMenu();
    for (QAction* action : items->actions())
        if (action->text() == "Stage") action->trigger();
    settleWidgets();
    EXPECT_EQ(order(), (std::vector<std::string>{"Title", "Description", "Status", "Status for new pages", "Link",
                                                 "Cancel", "Save"}));
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// Every control of the page, as a screen reader lists them: its name, which must say what it
// does on its own, since the page holds a Connect, a key field and a Disconnect per service.
std::vector<std::string> spokenControls(QWidget& page) {
    settleWidgets();
    std::vector<std::string> names;
    for (auto* control : page.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&page) || control->focusPolicy() == Qt::NoFocus) continue;
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control)) continue;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
        names.push_back(reader ? reader->text(QAccessible::Name).toStdString() : std::string());
    }
    return names;
}

TEST_F(IntegrationsViews, eachControlIsNamedForWhatItDoesAndNoTwoAlike) {
    auto off = view(std::nullopt);
    off->load();
    configureJira();
    configureAsana();
    auto on = view(true);
    on->load();
    const struct {
        const char* page;
        IntegrationsSectionView* view;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing connected", off.get(),
         {"Linear API key", "Connect Linear", "Connect Jira…", "Asana API key", "Connect Asana", "Get a Token for Asana",
          "Notion API key", "Connect Notion", "Get a Token for Notion", "Edit Acme Tracker…", "Edit Notes…"}},
        {"all connected", on.get(),
         {"Team", "Disconnect Linear", "Disconnect Jira", "Project", "Issue type", "Disconnect Asana",
          "Project", "Section", "Disconnect Notion", "Database"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        c.view->show();
        const auto names = spokenControls(*c.view);
        for (const auto& name : c.expected)
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
                << "'" << name << "' among " << ::testing::PrintToString(names);
        for (const auto& name : names) {
            EXPECT_FALSE(name.empty()) << ::testing::PrintToString(names);
            if (name == "Project") continue; // Jira's and Asana's, each in its service's group
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << " in " << ::testing::PrintToString(names);
        }
    }
}

} // namespace
} // namespace tovrin
