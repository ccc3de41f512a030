#include "OrvelUI/Meetings/CalendarFlapWindowEvents.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace tovrin {

CalendarFlapWindowEvents::CalendarFlapWindowEvents(QWidget& widget, CalendarFlapEntrance& entrance,
                                                   const CalendarFlapEntrance::Window& window)
    : QObject(&widget), m_widget(widget), m_entrance(entrance), m_window(window) {
    widget.installEventFilter(this);
    entrance.setApplicationActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) m_entrance.applicationWillResignActive();
        });
    }
}

bool CalendarFlapWindowEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_widget) return false;
    switch (event->type()) {
    case QEvent::Close:
    case QEvent::Hide:
    case QEvent::WindowDeactivate: m_entrance.windowWentAway(m_window); break;
    case QEvent::WindowStateChange:
        if (m_widget.isMinimized()) m_entrance.windowWentAway(m_window);
        break;
    default: break;
    }
    return false;
}

} // namespace tovrin
