#include "Platform/Linux/X11KeyboardSynthesis.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <thread>

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// At most this many unused keycodes are lent out.
constexpr std::size_t largestLoan = 64;
// Time for applications to take in a keyboard mapping change before keys that use it.
constexpr auto mappingSettle = 20ms;
// A lent keycode gets another character only this long after its last key, and all are
// given back after this long without typing.
constexpr auto reuseDelay = 300ms;
constexpr auto idleReturn = 1000ms;

KeySym keysymOf(char32_t c) {
    if (c == U'\n' || c == U'\r') return XK_Return;
    if (c == U'\t') return XK_Tab;
    if (c < 0x20 || c == 0x7F) return NoSymbol;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
    return static_cast<KeySym>(0x01000000 | c);
}

std::u32string codePoints(std::u16string_view units) {
    std::u32string points;
    for (std::size_t index = 0; index < units.size(); ++index) {
        const char16_t unit = units[index];
        if ((unit & 0xFC00) == 0xD800 && index + 1 < units.size() && (units[index + 1] & 0xFC00) == 0xDC00) {
            points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[index + 1]) - 0xDC00));
            ++index;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

// The class of the window with the keyboard focus, or of its nearest ancestor that has one.
std::string focusedWindowClass(Display* display) {
    Window window = None;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    if (window == None || window == PointerRoot) {
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (active != None &&
            XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data && count == 1) {
            window = *reinterpret_cast<Window*>(data);
        }
        if (data) XFree(data);
    }
    for (int depth = 0; window != None && window != PointerRoot && depth < 16; ++depth) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            std::string name = hint.res_class ? hint.res_class : "";
            const std::string instance = hint.res_name ? hint.res_name : "";
            if (hint.res_class) XFree(hint.res_class);
            if (hint.res_name) XFree(hint.res_name);
            return X11KeyboardSynthesis::isTerminalClass(instance) ? instance : name;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        if (parent == root) break;
        window = parent;
    }
    return {};
}

} // namespace

bool X11KeyboardSynthesis::isTerminalClass(const std::string& windowClass) {
    static constexpr std::array<std::string_view, 30> terminals{"xterm",
                                                                "uxterm",
                                                                "gnome-terminal",
                                                                "gnome-terminal-server",
                                                                "konsole",
                                                                "xfce4-terminal",
                                                                "terminator",
                                                                "tilix",
                                                                "alacritty",
                                                                "kitty",
                                                                "urxvt",
                                                                "rxvt",
                                                                "st",
                                                                "st-256color",
                                                                "lxterminal",
                                                                "mate-terminal",
                                                                "qterminal",
                                                                "terminology",
                                                                "org.wezfurlong.wezterm",
                                                                "wezterm",
                                                                "foot",
                                                                "sakura",
                                                                "guake",
                                                                "tilda",
                                                                "yakuake",
                                                                "cool-retro-term",
                                                                "eterm",
                                                                "kgx",
                                                                "org.gnome.console",
                                                                "xiterm"};
    std::string lower = windowClass;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(terminals.begin(), terminals.end(), lower) != terminals.end();
}

X11KeyboardSynthesis::X11KeyboardSynthesis(X11InjectionGuard& guard)
    : m_guard(guard) {
    try {
        m_thread = std::make_unique<XlibThread>("typing");
    } catch (const std::runtime_error&) {
        return; // no display: every request answers false
    }
    m_thread->call([this](Display* display) {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return;
        int minimum = 0;
        int maximum = 0;
        XDisplayKeycodes(display, &minimum, &maximum);
        int perKeycode = 0;
        KeySym* keysyms =
            XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
        if (!keysyms) return;
        // Keycodes with no symbol at all, from the top, where keyboards leave them unused.
        for (int code = maximum; code >= minimum && m_spares.size() < largestLoan; --code) {
            const KeySym* symbols = keysyms + std::ptrdiff_t(code - minimum) * perKeycode;
            if (std::all_of(symbols, symbols + perKeycode, [](KeySym keysym) { return keysym == NoSymbol; })) {
                m_spares.push_back({code, NoSymbol, {}});
            }
        }
        XFree(keysyms);
        m_spareCount = m_spares.size();
        m_ready = true;
    });
}

X11KeyboardSynthesis::~X11KeyboardSynthesis() {
    if (m_thread && m_thread->isConnected()) m_thread->call([this](Display* display) { giveBackKeycodes(display); });
    m_thread.reset();
}

bool X11KeyboardSynthesis::usable() const {
    return m_thread && m_thread->isConnected() && m_ready.load();
}

bool X11KeyboardSynthesis::postPaste() {
    if (!usable()) return false;
    m_guard.begin();
    m_thread->post([this](Display* display) {
        pasteNow(display);
        m_guard.end();
    });
    return true;
}

bool X11KeyboardSynthesis::type(std::u16string_view text) {
    if (!usable() || m_spareCount.load() == 0) return false;
    m_guard.begin();
    m_thread->post([this, points = codePoints(text)](Display* display) {
        typeNow(display, points);
        m_guard.end();
    });
    return true;
}

void X11KeyboardSynthesis::pasteNow(Display* display) {
    const bool terminal = isTerminalClass(focusedWindowClass(display));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    if (control == 0 || v == 0) return;
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (terminal && shift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    if (terminal && shift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

void X11KeyboardSynthesis::typeNow(Display* display, const std::u32string& text) {
    using Clock = std::chrono::steady_clock;
    std::vector<KeySym> keysyms;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == U'\r' && index + 1 < text.size() && text[index + 1] == U'\n') continue;
        const KeySym keysym = keysymOf(text[index]);
        if (keysym != NoSymbol) keysyms.push_back(keysym);
    }
    std::size_t next = 0;
    while (next < keysyms.size()) {
        // One group: characters whose keycodes can all be lent at once, then one pause for
        // the new mappings, then their keys.
        std::vector<Spare*> group;
        std::vector<Spare*> lent;
        while (next < keysyms.size()) {
            const KeySym keysym = keysyms[next];
            auto found = std::find_if(m_spares.begin(), m_spares.end(),
                                      [&](const Spare& spare) { return spare.keysym == keysym; });
            if (found == m_spares.end()) {
                // A free keycode, else the one used longest ago, never one of this group.
                const auto better = [](const Spare& candidate, const Spare& current) {
                    const bool candidateFree = candidate.keysym == NoSymbol;
                    const bool currentFree = current.keysym == NoSymbol;
                    if (candidateFree != currentFree) return candidateFree;
                    return candidate.lastUse < current.lastUse;
                };
                Spare* choice = nullptr;
                for (Spare& spare : m_spares) {
                    if (std::find(group.begin(), group.end(), &spare) != group.end()) continue;
                    if (!choice || better(spare, *choice)) choice = &spare;
                }
                if (!choice) break;
                if (choice->keysym != NoSymbol) {
                    const auto ready = choice->lastUse + reuseDelay;
                    if (Clock::now() < ready) std::this_thread::sleep_until(ready);
                }
                choice->keysym = keysym;
                KeySym both[2] = {keysym, keysym};
                XChangeKeyboardMapping(display, choice->keycode, 2, both, 1);
                lent.push_back(choice);
                found = m_spares.begin() + (choice - m_spares.data());
            }
            group.push_back(&*found);
            ++next;
        }
        if (!lent.empty()) {
            XSync(display, False);
            std::this_thread::sleep_for(mappingSettle);
        }
        for (Spare* spare : group) {
            const auto code = static_cast<unsigned int>(spare->keycode);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            spare->lastUse = Clock::now();
        }
        XSync(display, False);
    }
    m_lastTyping = Clock::now();
    m_thread->postAfter(std::chrono::duration_cast<std::chrono::milliseconds>(idleReturn), [this](Display* idle) {
        if (Clock::now() - m_lastTyping >= idleReturn) giveBackKeycodes(idle);
    });
}

void X11KeyboardSynthesis::giveBackKeycodes(Display* display) {
    bool changed = false;
    for (Spare& spare : m_spares) {
        if (spare.keysym == NoSymbol) continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, spare.keycode, 2, none, 1);
        spare.keysym = NoSymbol;
        changed = true;
    }
    if (changed) XSync(display, False);
}

} // namespace tovrin
