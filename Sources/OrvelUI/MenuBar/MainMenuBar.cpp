#include "OrvelUI/MenuBar/MainMenuBar.hpp"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QLayout>
#include <QMessageBox>
#include <QShortcut>

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"

namespace tovrin {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Sends an editing command to the focused widget (line edits and text views have these).
// The edit commands go to the focused widget when it has them (a text field); a button or a
// list has none, and the command does nothing.
void toFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") < 0) return;
    QMetaObject::invokeMethod(focus, slot);
}

struct InstalledMenu {
    MainMenu* menu = nullptr;
    MenuBarController* menuBar = nullptr;
    std::function<void()> quit;
};

InstalledMenu& installed() {
    static InstalledMenu menu;
    return menu;
}

} // namespace

void MainMenuBar::install(MainMenu* menu, MenuBarController* menuBar, std::function<void()> quit) {
    installed() = {menu, menuBar, std::move(quit)};
}

bool MainMenuBar::isInstalled() {
    return installed().menu && installed().menuBar;
}

int MainMenuBar::attach(QWidget& window, QLayout& layout) {
    if (!isInstalled()) return 0;
    auto* bar = new MainMenuBar(*installed().menu, *installed().menuBar, installed().quit, &window);
    layout.setMenuBar(bar);
    return bar->sizeHint().height();
}

MainMenuBar::MainMenuBar(MainMenu& menu, MenuBarController& menuBar, std::function<void()> quit, QWidget* window)
    : QMenuBar(window)
    , m_menu(menu)
    , m_quit(std::move(quit))
    , m_window(window) {
    for (const auto& each : m_menu.menus()) {
        QMenu* submenu = addMenu(text(each.title));
        QObject::connect(submenu, &QMenu::aboutToShow, this, [this] { validate(); });
        for (const auto& item : each.items) {
            if (item.isSeparator()) {
                submenu->addSeparator();
                continue;
            }
            QAction* action = submenu->addAction(text(item.title));
            if (item.shortcut) action->setShortcut(keySequence(*item.shortcut));
            if (!item.action) continue;
            m_actions[*item.action] = action;
            QObject::connect(action, &QAction::triggered, this, [this, chosen = *item.action] { run(chosen); });
        }
    }
    m_changed = menuBar.changed.connect([this] { validate(); });
    validate();
    restyle();
    // F10 opens the first menu, as in GNOME's and KDE's applications, so that a keyboard reaches
    // the items that have no key of their own (About); the arrows then go along the bar and
    // down a menu, and Escape leaves it.
    if (window) {
        new QShortcut(QKeySequence(Qt::Key_F10), window, [this] {
            if (actions().isEmpty()) return;
            setActiveAction(actions().front());
            // Opened by the keyboard, the menu shows its first item as current.
            if (QMenu* first = actions().front()->menu())
                for (QAction* item : first->actions())
                    if (item->isEnabled() && !item->isSeparator()) {
                        first->setActiveAction(item);
                        break;
                    }
        });
    }
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { restyle(); });
}

// The bar on the page it tops, its menus on the raised surface, the chosen item on the
// menu highlight: the theme's colours rather than the toolkit's.
void MainMenuBar::restyle() {
    setPalette(themePalette());
    // A menu opens as a window of its own, which takes no palette from the bar.
    const QPalette menus = themeMenuPalette();
    for (QMenu* menu : findChildren<QMenu*>()) menu->setPalette(menus);
}

bool MainMenuBar::event(QEvent* event) {
    // The bar makes its overflow menu only once it is laid out.
    if (event->type() == QEvent::ChildPolished)
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child())) menu->setPalette(themeMenuPalette());
    return QMenuBar::event(event);
}

QAction* MainMenuBar::actionFor(MainMenu::Action action) const {
    const auto found = m_actions.find(action);
    return found == m_actions.end() ? nullptr : found->second;
}

QKeySequence MainMenuBar::keySequence(const MainMenu::Shortcut& shortcut) {
    if (shortcut.key.size() > 1 && shortcut.key[0] == 'F') return QKeySequence(Qt::Key_F1 + std::stoi(shortcut.key.substr(1)) - 1);
    int key = shortcut.key.empty() ? 0 : static_cast<unsigned char>(shortcut.key[0]);
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    int modifiers = Qt::ControlModifier;
    if (shortcut.shift) modifiers |= Qt::ShiftModifier;
    if (shortcut.alt) modifiers |= Qt::AltModifier;
    return QKeySequence(key | modifiers);
}

void MainMenuBar::validate() {
    for (const auto& [action, item] : m_actions)
        item->setEnabled(m_menu.isEnabled(action));
}

void MainMenuBar::run(MainMenu::Action action) {
    using Action = MainMenu::Action;
    switch (action) {
    case Action::about: {
        const QString title = text(localizedFormat("About %@", {"Tovrin"}));
        QMessageBox box(QMessageBox::NoIcon, title, text("Tovrin " + AppBundle::version()), QMessageBox::NoButton,
                        m_window);
        // A button of our own words: a desktop whose theme puts stock icons on a dialog's
        // standard buttons drew one over "OK".
        box.setDefaultButton(box.addButton(localizedText("OK"), QMessageBox::AcceptRole));
        wearAlertTheme(box);
        box.exec();
        return;
    }
    case Action::quit:
        if (m_quit) m_quit();
        return;
    case Action::close:
        if (m_window) m_window->close();
        return;
    case Action::undo: toFocus("undo"); return;
    case Action::redo: toFocus("redo"); return;
    case Action::cut: toFocus("cut"); return;
    case Action::copy: toFocus("copy"); return;
    case Action::paste: toFocus("paste"); return;
    case Action::selectAll: toFocus("selectAll"); return;
    case Action::toggleFullScreen:
        if (m_window) m_window->isFullScreen() ? m_window->showNormal() : m_window->showFullScreen();
        return;
    case Action::minimize:
        if (m_window) m_window->showMinimized();
        return;
    case Action::zoom:
        if (m_window) m_window->isMaximized() ? m_window->showNormal() : m_window->showMaximized();
        return;
    case Action::bringAllToFront:
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->raise();
        return;
    case Action::checkForUpdates:
    case Action::openSettings:
    case Action::newRecording:
    case Action::pickAndRecord:
    case Action::recordAudio:
    case Action::dictate:
    case Action::stopRecording:
    case Action::openHome:
    case Action::sendFeedback:
    case Action::openGuide:
    case Action::openWebsite:
    case Action::openPrivacy:
        // Checked again at the moment it fires: a shortcut of an item that became disabled
        // since the last validation does nothing.
        validate();
        m_menu.perform(action);
        return;
    }
}

} // namespace tovrin
