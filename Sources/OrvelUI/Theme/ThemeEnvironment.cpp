#include "OrvelUI/Theme/ThemeEnvironment.hpp"

#include <QApplication>
#include <QWidget>

#include "OrvelUI/Theme/ThemePalette.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace tovrin {
namespace {

ThemeEnvironment*& installed() {
    static ThemeEnvironment* environment = nullptr;
    return environment;
}

} // namespace

ThemeEnvironment::ThemeEnvironment(MainQueue& mainQueue, const Clock& clock)
    : m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_former(installed()) {
    installed() = this;
    dressApplication();
    m_appearanceChanged = m_appearance.changed.connect([this] {
        dressApplication();
        Q_EMIT changed();
        // Widgets that are not themed views (check boxes, scroll areas) still repaint.
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    });
}

void ThemeEnvironment::dressApplication() {
    // The toolkit's own parts that no view draws (menus, drop-down lists, scroll bars, the
    // windows of dialogs) take the application's colours: they wear the theme, in the
    // appearance of the moment.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setPalette(themePalette());
    QApplication::setPalette(themeMenuPalette(), "QMenu");
    // The toolkit tells only the windows on screen; a menu or a drop-down's list made earlier
    // and not shown yet would open in the colours of before.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

ThemeEnvironment::~ThemeEnvironment() {
    if (installed() == this) installed() = m_former;
}

ThemeEnvironment& ThemeEnvironment::current() {
    if (ThemeEnvironment* environment = installed()) return *environment;
    static QtMainQueue mainQueue;
    static SystemClock clock;
    static ThemeEnvironment fallback(mainQueue, clock);
    return fallback;
}

} // namespace tovrin
