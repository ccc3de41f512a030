#include "Platform/Linux/QtOwnFocus.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictation/FocusSnapshot.hpp"
#include "Platform/Linux/DesktopEntryNames.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// This process's own windows, as the daemon's accessibility reads them.
class OwnWindows final : public Accessibility {
public:
    std::optional<pid_t> frontmostProcess() override { return 1; }
    std::shared_ptr<AccessibleElement> focusedElement(Timeout) override { return ownFocusedElement(); }
    void requestDescription(pid_t, Timeout) override {}
    std::optional<std::string> applicationName(pid_t) override { return std::nullopt; }
};

// What a dictation learns of the program's own focused widget: whether it takes text, and
// whether it is a password field; the window itself, with nothing focused, takes none.
TEST(OwnFocus, aDictationIntoTheProgramsOwnWindowKnowsWhichWidgetsTakeText) {
    ScopedEnvironment offscreen(std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}});
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    search->setText("minutes");
    search->setCursorPosition(3);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto* notes = new QPlainTextEdit(&window);
    auto* button = new QPushButton("Settings", &window);
    auto* label = new QLabel("Recordings", &window);
    label->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* widget : std::initializer_list<QWidget*>{search, password, readOnly, notes, button, label})
        layout->addWidget(widget);
    window.show();
    window.activateWindow();
    for (int turn = 0; turn < 100 && QApplication::activeWindow() != &window; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    ManualMainQueue clock;
    OwnWindows own;

    struct Case {
        const char* name;
        QWidget* focus; // none: nothing in the window has the focus
        Editability editability;
        bool secure;
    };
    const Case cases[] = {
        {"a text field", search, Editability::editable, false},
        {"a password field", password, Editability::editable, true},
        {"a read-only field", readOnly, Editability::notEditable, false},
        {"a text area", notes, Editability::editable, false},
        {"a button", button, Editability::notEditable, false},
        {"a label", label, Editability::notEditable, false},
        {"nothing in the window", nullptr, Editability::notEditable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.focus)
            c.focus->setFocus();
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QCoreApplication::processEvents();
        const FocusSnapshot snapshot = FocusSnapshot::capture(own, clock);
        ASSERT_TRUE(snapshot.element);
        EXPECT_EQ(snapshot.editability, c.editability);
        EXPECT_EQ(snapshot.isSecure, c.secure);
    }

    // The words go where the cursor is, and the same widget is the same element at delivery.
    search->setFocus();
    const FocusSnapshot start = FocusSnapshot::capture(own, clock);
    const FocusSnapshot delivery = FocusSnapshot::capture(own, clock);
    ASSERT_TRUE(start.element && delivery.element);
    EXPECT_TRUE(*start.element == *delivery.element);
    EXPECT_EQ(start.element->ref->insertionOffset({}), 3);
    EXPECT_EQ(start.element->ref->text(0, 3, {}), "min");
    button->setFocus();
    EXPECT_FALSE(*start.element == *FocusSnapshot::capture(own, clock).element);

    window.hide();
    for (int turn = 0; turn < 100 && QApplication::activeWindow(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ownFocusedElement(), nullptr) << "no window of the program is active";
}

// A program is named by its desktop entry when one has its name for an id: in the interface
// language where the entry gives one, its reverse-DNS id's last part counting too.
TEST(DesktopEntryNames, aProgramIsNamedAsItsDesktopEntryNamesIt) {
    TemporaryFolder folder;
    const auto write = [&](const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    write(folder / "home/tovrin.desktop", "[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin %u\n");
    write(folder / "home/org.gnome.Nautilus.desktop",
          "[Desktop Entry]\nName=Files\nName[es]=Archivos\n[Desktop Action new-window]\nName=New Window\n");
    write(folder / "home/hidden.desktop", "[Desktop Entry]\nName=Hidden one\nHidden=true\n");
    write(folder / "system/hidden.desktop", "[Desktop Entry]\nName=Never seen\n");
    write(folder / "system/tovrin.desktop", "[Desktop Entry]\nName=Older Tovrin\n");
    write(folder / "system/kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
    const std::vector<std::filesystem::path> folders{folder / "home", folder / "system"};

    struct Case {
        const char* name;
        std::vector<std::string> identities;
        const char* language;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the binary's lower-case name", {"", "tovrin"}, "en", "Tovrin"},
        {"letter case aside", {"TOVRIN"}, "en", "Tovrin"},
        {"the last part of a reverse-DNS id", {"nautilus"}, "en", "Files"},
        {"in the interface language", {"nautilus"}, "es", "Archivos"},
        {"an id in a subfolder", {"kde-konsole"}, "en", "Konsole"},
        {"the first identity that names one", {"nautilus", "tovrin"}, "en", "Files"},
        {"a hidden entry hides the one further on", {"hidden"}, "en", std::nullopt},
        {"no entry", {"python3"}, "en", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopEntryNames names(folders, c.language);
        EXPECT_EQ(names.nameOf(c.identities), c.expected);
    }
}

} // namespace
} // namespace tovrin
