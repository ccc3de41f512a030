#include "Platform/Linux/WindowFit.hpp"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tovrin::WindowFit {
namespace {

// Fits each window at the moment it is shown, before the window system maps it.
class ShowFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        // Menus, tooltips and the floating pills place themselves.
        const auto type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Tool || type == Qt::SplashScreen) return false;
        apply(*widget);
        return false;
    }
};

int clamped(int start, int length, int areaStart, int areaLength) {
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect fitted(QRect frame, QRect area) {
    if (area.isEmpty()) return frame;
    frame.setSize(frame.size().boundedTo(area.size()));
    frame.moveTo(clamped(frame.x(), frame.width(), area.x(), area.width()),
                 clamped(frame.y(), frame.height(), area.y(), area.height()));
    return frame;
}

void install() {
    if (!QApplication::instance()) return;
    static ShowFilter* filter = nullptr;
    if (filter) return;
    filter = new ShowFilter(QApplication::instance());
    QApplication::instance()->installEventFilter(filter);
}

void apply(QWidget& window) {
    const QRect frame = window.geometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect fit = fitted(frame, area);
    if (fit == frame) return;
    // The window's own limits give way to the screen's.
    window.setMinimumSize(window.minimumSize().boundedTo(fit.size()));
    window.setMaximumSize(window.maximumSize().boundedTo(area.size()));
    window.setGeometry(fit);
}

} // namespace tovrin::WindowFit
