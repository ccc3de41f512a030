#include "OrvelUI/App/TrayIcon.hpp"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"
#include "Platform/Linux/DBusStatusNotifierItem.hpp"

namespace tovrin {
namespace {

// The icons are drawn at run time in the appearance's foreground colour: the brand mark,
// its right glyph red while recording, with a warning triangle when something does not work.
QIcon trayImage(bool recording, bool alert) {
    const QColor ink = themeColor(Theme::ink);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = alert ? size * 0.62 : size * 0.9;
        const QRectF frame((alert ? 0 : (size - width) / 2), (size - width * 13 / 17) / 2, width, width * 13 / 17);
        drawMark(painter, frame, ink, recording ? QColor(0xFF, 0x3B, 0x30) : ink, 1);
        if (alert) {
            const double side = size * 0.42;
            drawSymbol(painter, "exclamationmark.triangle", QRectF(size - side, (size - side) / 2, side, side * 10 / 11),
                       ink, std::max(1.0, size / 14.0));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A key-equivalent character as a Qt key: letters and digits by their upper-case code, the
// function-key characters U+F704 to U+F716 as F1 to F19.
std::optional<int> qtKey(const std::string& key) {
    const std::u32string points = Unicode::codePoints(key);
    if (points.size() != 1) return std::nullopt;
    const char32_t point = points[0];
    if (point >= 0xF704 && point <= 0xF716) return Qt::Key_F1 + static_cast<int>(point - 0xF704);
    if (point == U' ') return Qt::Key_Space;
    if (point >= U'a' && point <= U'z') return static_cast<int>(point - U'a' + U'A');
    if (point > 0x20 && point < 0x7f) return static_cast<int>(point);
    return std::nullopt;
}

} // namespace

TrayIcon::TrayIcon()
    : m_menu(std::make_unique<QMenu>()) {
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(), [this] {
        if (m_events.menuNeedsUpdate) m_events.menuNeedsUpdate();
        if (m_events.menuWillOpen) m_events.menuWillOpen();
    });
    QObject::connect(m_menu.get(), &QMenu::aboutToHide, m_menu.get(), [this] {
        if (m_events.menuDidClose) m_events.menuDidClose();
    });
    if (DBusStatusNotifierItem::watcherPresent()) {
        m_item = std::make_unique<DBusStatusNotifierItem>(*m_menu);
        if (!m_item->isRegistered()) m_item.reset();
    }
    if (!m_item) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        m_icon->setContextMenu(m_menu.get());
    }
    setToolTip("Tovrin");
    setIcon(trayImage(false, false));
    m_image = Image::mark;
    // A new appearance redraws the icon in its foreground colour.
    QObject::connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, m_menu.get(), [this] {
        if (m_image) setIcon(trayImage(*m_image == Image::recording, *m_image == Image::alert));
    });
    if (m_icon) m_icon->show();
}

TrayIcon::~TrayIcon() {
    if (m_icon) m_icon->hide();
}

void TrayIcon::setIcon(const QIcon& icon) {
    if (m_item) m_item->setIcon(icon);
    else m_icon->setIcon(icon);
}

void TrayIcon::setToolTip(const std::string& label) {
    if (m_item) m_item->setToolTip(text(label));
    else m_icon->setToolTip(text(label));
}

void TrayIcon::setEvents(Events events) {
    m_events = std::move(events);
}

void TrayIcon::show(const MenuBarContent::StatusLook& look, const std::string& label) {
    using Kind = MenuBarContent::StatusLook::Kind;
    Image image = Image::mark;
    switch (look.kind) {
    case Kind::recording: image = Image::recording; break;
    case Kind::meeting:
    case Kind::processing:
    case Kind::idle: image = Image::mark; break;
    case Kind::alert:
    case Kind::recordingAlert: image = Image::alert; break;
    }
    if (m_image != image) {
        setIcon(iconFor(look));
        m_image = image;
    }
    if (m_label != label) {
        setToolTip(label);
        m_label = label;
    }
    if (m_item) m_item->setLabel(text(look.text));
}

void TrayIcon::setMenu(const std::vector<MenuEntry>& entries) {
    m_liveRow.clear();
    m_menu->clear();
    for (auto& submenu : m_submenus)
        if (submenu) submenu->deleteLater();
    m_submenus.clear();
    addEntries(*m_menu, entries);
}

void TrayIcon::addEntries(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const auto& entry : entries) {
        switch (entry.kind()) {
        case MenuEntry::Kind::header: menu.addAction(text(entry.text()))->setEnabled(false); break;
        case MenuEntry::Kind::separator: menu.addSeparator(); break;
        case MenuEntry::Kind::item: {
            const MenuItemSpec& menuRow = entry.row();
            QAction* action = nullptr;
            if (menuRow.children) {
                // A parent row only opens its submenu; it performs nothing itself.
                auto* submenu = new QMenu(text(menuRow.title), m_menu.get());
                m_submenus.emplace_back(submenu);
                addEntries(*submenu, *menuRow.children);
                action = menu.addMenu(submenu);
            } else {
                action = menu.addAction(text(menuRow.title));
                if (menuRow.action.kind != MenuAction::Kind::none) {
                    // Carried out after the click returns: the action may rebuild the rows, and
                    // with them the item that is still delivering its click.
                    QObject::connect(action, &QAction::triggered, m_menu.get(), [this, chosen = menuRow.action] {
                        QMetaObject::invokeMethod(
                            m_menu.get(),
                            [this, chosen] {
                                if (m_events.clicked) m_events.clicked(chosen);
                            },
                            Qt::QueuedConnection);
                    });
                }
            }
            apply(menuRow, *action);
            if (menuRow.live) m_liveRow = action;
            break;
        }
        }
    }
}

void TrayIcon::apply(const MenuItemSpec& menuRow, QAction& action) {
    action.setText(text(rowText(menuRow)));
    action.setEnabled(menuRow.enabled);
    action.setCheckable(menuRow.checked);
    action.setChecked(menuRow.checked);
    action.setShortcut(shortcut(menuRow));
}

bool TrayIcon::updateLiveRow(const MenuItemSpec& menuRow) {
    if (!m_liveRow) return false;
    apply(menuRow, *m_liveRow);
    return true;
}

void TrayIcon::closeMenu() {
    m_menu->hide();
}

QIcon TrayIcon::iconFor(const MenuBarContent::StatusLook& look) {
    using Kind = MenuBarContent::StatusLook::Kind;
    return trayImage(look.kind == Kind::recording, look.kind == Kind::alert || look.kind == Kind::recordingAlert);
}

bool TrayIcon::isShown() const {
    if (m_item) return m_item->hostRegistered();
    return QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible();
}

std::string TrayIcon::rowText(const MenuItemSpec& menuRow) {
    if (!menuRow.subtitle || menuRow.subtitle->empty()) return menuRow.title;
    return menuRow.title + " — " + *menuRow.subtitle;
}

QKeySequence TrayIcon::shortcut(const MenuItemSpec& menuRow) {
    if (menuRow.combo) {
        if (const auto key = menuRow.combo->menuKeyEquivalent()) {
            if (const auto code = qtKey(*key)) {
                int modifiers = 0;
                if (menuRow.combo->control) modifiers |= Qt::ControlModifier;
                if (menuRow.combo->option) modifiers |= Qt::AltModifier;
                if (menuRow.combo->command) modifiers |= Qt::MetaModifier;
                if (menuRow.combo->shift) modifiers |= Qt::ShiftModifier;
                return QKeySequence(*code | modifiers);
            }
        }
    }
    if (menuRow.key.empty()) return {};
    const auto code = qtKey(menuRow.key);
    if (!code) return {};
    const int modifiers = menuRow.commandOnly ? int(Qt::ControlModifier)
                                           : int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(*code | modifiers);
}

} // namespace tovrin
