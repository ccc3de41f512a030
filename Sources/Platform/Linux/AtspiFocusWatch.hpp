#pragma once

#include <functional>

typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tovrin {

// Follows the desktop's keyboard focus as it moves, through the focus events that
// applications send on the accessibility bus (AT-SPI2). Nothing is asked of an application
// until `wanted` answers yes for an event; then the newly focused element's role says
// whether it is a password field, and `onFocus` hears it. Elements of this process are
// skipped: it cannot answer a question while its main thread waits for the answer.
//
// Main thread only: the events arrive through the GLib main context that the Qt event loop
// turns, and both callbacks run there.
class AtspiFocusWatch {
public:
    AtspiFocusWatch(std::function<bool()> wanted, std::function<void(bool passwordField)> onFocus);
    ~AtspiFocusWatch();
    AtspiFocusWatch(const AtspiFocusWatch&) = delete;
    AtspiFocusWatch& operator=(const AtspiFocusWatch&) = delete;

    // False when there is no accessibility bus to listen on.
    bool isWatching() const { return m_listener != nullptr; }

private:
    static void received(AtspiEvent* event, void* watch);

    std::function<bool()> m_wanted;
    std::function<void(bool)> m_onFocus;
    AtspiEventListener* m_listener = nullptr;
};

} // namespace tovrin
