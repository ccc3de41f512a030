// The windows the toolkit draws for the program (alerts, the About box, file and small
// dialogs) in the theme's colours. Each is a window of its own, which takes no colours from
// the window it opens over, so each must be dressed by hand.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/MenuBar/MainMenu.hpp"
#include "OrvelUI/App/QtAlertPresenter.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/Recordings/TranscriptBodyView.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using ThemedDialogs = ThemeSheetTest;

// The dialog the program has up, once it is shown.
QDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

TEST_F(ThemedDialogs, theProgramsDialogsWearTheThemeAndFollowItsAppearance) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    MenuBarController menuBar{
        {.mainQueue = queue, .clock = queue, .statusItem = item, .access = access, .updates = updates}};
    MainMenu menu{{.menuBar = menuBar, .access = access, .siteRoot = ""}};
    MainMenuBar bar(
        menu, menuBar, [] {}, &window);
    QtAlertPresenter alerts;
    TranscriptBodyView transcript(TranscriptBody(
                                      {{0, "Thanks for joining.", "Speaker 1"}}, std::nullopt,
                                      [](const auto&, const auto&) {}, [](const auto&, const auto&) { return true; }),
                                  {});
    transcript.show();

    struct Case {
        const char* name;
        std::function<void()> open; // returns once the dialog is closed, or at once for a modeless one
        std::function<void(QDialog&)> expect = {};
    };
    const Case cases[] = {
        {"an alert",
         [&] {
             QPixmap icon(64, 64);
             icon.fill(Qt::red);
             QApplication::setWindowIcon(QIcon(icon));
             alerts.present(Alert{"Move “Weekly sync” to the Trash?", "Details", {"Move to Trash", "Cancel"}});
             QApplication::setWindowIcon(QIcon());
         },
         [](QDialog& dialog) {
             // The program's icon, not the toolkit's warning sign; a title that the window
             // manager shows whole beside its buttons; the question standing out as a heading.
             auto& box = static_cast<QMessageBox&>(dialog);
             EXPECT_EQ(box.windowTitle().toStdString(), "Move “Weekly sync” to the Trash?");
             EXPECT_GE(box.width(), QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 160);
             EXPECT_EQ(box.iconPixmap().toImage().pixelColor(10, 10), QColor(Qt::red));
             const auto* question = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
             ASSERT_TRUE(question);
             EXPECT_GT(question->font().weight(), QFont::Normal);
         }},
        {"the About box", [&] { bar.actionFor(MainMenu::Action::about)->trigger(); },
         [](QDialog& about) {
             // Its title is not cut beside a window manager's buttons, and a theme that puts
             // stock icons on standard buttons has none to put over its OK.
             const QString title = about.windowTitle();
             EXPECT_EQ(title.toStdString(), "About Tovrin");
             EXPECT_GE(about.width(), QFontMetrics(about.font()).horizontalAdvance(title) * 2 + 160);
             const auto buttons = about.findChildren<QAbstractButton*>();
             ASSERT_EQ(buttons.size(), 1);
             EXPECT_EQ(buttons.front()->text().toStdString(), "OK");
             EXPECT_TRUE(buttons.front()->icon().isNull());
         }},
        {"the save dialog of an export", [&] { askForSaveFile(&window, "Notes.md"); }},
        {"the folder chooser of a coding agent", [&] { chooseAgentFolder(HandoffAgent::codex, &window); }},
        {"the speaker's rename dialog",
         [&] {
             for (auto* button : transcript.findChildren<QAbstractButton*>())
                 if (button->text() == "Speaker 1") button->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theme->appearance().setAppearanceOverride(Appearance::dark);
        std::vector<Appearance> seen;
        const auto check = [&] {
            QDialog* dialog = openDialog();
            if (!dialog) return false;
            if (c.expect) c.expect(*dialog);
            for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
                theme->appearance().setAppearanceOverride(appearance);
                QApplication::processEvents();
                EXPECT_EQ(dialog->palette().color(QPalette::Window), themeColor(Theme::page, appearance));
                EXPECT_EQ(dialog->palette().color(QPalette::WindowText), themeColor(Theme::ink, appearance));
                EXPECT_EQ(dialog->palette().color(QPalette::ButtonText), themeColor(Theme::ink, appearance));
                const QImage image = dialog->grab().toImage();
                EXPECT_EQ(image.pixelColor(2, image.height() - 2), themeColor(Theme::page, appearance));
                // Written beside the build for a look.
                image.save(QString::fromStdString((std::filesystem::path(TOVRIN_BINARY_DIR) /
                                                   ("dialog-" + std::to_string(&c - cases) + "-" +
                                                    (appearance == Appearance::dark ? "dark" : "light") + ".png"))
                                                      .string()));
                // A field in the dialog shows its text on the raised surface.
                for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
                    EXPECT_EQ(field->palette().color(QPalette::Base), themeColor(Theme::surface, appearance));
                    EXPECT_EQ(field->palette().color(QPalette::Text), themeColor(Theme::ink, appearance));
                }
                seen.push_back(appearance);
            }
            dialog->reject();
            return true;
        };
        // A modal dialog is looked at from inside its own event loop.
        QTimer poll;
        poll.setInterval(10);
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (check() || ++tries > 300) poll.stop();
            if (tries > 300) {
                ADD_FAILURE() << "no dialog came up within 3 s";
                if (QDialog* dialog = openDialog()) dialog->done(-1);
            }
        });
        poll.start();
        c.open();
        while (poll.isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(seen, (std::vector<Appearance>{Appearance::dark, Appearance::light}));
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

// The alert a link raises before it starts a recording asks with a "don't ask again" box, whose
// edge shows on the alert's page in both appearances: a pixel of the unticked box stands out
// from the page by at least 3:1, as a control's edge must.
TEST_F(ThemedDialogs, theLinkAlertsCheckBoxShowsItsEdgeInBothAppearances) {
    QtAlertPresenter alerts;
    std::vector<Appearance> seen;
    QTimer poll;
    poll.setInterval(10);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(openDialog());
        if (!box && ++tries <= 300) return;
        poll.stop();
        if (!box) {
            ADD_FAILURE() << "no alert came up within 3 s";
            return;
        }
        QCheckBox* ask = box->checkBox();
        if (!ask) {
            ADD_FAILURE() << "the alert has no check box";
            return box->done(-1);
        }
        for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
            SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
            theme->appearance().setAppearanceOverride(appearance);
            QApplication::processEvents();
            const QImage image = box->grab().toImage();
            const QRect place(ask->mapTo(box, QPoint(0, 0)), ask->size());
            const QColor page = themeColor(Theme::page, appearance);
            const LeadingBox drawn = leadingBox(image, place, page);
            EXPECT_GT(drawn.width, 0) << "nothing is drawn for the box";
            EXPECT_LT(drawn.width, 24) << "the box stands apart from its text";
            EXPECT_GE(drawn.strongest, 3.0) << "the box's edge against " << page.name().toStdString();
            seen.push_back(appearance);
        }
        box->done(-1);
    });
    poll.start();
    alerts.answer(Alert{"Start recording your screen?",
                        "A link asked Tovrin to record.",
                        {"Start Recording", "Cancel"},
                        Alert::Style::warning,
                        "Don't ask again for links"});
    while (poll.isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(seen, (std::vector<Appearance>{Appearance::dark, Appearance::light}));
    theme->appearance().setAppearanceOverride(std::nullopt);
}

} // namespace
} // namespace tovrin
