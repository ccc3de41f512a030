#include "Platform/Linux/X11GlobalShortcuts.hpp"

#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "Platform/Linux/X11KeyCodes.hpp"

namespace tovrin {
namespace {

constexpr int badAccess = 10;

template <class Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

struct KeyboardMap {
    std::uint8_t first = 0;
    int perKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;

    std::optional<std::uint8_t> keycodeOf(xcb_keysym_t keysym) const {
        if (perKeycode == 0) return std::nullopt;
        for (std::size_t index = 0; index < keysyms.size(); ++index) {
            if (keysyms[index] == keysym) return static_cast<std::uint8_t>(first + index / std::size_t(perKeycode));
        }
        return std::nullopt;
    }
    std::vector<xcb_keysym_t> keysymsOf(std::uint8_t keycode) const {
        if (perKeycode == 0 || keycode < first) return {};
        const std::size_t start = std::size_t(keycode - first) * std::size_t(perKeycode);
        if (start + std::size_t(perKeycode) > keysyms.size()) return {};
        return {keysyms.begin() + std::ptrdiff_t(start), keysyms.begin() + std::ptrdiff_t(start + perKeycode)};
    }
};

KeyboardMap readKeyboardMap(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    KeyboardMap map;
    map.first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!reply) return map;
    map.perKeycode = reply->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    map.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    return map;
}

} // namespace

class X11GlobalShortcuts::X11Grab final : public Grab {
public:
    X11Grab(X11GlobalShortcuts& owner, std::uint64_t id)
        : m_owner(owner)
        , m_id(id) {}
    ~X11Grab() override { m_owner.release(m_id); }

private:
    X11GlobalShortcuts& m_owner;
    std::uint64_t m_id;
};

X11GlobalShortcuts::X11GlobalShortcuts() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;

    // Which modifier bits Alt, Super and Num Lock are on this server.
    const KeyboardMap keyboard = readKeyboardMap(m_connection);
    ReplyPtr<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    m_altMask = XCB_MOD_MASK_1;
    m_superMask = XCB_MOD_MASK_4;
    m_numLockMask = XCB_MOD_MASK_2;
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 3; modifier < 8; ++modifier) { // Mod1 to Mod5
            for (int slot = 0; slot < perModifier; ++slot) {
                for (const xcb_keysym_t keysym : keyboard.keysymsOf(codes[modifier * perModifier + slot])) {
                    const auto bit = static_cast<std::uint16_t>(1u << modifier);
                    if (keysym == XK_Num_Lock) m_numLockMask = bit;
                    if (keysym == XK_Alt_L || keysym == XK_Meta_L) m_altMask = bit;
                    if (keysym == XK_Super_L) m_superMask = bit;
                }
            }
        }
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    if (!m_connection) return;
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_wake);
    xcb_disconnect(m_connection);
}

std::uint16_t X11GlobalShortcuts::lockVariant(int index) const {
    std::uint16_t mask = 0;
    if (index & 1) mask |= XCB_MOD_MASK_LOCK;
    if (index & 2) mask |= m_numLockMask;
    return mask;
}

std::unique_ptr<GlobalShortcuts::Grab> X11GlobalShortcuts::grab(const KeyCombo& combo, std::function<void()> onPress,
                                                                std::function<void()> onRelease) {
    if (!m_connection || xcb_connection_has_error(m_connection)) throw GlobalShortcutError(0, "no X display");
    const auto keysym = X11KeyCodes::shortcutKeysym(combo.keyCode);
    if (!keysym) throw GlobalShortcutError(0, "not a shortcut key");
    const auto keycode = readKeyboardMap(m_connection).keycodeOf(static_cast<xcb_keysym_t>(*keysym));
    if (!keycode) throw GlobalShortcutError(0, "the keyboard has no such key");

    std::uint16_t modifiers = 0;
    if (combo.control) modifiers |= XCB_MOD_MASK_CONTROL;
    if (combo.option) modifiers |= m_altMask;
    if (combo.command) modifiers |= m_superMask;
    if (combo.shift) modifiers |= XCB_MOD_MASK_SHIFT;

    std::vector<xcb_void_cookie_t> cookies;
    for (int variant = 0; variant < 4; ++variant) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root,
                                               static_cast<std::uint16_t>(modifiers | lockVariant(variant)), *keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            if (status == 0) status = error->error_code;
            std::free(error);
        }
    }
    if (status != 0) {
        // Another client holds the combination: give back the variants that were had.
        for (int variant = 0; variant < 4; ++variant) {
            xcb_ungrab_key(m_connection, *keycode, m_root,
                           static_cast<std::uint16_t>(modifiers | lockVariant(variant)));
        }
        xcb_flush(m_connection);
        throw GlobalShortcutError(status, status == badAccess ? "taken by another application" : "refused");
    }
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = ++m_lastID;
    m_entries[id] = Entry{*keycode, modifiers, std::move(onPress), std::move(onRelease)};
    return std::make_unique<X11Grab>(*this, id);
}

void X11GlobalShortcuts::release(std::uint64_t id) {
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) return;
        entry = std::move(found->second);
        m_entries.erase(found);
    }
    for (int variant = 0; variant < 4; ++variant) {
        xcb_ungrab_key(m_connection, entry.keycode, m_root,
                       static_cast<std::uint16_t>(entry.modifiers | lockVariant(variant)));
    }
    xcb_flush(m_connection);
}

void X11GlobalShortcuts::run() {
    const int connection = xcb_get_file_descriptor(m_connection);
    const std::uint16_t ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_numLockMask);
    std::unique_ptr<xcb_generic_event_t, FreeReply<xcb_generic_event_t>> pending;
    while (!m_stopping && !xcb_connection_has_error(m_connection)) {
        std::unique_ptr<xcb_generic_event_t, FreeReply<xcb_generic_event_t>> event(
            pending ? pending.release() : xcb_poll_for_event(m_connection));
        if (!event) {
            pollfd descriptors[2] = {{connection, POLLIN, 0}, {m_wake, POLLIN, 0}};
            ::poll(descriptors, 2, -1);
            if (descriptors[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(m_wake, &count, sizeof count);
            }
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        if (type == XCB_KEY_RELEASE) {
            // Auto-repeat sends a release and a press with the same time: neither counts.
            pending.reset(xcb_poll_for_queued_event(m_connection));
            if (pending && (pending->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* next = reinterpret_cast<const xcb_key_press_event_t*>(pending.get());
                if (next->detail == key->detail && next->time == key->time) {
                    pending.reset();
                    continue;
                }
            }
        }
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [id, entry] : m_entries) {
                if (entry.keycode != key->detail) continue;
                if (type == XCB_KEY_PRESS) {
                    if ((key->state & 0xff & ~ignored) != entry.modifiers || entry.down) continue;
                    entry.down = true;
                    handler = entry.onPress;
                } else {
                    if (!entry.down) continue;
                    entry.down = false;
                    handler = entry.onRelease;
                }
                break;
            }
        }
        if (handler) handler();
    }
}

} // namespace tovrin
