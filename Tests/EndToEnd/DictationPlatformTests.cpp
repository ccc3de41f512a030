// The Linux layers of dictation on the real desktop of scripts/test-env: the key watcher,
// global shortcuts, synthetic typing and pasting, the accessibility service and the clipboard.
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DictationDesktop.hpp"
#include "OrvelCore/Dictation/Spacing.hpp"
#include "Platform/Linux/AtspiAccessibility.hpp"
#include "Platform/Linux/AtspiFocusWatch.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/X11GlobalShortcuts.hpp"
#include "Platform/Linux/X11KeyEventSource.hpp"
#include "Platform/Linux/X11KeyboardSynthesis.hpp"
#include "Support/ChildProcess.hpp"

// Last: Xlib names macros that the Qt headers would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using DictationDesktop::waitFor;

#define SKIP_WITHOUT_DESKTOP(accessibility)                                                                            \
    if (const auto why = DictationDesktop::missing(accessibility)) GTEST_SKIP() << *why;                               \
    DictationDesktop::ensureApplication()

struct RecordedEvents {
    std::mutex mutex;
    std::vector<KeyEventSource::ModifierEvent> events;

    std::size_t size() {
        std::lock_guard lock(mutex);
        return events.size();
    }
    KeyEventSource::ModifierEvent at(std::size_t index) {
        std::lock_guard lock(mutex);
        return events.at(index);
    }
    // Handlers that record every modifier change.
    KeyEventSource::Handlers handlers() {
        return {[this](const KeyEventSource::ModifierEvent& event) {
                    std::lock_guard lock(mutex);
                    events.push_back(event);
                },
                {}};
    }
};

TEST(DictationKeyWatcher, reportsModifierChangesAndCountsOtherKeysOfEveryClient) {
    SKIP_WITHOUT_DESKTOP(false);
    X11InjectionGuard guard;
    X11KeyEventSource source(guard);
    RecordedEvents recorded;
    source.start(recorded.handlers());
    ASSERT_TRUE(source.isEnabled());
    DictationDesktop::Keyboard keyboard;
    const std::uint32_t before = source.keyDownCount();

    keyboard.press(XK_Control_R);
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 1; }));
    EXPECT_EQ(recorded.at(0).keyCode, 62);
    EXPECT_EQ(recorded.at(0).flags, ModifierFlags::control);
    EXPECT_EQ(source.currentFlags(), ModifierFlags::control);
    keyboard.press(XK_Shift_L);
    keyboard.tap(XK_a);
    keyboard.release(XK_Shift_L);
    keyboard.release(XK_Control_R);
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 4; }));
    EXPECT_EQ(recorded.at(1).keyCode, 56);
    EXPECT_EQ(recorded.at(1).flags, ModifierFlags::control | ModifierFlags::shift);
    EXPECT_EQ(recorded.at(2).keyCode, 56);
    EXPECT_EQ(recorded.at(2).keyDowns, before + 1);
    EXPECT_EQ(recorded.at(3).flags, 0u);
    EXPECT_EQ(source.currentFlags(), 0u);
    EXPECT_EQ(source.keyDownCount(), before + 1);
}

TEST(DictationKeyWatcher, aModifierHeldBeforeWatchingStartsCountsAsHeld) {
    SKIP_WITHOUT_DESKTOP(false);
    // A hold that began before the watcher (re)started: the next change must not read as
    // the held key's release.
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    X11InjectionGuard guard;
    X11KeyEventSource source(guard);
    RecordedEvents recorded;
    source.start(recorded.handlers());
    keyboard.press(XK_Shift_L);
    const bool seen = waitFor([&] { return recorded.size() == 1; }, 3s);
    keyboard.release(XK_Shift_L);
    keyboard.release(XK_Control_R);
    ASSERT_TRUE(seen);
    EXPECT_EQ(recorded.at(0).keyCode, 56);
    EXPECT_EQ(recorded.at(0).flags, ModifierFlags::control | ModifierFlags::shift);
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 3; }, 3s));
    EXPECT_EQ(recorded.at(2).keyCode, 62);
    EXPECT_EQ(recorded.at(2).flags, 0u);
}

TEST(DictationKeyWatcher, followsAKeyboardMappingChangedWhileItRuns) {
    SKIP_WITHOUT_DESKTOP(false);
    X11InjectionGuard guard;
    X11KeyEventSource source(guard);
    RecordedEvents recorded;
    source.start(recorded.handlers());
    ASSERT_TRUE(source.isEnabled());
    // A keycode the keyboard leaves unused becomes a second right Ctrl, as a layout option
    // (or a tool such as xmodmap) makes one after the watcher has started.
    DictationDesktop::Keyboard keyboard;
    const int spare = keyboard.mapSpareKeycode(XK_Control_R);
    ASSERT_NE(spare, 0);
    const std::uint32_t before = source.keyDownCount();
    keyboard.tapKeycode(spare);
    const bool reported = waitFor([&] { return recorded.size() == 2; }, 3s);
    keyboard.unmap(spare);
    ASSERT_TRUE(reported);
    EXPECT_EQ(recorded.at(0).keyCode, 62);
    EXPECT_EQ(recorded.at(0).flags, ModifierFlags::control);
    EXPECT_EQ(recorded.at(1).flags, 0u);
    EXPECT_EQ(source.keyDownCount(), before) << "a modifier key is not a typed key";
}

TEST(DictationKeyWatcher, leavesOutTheProgramsOwnSyntheticKeys) {
    SKIP_WITHOUT_DESKTOP(false);
    X11InjectionGuard guard;
    X11KeyEventSource source(guard);
    std::atomic<int> events{0};
    source.start({[&](const KeyEventSource::ModifierEvent&) { events += 1; }, {}});
    DictationDesktop::Keyboard keyboard;
    const std::uint32_t before = source.keyDownCount();
    guard.begin();
    keyboard.press(XK_Control_L);
    keyboard.tap(XK_v);
    keyboard.release(XK_Control_L);
    guard.end();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(events.load(), 0);
    EXPECT_EQ(source.keyDownCount(), before);
    std::this_thread::sleep_for(X11InjectionGuard::gracePeriod);
    keyboard.tap(XK_Control_L); // another client's keys count again
    EXPECT_TRUE(waitFor([&] { return events.load() == 2; }));
}

TEST(DictationGlobalShortcuts, grabsACombinationInEveryLockStateAndRefusesOneHeldElsewhere) {
    SKIP_WITHOUT_DESKTOP(false);
    X11GlobalShortcuts shortcuts;
    const KeyCombo combo{.keyCode = 15, .control = true, .option = true}; // Ctrl+Alt+R
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
    auto grab = shortcuts.grab(
        combo, [&] { presses += 1; }, [&] { releases += 1; });
    DictationDesktop::Keyboard keyboard;
    const auto chord = [&] {
        keyboard.press(XK_Control_L);
        keyboard.press(XK_Alt_L);
        keyboard.press(XK_r);
        keyboard.release(XK_r);
        keyboard.release(XK_Alt_L);
        keyboard.release(XK_Control_L);
    };
    chord();
    ASSERT_TRUE(waitFor([&] { return presses == 1 && releases == 1; }));

    keyboard.tap(XK_Num_Lock);
    chord();
    EXPECT_TRUE(waitFor([&] { return presses == 2 && releases == 2; })) << "with Num Lock on";
    keyboard.tap(XK_Num_Lock);

    X11GlobalShortcuts otherApplication;
    try {
        otherApplication.grab(
            combo, [] {}, [] {});
        FAIL() << "a held combination was granted twice";
    } catch (const GlobalShortcutError& error) {
        EXPECT_EQ(error.status(), 10);
    }
    grab.reset();
    EXPECT_NO_THROW(otherApplication.grab(
        combo, [] {}, [] {}));
}

TEST(DictationTyping, typesUnicodeTextIntoTheFocusedField) {
    SKIP_WITHOUT_DESKTOP(false);
    DictationDesktop::TestWindow window;
    ASSERT_TRUE(window.waitUntilReady());
    X11InjectionGuard guard;
    X11KeyboardSynthesis keys(guard);
    const std::u16string text = u"Héllo wörld — ✓ 日本 Zoë 🎉";
    ASSERT_TRUE(keys.type(text));
    EXPECT_TRUE(guard.covers());
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text == "Héllo wörld — ✓ 日本 Zoë 🎉"; }))
        << (window.report() ? window.report()->text : "no report");
}

TEST(DictationPasting, pastesWhatTheClipboardHoldsAndTheClipboardIsMarkedConcealed) {
    SKIP_WITHOUT_DESKTOP(false);
    DictationDesktop::TestWindow window;
    ASSERT_TRUE(window.waitUntilReady());
    QtPasteboard pasteboard;
    const PasteboardMarker markers[] = {PasteboardMarker::transient, PasteboardMarker::concealed};
    pasteboard.write("pasted words", markers);
    X11InjectionGuard guard;
    X11KeyboardSynthesis keys(guard);
    ASSERT_TRUE(keys.postPaste());
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text == "pasted words"; }));
    const auto targets =
        DictationDesktop::runWhileServing("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(targets.output.find(QtPasteboard::concealedType), std::string::npos) << targets.output;
}

TEST(DictationPasting, theClipboardCountsOtherWritersAndRestoresASnapshot) {
    SKIP_WITHOUT_DESKTOP(false);
    QtPasteboard pasteboard;
    pasteboard.write("ours", {});
    const std::int64_t ours = pasteboard.changeCount();
    auto snapshot = pasteboard.snapshot();
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 1u);

    // Another client takes the clipboard over.
    const auto copied = ChildProcess::run(
        "/bin/sh", {"-c", "printf theirs | xclip -loops 1 -selection clipboard -i >/dev/null 2>&1 &"}, {}, 5s);
    ASSERT_EQ(copied.exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return pasteboard.changeCount() != ours; }));
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == "theirs"; }));

    pasteboard.restore(*snapshot);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ours");
    pasteboard.restore({});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(DictationAccessibility, findsTheFocusedFieldItsTextAndAPasswordField) {
    SKIP_WITHOUT_DESKTOP(true);
    {
        DictationDesktop::TestWindow window("text", "Hello wor");
        ASSERT_TRUE(window.waitUntilReady());
        AtspiAccessibility accessibility;
        ASSERT_TRUE(accessibility.isAvailable());
        EXPECT_TRUE(waitFor([&] { return accessibility.frontmostProcess() == window.pid(); }, 3s));
        std::shared_ptr<AccessibleElement> field;
        ASSERT_TRUE(waitFor([&] { return (field = accessibility.focusedElement(250ms)) != nullptr; }, 5s));
        EXPECT_EQ(field->role(250ms), "text");
        EXPECT_FALSE(field->isSecure(250ms));
        EXPECT_TRUE(field->isValueSettable(250ms));
        EXPECT_EQ(field->insertionOffset(250ms), 9);
        EXPECT_EQ(field->text(7, 9, 250ms), "or");
        EXPECT_TRUE(field->isSameElement(*accessibility.focusedElement(250ms)));
        EXPECT_EQ(accessibility.applicationName(window.pid()), "DictationTestWindow");
    }
    {
        DictationDesktop::TestWindow window("password");
        ASSERT_TRUE(window.waitUntilReady());
        AtspiAccessibility accessibility;
        std::shared_ptr<AccessibleElement> field;
        ASSERT_TRUE(waitFor([&] { return (field = accessibility.focusedElement(250ms)) != nullptr; }, 5s));
        EXPECT_TRUE(field->isSecure(250ms));
    }
    {
        // A window manager that has gone leaves its last active window named on the root; the
        // keys go to the focused window all the same.
        DictationDesktop::TestWindow window("text");
        ASSERT_TRUE(window.waitUntilReady());
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const Window root = DefaultRootWindow(display);
        const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        const unsigned long stalePid = 4242;
        XChangeProperty(display, gone, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stalePid), 1);
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XChangeProperty(display, root, active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&gone), 1);
        XSync(display, False);
        AtspiAccessibility accessibility;
        EXPECT_TRUE(waitFor([&] { return accessibility.frontmostProcess() == window.pid(); }, 3s))
            << "the stale active window was taken for the front one";
        XDeleteProperty(display, root, active);
        XDestroyWindow(display, gone);
        XCloseDisplay(display);
    }
    {
        // A sandboxed application's window names a process the accessibility service does not
        // know; its focused field, a password field here, must still be found.
        DictationDesktop::TestWindow window("password");
        ASSERT_TRUE(window.waitUntilReady());
        DictationDesktop::Keyboard desktop;
        ASSERT_TRUE(desktop.renameFocusedWindowProcess(1));
        AtspiAccessibility accessibility;
        ASSERT_TRUE(waitFor([&] { return accessibility.frontmostProcess() == 1; }, 3s));
        std::shared_ptr<AccessibleElement> field;
        ASSERT_TRUE(waitFor([&] { return (field = accessibility.focusedElement(250ms)) != nullptr; }, 5s));
        EXPECT_TRUE(field->isSecure(250ms));
    }
    {
        // Typed or pasted text replaces the selection, so what comes before it is the
        // character before the selection, not the last selected one under the cursor.
        DictationDesktop::TestWindow window("text", "Hello world", 5);
        ASSERT_TRUE(window.waitUntilReady());
        AtspiAccessibility accessibility;
        std::shared_ptr<AccessibleElement> field;
        ASSERT_TRUE(waitFor([&] { return (field = accessibility.focusedElement(250ms)) != nullptr; }, 5s));
        EXPECT_EQ(field->insertionOffset(250ms), 6);
        EXPECT_EQ(characterBeforeCursor(*field, 250ms), BeforeCursor::character(" "));
    }
}

// Whether any part of the application of this process holds the focused state, found by a
// walk of its whole tree; the state reaches the accessibility bus a while after the toolkit
// moved the focus.
bool holdsAFocusedPart(pid_t pid) {
    const std::function<bool(AtspiAccessible*, int)> focusedBelow = [&](AtspiAccessible* node, int depth) {
        AtspiStateSet* states = atspi_accessible_get_state_set(node);
        const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        if (states) g_object_unref(states);
        if (focused) return true;
        const gint count = depth < 20 ? atspi_accessible_get_child_count(node, nullptr) : 0;
        for (gint index = 0; index < count; ++index) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr);
            const bool found = child && focusedBelow(child, depth + 1);
            if (child) g_object_unref(child);
            if (found) return true;
        }
        return false;
    };
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < count && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!application) continue;
        found = static_cast<pid_t>(atspi_accessible_get_process_id(application, nullptr)) == pid &&
                focusedBelow(application, 0);
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

// One look at a window of each toolkit finds its focused field and knows a password field,
// whatever the toolkit's accessible tree: GTK 4 marks only its windows as shown on screen.
TEST(DictationAccessibility, oneLookFindsTheFocusedFieldOfEachToolkitsWindow) {
    SKIP_WITHOUT_DESKTOP(true);
    using DictationDesktop::Toolkit;
    struct Case {
        const char* name;
        Toolkit toolkit;
        const char* focus;
        const char* role;
        bool secure;
        const char* hiddenEntryHolding;
    };
    const Case cases[] = {
        {"Qt text field", Toolkit::qt, "text", "text", false, ""},
        {"Qt password field", Toolkit::qt, "password", "password text", true, ""},
        {"GTK 3 text field", Toolkit::gtk3, "text", "text", false, ""},
        {"GTK 3 password field", Toolkit::gtk3, "password", "password text", true, ""},
        {"GTK 4 text field", Toolkit::gtk4, "text", "text", false, ""},
        {"GTK 4 password field", Toolkit::gtk4, "password", "password text", true, ""},
        // GTK 4 calls an entry with its visibility off plain text; the dots it draws tell.
        {"GTK 4 entry with its text hidden", Toolkit::gtk4, "password", "text", true, "half a passw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const auto why = DictationDesktop::TestWindow::missing(c.toolkit)) {
            ADD_FAILURE() << "cannot try it: " << *why;
            continue;
        }
        DictationDesktop::TestWindow window(c.toolkit, c.focus, {.hiddenEntryHolding = c.hiddenEntryHolding});
        ASSERT_TRUE(window.waitUntilReady());
        ASSERT_TRUE(waitFor([&] { return holdsAFocusedPart(window.pid()); }, 5s)) << "no part is focused";
        AtspiAccessibility accessibility;
        ASSERT_TRUE(waitFor([&] { return accessibility.frontmostProcess() == window.pid(); }, 3s));
        const std::shared_ptr<AccessibleElement> field = accessibility.focusedElement(250ms);
        ASSERT_TRUE(field) << "one look found no focused field";
        EXPECT_EQ(field->role(250ms), c.role);
        EXPECT_EQ(field->isSecure(250ms), c.secure);
    }
}

// The focus events name the focused field as it takes the focus, however deep, with its role:
// a look then needs no search of the window, also once its application stopped answering.
// Without an event since the start, the look searches, and one that runs out says so.
TEST(DictationAccessibility, theFocusEventsNameAFieldThatNoSearchReaches) {
    SKIP_WITHOUT_DESKTOP(true);
    using DictationDesktop::Toolkit;
    if (const auto why = DictationDesktop::TestWindow::missing(Toolkit::gtk4)) GTEST_SKIP() << *why;
    DictationDesktop::TestWindow window(Toolkit::gtk4, "text", {.depth = 45});
    ASSERT_TRUE(window.waitUntilReady());
    AtspiFocusWatch watch({}, {});
    ASSERT_TRUE(watch.isWatching());
    AtspiAccessibility accessibility(AtspiAccessibility::Options{.focusWatch = &watch});
    ASSERT_TRUE(waitFor([&] { return accessibility.frontmostProcess() == window.pid(); }, 3s));
    Accessibility::FocusLook look = accessibility.lookAtFocus(250ms);
    EXPECT_FALSE(look.element) << "a search went past its depth";
    EXPECT_TRUE(look.unread) << "a search that stopped at its depth took it for nothing focused";

    window.focusThePasswordField();
    ASSERT_TRUE(waitFor([&] { return watch.last() && watch.last()->passwordField; }, 10s))
        << "no focus event named the password field";
    EXPECT_EQ(watch.last()->process, window.pid());
    look = accessibility.lookAtFocus(250ms);
    ASSERT_TRUE(look.element);
    EXPECT_FALSE(look.unread);
    EXPECT_EQ(look.element->role(250ms), "password text");
    EXPECT_TRUE(look.element->isSecure(250ms));

    window.stop();
    look = accessibility.lookAtFocus(250ms);
    ASSERT_TRUE(look.element) << "a stopped application's field was forgotten";
    EXPECT_TRUE(look.element->isSecure(250ms));
    window.resume();
}

} // namespace
} // namespace tovrin
