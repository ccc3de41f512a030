#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tovrin {

// Follows the desktop's keyboard focus for as long as it lives, as a screen reader does,
// through the focus events that applications send on the accessibility bus (AT-SPI2). The
// element that took the focus last is kept with its role, asked once as the event arrives
// (when the application has just answered the event), so the focus at a key press is known
// however large or deep the window, and also when its application has stopped answering
// since. `onFocus` hears of each move while `wanted` answers yes. Elements of this process are
// skipped: it cannot answer a question while its main thread waits for the answer.
//
// Main thread only: the events arrive through the GLib main context that the Qt event loop
// turns, and both callbacks run there.
class AtspiFocusWatch {
public:
    // The element that took the focus last.
    struct Focus {
        AtspiAccessible* element = nullptr; // owned by the watch
        pid_t process = 0;
        std::string role;
        bool passwordField = false;
        // The element said it lost the focus, or a window became active since, and no other
        // element took it since.
        bool lost = false;
        // The element did not answer when it took the focus (a toolkit may announce a field
        // before the field is on the bus): nothing is known of it yet, and it is asked again.
        bool unanswered = false;
    };
    // The window that became active after the last element took the focus: a window that opens
    // with a field focused may announce no focus at all.
    struct Window {
        AtspiAccessible* element = nullptr; // owned by the watch
        pid_t process = 0;
    };

    AtspiFocusWatch(std::function<bool()> wanted, std::function<void(bool passwordField)> onFocus);
    ~AtspiFocusWatch();
    AtspiFocusWatch(const AtspiFocusWatch&) = delete;
    AtspiFocusWatch& operator=(const AtspiFocusWatch&) = delete;

    // False when there is no accessibility bus to listen on.
    bool isWatching() const { return m_listener != nullptr; }
    // None before any element of another application took the focus.
    const std::optional<Focus>& last() const { return m_last; }
    // None when no window of another application became active since the last focus event.
    const std::optional<Window>& activated() const { return m_activated; }

    // Whether the text of this field is drawn masked (every character shown as the same dot),
    // as a GTK 4 entry with its visibility off draws it while calling itself plain text. Reads
    // what is drawn, never the text itself.
    static bool drawsMaskedText(AtspiAccessible* element);

private:
    static void received(AtspiEvent* event, void* watch);
    void took(AtspiAccessible* element);
    void windowActivated(AtspiAccessible* window);
    void clear();
    void clearActivated();
    // Asks again, a few times a second for a while, what the last event could not tell: the
    // role of an element that was not on the bus yet, the focused field of a window that
    // became active without a focus event.
    void lookAgainSoon();
    static int lookAgain(void* watch);

    std::function<bool()> m_wanted;
    std::function<void(bool)> m_onFocus;
    AtspiEventListener* m_listener = nullptr;
    std::optional<Focus> m_last;
    std::optional<Window> m_activated;
    unsigned int m_lookSource = 0; // the GLib timeout of the next look, 0 when none is due
    int m_looksLeft = 0;
    bool m_looking = false;
};

} // namespace tovrin
