#pragma once

#include <QObject>

#include <memory>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Theme/ThemeAppearance.hpp"

namespace tovrin {

// What every themed view draws with: the appearance and reduce-motion setting, and the
// main queue and clock its animations step on. The composition root makes one; views
// reach it through `current()`. Without one, `current()` makes a default on the Qt event
// loop, following nothing (light, motion on). Main thread only.
class ThemeEnvironment final : public QObject {
    Q_OBJECT
public:
    ThemeEnvironment(MainQueue& mainQueue, const Clock& clock);
    ~ThemeEnvironment() override;

    static ThemeEnvironment& current();

    ThemeAppearance& appearance() { return m_appearance; }
    Appearance scheme() const { return m_appearance.appearance(); }
    bool reduceMotion() const { return m_appearance.reduceMotion(); }
    MainQueue& mainQueue() { return m_mainQueue; }
    const Clock& clock() const { return m_clock; }

Q_SIGNALS:
    // The appearance or the reduce-motion setting changed: redraw.
    void changed();

private:
    void dressApplication();
    MainQueue& m_mainQueue;
    const Clock& m_clock;
    ThemeAppearance m_appearance;
    Connection m_appearanceChanged;
    ThemeEnvironment* m_former = nullptr;
};

} // namespace tovrin
