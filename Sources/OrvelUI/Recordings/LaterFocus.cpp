#include "OrvelUI/Recordings/LaterFocus.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace tovrin {
namespace {

// Counts the presses that reach the program, whichever widget they go to.
class PressCount final : public QObject {
public:
    static std::uint64_t presses() {
        // Made again with a new application (the tests make one after another).
        static QPointer<PressCount> count;
        if (!count) {
            QCoreApplication* application = QCoreApplication::instance();
            if (!application) return 0;
            count = new PressCount(application);
            application->installEventFilter(count);
        }
        return count->m_presses;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press the widget did not take goes on to its parents, through this filter
            // again: Return in a form's field that saved it is still the one press.
            if (event != m_pressing) ++m_presses;
            m_pressing = event;
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease: m_pressing = nullptr; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    std::uint64_t m_presses = 0;
    const QEvent* m_pressing = nullptr; // the press being delivered, until a release
};

} // namespace

LaterFocus::LaterFocus()
    : m_presses(PressCount::presses()) {}

void LaterFocus::watchPresses() { PressCount::presses(); }

bool LaterFocus::overtaken() const { return PressCount::presses() != m_presses; }

} // namespace tovrin
