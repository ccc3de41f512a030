#include "OrvelUI/Theme/ThemeEnvironment.hpp"

#include <QApplication>
#include <QWidget>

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
    m_appearanceChanged = m_appearance.changed.connect([this] {
        Q_EMIT changed();
        // Widgets that are not themed views (check boxes, scroll areas) still repaint.
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    });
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
