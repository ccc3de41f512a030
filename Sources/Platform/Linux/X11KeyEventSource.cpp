#include "Platform/Linux/X11KeyEventSource.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cstring>

namespace tovrin {

X11KeyEventSource::X11KeyEventSource(X11InjectionGuard& guard)
    : m_guard(guard) {}

X11KeyEventSource::~X11KeyEventSource() {
    stop();
}

void X11KeyEventSource::start(Handlers handlers) {
    m_handlers = std::move(handlers);
    open();
}

void X11KeyEventSource::open() {
    m_thread.reset();
    m_pressed.reset();
    m_flags = 0;
    try {
        m_thread = std::make_unique<XlibThread>(
            "the dictation key", [this](Display* display, XEvent& event) { handle(display, event); },
            [this] {
                if (m_handlers.onDisabled) m_handlers.onDisabled("connection lost");
            });
    } catch (const std::runtime_error& error) {
        throw KeyEventSourceError(error.what());
    }
    auto problem = std::make_shared<std::string>();
    const bool answered = m_thread->call([this, problem](Display* display) {
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display, "XInputExtension", &m_inputOpcode, &event, &error)) {
            *problem = "the X server has no XInput extension";
            return;
        }
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
            *problem = "the X server's XInput is older than 2.2";
            return;
        }
        // A layout change reaches a client of the keyboard extension as its own notice only.
        int keyboardOpcode = 0;
        int keyboardEvent = 0;
        int keyboardError = 0;
        int keyboardMajor = XkbMajorVersion;
        int keyboardMinor = XkbMinorVersion;
        if (XkbQueryExtension(display, &keyboardOpcode, &keyboardEvent, &keyboardError, &keyboardMajor,
                              &keyboardMinor)) {
            m_keyboardEvent = keyboardEvent;
            XkbSelectEvents(display, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        }
        readKeyboard(display);
        // Raw keys of the master keyboards (each names the device it came from), and changes
        // of the device list, which can bring a new synthetic keyboard.
        unsigned char keys[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(keys, XI_RawKeyPress);
        XISetMask(keys, XI_RawKeyRelease);
        unsigned char devices[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(devices, XI_HierarchyChanged);
        XIEventMask selections[2] = {{XIAllMasterDevices, sizeof keys, keys}, {XIAllDevices, sizeof devices, devices}};
        XISelectEvents(display, DefaultRootWindow(display), selections, 2);
        XSync(display, False);
        // Modifiers already held (a hold that began before watching started, or before a
        // reconnect) count as held, so that the next change is not taken for their release.
        char held[32] = {};
        XQueryKeymap(display, held);
        {
            std::lock_guard lock(m_tableMutex);
            for (std::size_t code = 0; code < m_keys.size(); ++code) {
                if (((held[code / 8] >> (code % 8)) & 1) && m_keys[code].modifier) m_pressed.set(code);
            }
        }
        m_flags = flagsOf(m_pressed);
    });
    if (!answered) *problem = "the X server did not answer";
    if (!problem->empty()) {
        m_thread.reset();
        throw KeyEventSourceError(*problem);
    }
}

void X11KeyEventSource::stop() {
    m_thread.reset();
}

bool X11KeyEventSource::isEnabled() const {
    return m_thread && m_thread->isConnected();
}

bool X11KeyEventSource::enable() {
    if (isEnabled()) return true;
    try {
        open();
        return true;
    } catch (const KeyEventSourceError&) {
        m_thread.reset();
        return false;
    }
}

void X11KeyEventSource::readKeyboard(Display* display) {
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    std::array<KeyInfo, 256> keys{};
    // The server's mapping as it is now (the client-side copy can lag behind a change).
    int perKeycode = 0;
    KeySym* mapping = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
    for (int code = minimum; mapping && code <= maximum && code < 256; ++code) {
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            const KeySym keysym = mapping[std::ptrdiff_t(code - minimum) * perKeycode + level];
            if (keysym == NoSymbol) continue;
            if (const auto modifier = X11KeyCodes::modifierKey(keysym)) {
                keys[std::size_t(code)].modifier = modifier;
                break;
            }
            if (X11KeyCodes::isLockOrModeKey(keysym)) keys[std::size_t(code)].lockOrMode = true;
        }
    }
    if (mapping) XFree(mapping);
    std::set<int> xtest;
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count)) {
        for (int index = 0; index < count; ++index) {
            if (devices[index].use == XISlaveKeyboard && std::strstr(devices[index].name, "XTEST")) {
                xtest.insert(devices[index].deviceid);
            }
        }
        XIFreeDeviceInfo(devices);
    }
    std::lock_guard lock(m_tableMutex);
    m_keys = keys;
    m_xtestDevices = std::move(xtest);
}

ModifierFlags::Mask X11KeyEventSource::flagsOf(const std::bitset<256>& pressed) const {
    ModifierFlags::Mask flags = 0;
    std::lock_guard lock(m_tableMutex);
    for (std::size_t code = 0; code < pressed.size(); ++code) {
        if (pressed[code] && m_keys[code].modifier) flags |= m_keys[code].modifier->flag;
    }
    return flags;
}

void X11KeyEventSource::handle(Display* display, XEvent& event) {
    if (m_keyboardEvent >= 0 && event.type == m_keyboardEvent) {
        if (reinterpret_cast<const XkbAnyEvent&>(event).xkb_type == XkbMapNotify) readKeyboard(display);
        return;
    }
    if (event.type == MappingNotify) {
        // A layout change can make any keycode a modifier, or take that away.
        if (event.xmapping.request == MappingKeyboard || event.xmapping.request == MappingModifier) {
            readKeyboard(display);
        }
        return;
    }
    if (event.type != GenericEvent || event.xcookie.extension != m_inputOpcode) return;
    if (!XGetEventData(display, &event.xcookie)) return;
    const int type = event.xcookie.evtype;
    if (type == XI_HierarchyChanged) {
        XFreeEventData(display, &event.xcookie);
        readKeyboard(display);
        return;
    }
    if (type != XI_RawKeyPress && type != XI_RawKeyRelease) {
        XFreeEventData(display, &event.xcookie);
        return;
    }
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int code = raw->detail;
    const int source = raw->sourceid;
    const bool repeat = (raw->flags & XIKeyRepeat) != 0;
    XFreeEventData(display, &event.xcookie);
    if (code < 0 || code >= 256) return;

    KeyInfo key;
    bool injected = false;
    {
        std::lock_guard lock(m_tableMutex);
        key = m_keys[std::size_t(code)];
        injected = m_xtestDevices.contains(source);
    }
    // The program's own typing and pasting are not the user's keys.
    if (injected && m_guard.covers()) return;
    const bool press = type == XI_RawKeyPress;
    if (key.lockOrMode) return;
    if (!key.modifier) {
        if (press) m_keyDowns.fetch_add(1);
        return;
    }
    if (repeat) return;
    m_pressed.set(std::size_t(code), press);
    const ModifierFlags::Mask flags = flagsOf(m_pressed);
    m_flags = flags;
    if (m_handlers.onModifierEvent) m_handlers.onModifierEvent({key.modifier->keyCode, flags, m_keyDowns.load()});
}

ModifierFlags::Mask X11KeyEventSource::currentFlags() const {
    // While the program sends keys the server's state holds them too: the events tell better.
    if (!isEnabled() || m_guard.covers()) return m_flags.load();
    // The keys the server holds down now: a release the events missed shows here.
    auto keys = std::make_shared<std::array<char, 32>>();
    const bool answered = m_thread->call([keys](Display* display) { XQueryKeymap(display, keys->data()); },
                                         std::chrono::milliseconds(200));
    if (!answered) return m_flags.load();
    std::bitset<256> pressed;
    for (std::size_t code = 0; code < 256; ++code)
        pressed[code] = ((*keys)[code / 8] >> (code % 8)) & 1;
    return flagsOf(pressed);
}

} // namespace tovrin
