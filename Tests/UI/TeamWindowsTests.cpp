#include "OrvelUI/Team/TeamWindows.hpp"

#include <QAccessible>
#include <QApplication>
#include <QShortcut>

#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TeamServiceDouble.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class TeamWindowsViews : public ThemeSheetTest {
protected:
    TeamSettings bucket() const {
        TeamSettings team;
        team.endpoint = "https://fra1.digitaloceanspaces.com";
        team.bucket = "acme-recordings";
        team.memberName = "Ann Lee";
        return team;
    }

    TeamSettings workspace(const std::string& role) const {
        TeamSettings team;
        team.workspaceID = "ws-1";
        team.workspaceName = "Acme Studio";
        team.hostedMemberName = "Ann Lee";
        team.role = role;
        return team;
    }

    ScopedLocale zone{"en_US", "UTC"};
    ScopedEnvironment service{std::map<std::string, std::string>{{"TOVRIN_SERVICE_URL", "https://127.0.0.1:8787"}}};
    std::vector<std::unique_ptr<TeamStorageForm>> storageForms;
    std::vector<std::unique_ptr<JoinTeamForm>> joinForms;
    std::function<void(std::optional<std::string>)> finishCheck;
    TeamStorageForm::Check check = [this](const TeamSettings&, const TeamKeychain::Keys&, auto done) {
        finishCheck = done;
    };
};

TEST_F(TeamWindowsViews, theTeamStorageWindowInEachState) {
    ThemeSheet sheet(720 + 40);
    auto add = [&](const char* caption, std::optional<TeamKeychain::Keys> keys,
                   const std::function<void(TeamStorageForm&)>& change) {
        storageForms.push_back(std::make_unique<TeamStorageForm>(bucket(), keys, std::nullopt));
        change(*storageForms.back());
        sheet.add(caption, new TeamStorageView(*storageForms.back(), check, [] {}, nullptr));
    };
    add("empty", std::nullopt, [](TeamStorageForm& form) { form.team = TeamSettings{}; });
    add("testing", TeamKeychain::Keys{"DO00EXAMPLE", "secret"}, [&](TeamStorageForm& form) { form.test(check); });
    add("connected", TeamKeychain::Keys{"DO00EXAMPLE", "secret"}, [&](TeamStorageForm& form) {
        form.team.uploadAll = true;
        form.test(check);
        finishCheck(std::nullopt);
    });
    add("failed", TeamKeychain::Keys{"DO00EXAMPLE", "secret"}, [&](TeamStorageForm& form) {
        form.test(check);
        finishCheck("HTTP 403: <?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>SignatureDoesNotMatch</Code>"
                    "<Message>The request signature we calculated does not match the signature you provided. "
                    "Check your key and signing method.</Message></Error>");
    });
    expectGoldenInBothAppearances(sheet, "team-storage-window");
}

// The Spanish window: every label, button and state text has its translation.
TEST_F(TeamWindowsViews, theTeamStorageWindowInSpanish) {
    useInterfaceLanguage("es");
    ThemeSheet sheet(720 + 40);
    storageForms.push_back(
        std::make_unique<TeamStorageForm>(bucket(), TeamKeychain::Keys{"DO00EXAMPLE", "secret"}, std::nullopt));
    storageForms.back()->test(check);
    finishCheck(std::nullopt);
    sheet.add("conectado", new TeamStorageView(*storageForms.back(), check, [] {}, nullptr));
    expectGoldenInBothAppearances(sheet, "team-storage-window-es");
    useInterfaceLanguage("en");
}

TEST_F(TeamWindowsViews, theJoinWindowInEachState) {
    ThemeSheet sheet(700);
    auto add = [&](const char* caption, TeamSettings team, const std::string& link,
                   const std::function<void(JoinTeamForm&)>& change) {
        joinForms.push_back(std::make_unique<JoinTeamForm>(team, link, std::string("Ann Lee"), JoinTeamForm::Actions{}));
        change(*joinForms.back());
        auto* view = new JoinTeamView(*joinForms.back(), nullptr);
        view->refresh();
        sheet.add(caption, view);
    };
    add("join", TeamSettings{}, "", [](JoinTeamForm&) {});
    add("not a link", workspace("owner"), "https://example.com/x", [](JoinTeamForm&) {});
    add("moving", workspace("owner"), "https://127.0.0.1:8787/join/Welcome1",
        [](JoinTeamForm& form) { form.failure = "Eres la única persona que administra Acme Studio. Antes de unirte a "
                                                "otro equipo, invita a alguien como administrador."; });
    add("owner", workspace("owner"), "",
        [](JoinTeamForm& form) { form.inviteNote = "Enlace copiado. Sirve para 25 personas durante 7 días."; });
    add("member", workspace("member"), "", [](JoinTeamForm& form) {
        form.failure = "No se pudo contactar con Tovrin para salir del equipo. Inténtalo de nuevo cuando haya conexión.";
    });
    expectGoldenInBothAppearances(sheet, "join-team-window");
}

TEST_F(TeamWindowsViews, testAndSaveFollowTheFieldsAndSaveKeepsTheWindowOpenOnAFailure) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    MemoryKeychain keychain;
    int saved = 0;
    TeamStorageWindow window({store, &keychain, std::nullopt, check, nullptr, [] { return std::optional<std::string>("Ann Lee"); }});
    window.onSaved = [&] { ++saved; };
    window.show();
    TeamStorageView& view = *window.view();
    EXPECT_EQ(window.window()->windowTitle(), "Team Storage");
    EXPECT_EQ(window.window()->width(), 560);
    EXPECT_EQ(view.field(5)->text(), "Ann Lee") << "the account's name when the settings hold none";
    EXPECT_FALSE(view.testButton()->isEnabled());
    EXPECT_FALSE(view.saveButton()->isEnabled());
    struct Typing {
        int field;
        const char* text;
        bool enabled;
    };
    const Typing typing[] = {{0, "https://s3.example.com", false}, {1, "team", false}, {3, " AK ", false},
                             {4, "\t", false}, {4, "SK", true}, {1, "", false}, {1, " ", true}};
    for (const Typing& t : typing) {
        SCOPED_TRACE(t.text);
        view.field(t.field)->setText(t.text);
        Q_EMIT view.field(t.field)->textEdited(t.text);
        EXPECT_EQ(view.testButton()->isEnabled(), t.enabled);
        EXPECT_EQ(view.saveButton()->isEnabled(), t.enabled);
    }
    view.testButton()->click();
    EXPECT_FALSE(view.testButton()->isEnabled()) << "while the test runs";
    EXPECT_TRUE(view.saveButton()->isEnabled());

    keychain.failing = true;
    view.saveButton()->click();
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(window.window()->isVisible()) << "a failed save keeps the window open";
    keychain.failing = false;
    view.saveButton()->click();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(TeamKeychain(keychain).keys(), (TeamKeychain::Keys{"AK", "SK"}));
    EXPECT_EQ(store.current().team.memberName, "Ann Lee");

    // The check that was still running lands in the form, seen at the next showing.
    finishCheck(std::nullopt);
    window.show();
    EXPECT_EQ(window.view(), &view);
    EXPECT_EQ(window.form()->result, "Connected. It can upload, list and delete in this bucket.");
}

TEST_F(TeamWindowsViews, escapeAndCtrlWCloseTheTeamStorageWindowWhichKeepsWhatWasTyped) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    MemoryKeychain keychain;
    TeamStorageWindow window({store, &keychain, std::nullopt, check, nullptr, nullptr});
    window.show();
    const auto shortcuts = window.window()->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    std::vector<QKeySequence> keys;
    for (auto* shortcut : shortcuts) keys.push_back(shortcut->key());
    EXPECT_EQ(keys, (std::vector<QKeySequence>{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}));

    for (auto* shortcut : shortcuts) {
        SCOPED_TRACE(shortcut->key().toString().toStdString());
        window.show();
        ASSERT_TRUE(window.window()->isVisible());
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
        window.view()->field(1)->setText("team");
        Q_EMIT window.view()->field(1)->textEdited("team");
        Q_EMIT shortcut->activated();
        EXPECT_FALSE(window.window()->isVisible());
        window.show();
        EXPECT_EQ(window.view()->field(1)->text(), "team");
    }
}

TEST_F(TeamWindowsViews, theJoinWindowStartsAfreshAtEachShowingAndNotBehindTheGate) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    MemoryKeychain keychain;
    ManualMainQueue transfers;
    HttpSession session(transfers);
    bool allowed = false;
    int gateAsked = 0;
    JoinTeamWindow window({store, keychain, session, nullptr,
                           [&] {
                               ++gateAsked;
                               return allowed;
                           },
                           [] { return std::optional<std::string>("Ann Lee"); }});
    window.show("");
    EXPECT_EQ(gateAsked, 1);
    EXPECT_EQ(window.window(), nullptr) << "signed out: the sign-in window comes instead";

    allowed = true;
    window.show("tovrin://join/Code1234");
    ASSERT_TRUE(window.window());
    EXPECT_EQ(window.window()->windowTitle(), "Unirse al equipo");
    EXPECT_EQ(window.view()->linkField()->text(), "tovrin://join/Code1234");
    EXPECT_TRUE(window.view()->button("Unirse")->isEnabled());
    window.view()->nameField()->setText("  ");
    Q_EMIT window.view()->nameField()->textEdited("  ");
    EXPECT_FALSE(window.view()->button("Unirse")->isEnabled());

    window.show("");
    EXPECT_EQ(window.view()->nameField()->text(), "Ann Lee") << "typed text is gone";
    EXPECT_EQ(window.view()->linkField()->text(), "");
}

TEST_F(TeamWindowsViews, anOwnersInviteButtonAsksTheServiceAndShowsTheNote) {
    TemporaryFolder folder;
    TeamServiceDouble teamService(folder.path());
    ScopedEnvironment trust(std::map<std::string, std::string>{{"TOVRIN_TEST_CA", teamService.authorityFile().string()},
                                                               {"TOVRIN_SERVICE_URL", teamService.baseURL()}});
    const std::string token = teamService.addMember("Ann Lee", "owner");
    SettingsStore store(folder / "settings.json");
    Settings settings = store.current();
    settings.team = workspace("owner");
    store.save(settings);
    MemoryKeychain keychain;
    TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount("ws-1", teamService.baseURL()));
    HttpSession session(queue);
    std::vector<std::string> copied;
    JoinTeamWindow window({store, keychain, session, [&](const std::string& text) { copied.push_back(text); }, nullptr,
                           nullptr});
    window.show("");
    QAbstractButton* invite = window.view()->button("Copiar enlace de invitación");
    ASSERT_TRUE(invite);
    invite->click();
    EXPECT_FALSE(invite->isEnabled()) << "one request at a time";
    EXPECT_FALSE(window.view()->button("Salir del equipo")->isEnabled());
    queue.runUntil([&] { return window.form()->inviteNote.has_value(); });
    EXPECT_TRUE(invite->isEnabled());
    EXPECT_EQ(window.form()->inviteNote, "Enlace copiado. Sirve para 25 personas durante 7 días.");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_TRUE(copied[0].starts_with(teamService.baseURL() + "/join/"));
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// A screen reader hears each field by its row's label: the labels stand beside the fields, and
// nothing else ties them.
TEST_F(TeamWindowsViews, everyFieldIsHeardByItsLabel) {
    storageForms.push_back(std::make_unique<TeamStorageForm>(TeamSettings{}, std::nullopt, std::nullopt));
    TeamStorageView storage(*storageForms.back(), check, [] {}, nullptr);
    std::vector<std::string> names;
    for (int index = 0; index < 6; ++index) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(storage.field(index));
        ASSERT_TRUE(reader);
        names.push_back(reader->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Server", "Bucket", "Folder", "Access key", "Secret key",
                                               "Your name on the team"}));
}

} // namespace
} // namespace tovrin
