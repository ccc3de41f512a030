#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace tovrin {

// The desktop's tray host as Qt looks for it: "org.kde.StatusNotifierWatcher" on the session
// bus, answering that a host is registered and taking item registrations, so that a tray icon
// becomes a StatusNotifierItem that a test can read back over D-Bus (its menu through
// com.canonical.dbusmenu at /MenuBar). Serves on a thread of its own.
class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // True once the watcher owns its name.
    bool isServing() const;

    // The bus names of the items registered so far (the sender of each registration).
    std::vector<std::string> items() const;
    bool waitForItem(std::chrono::milliseconds timeLimit);

    // A row of an item's menu as a host draws it.
    struct MenuRow {
        std::string label;
        bool separator = false;
        bool enabled = true;
        std::vector<MenuRow> children;
    };
    static std::vector<MenuRow> menu(const std::string& item);

    // The labels of the top-level entries of an item's menu, separators left out.
    static std::vector<std::string> menuLabels(const std::string& item);
    // Sends a click on the menu entry labelled `label`, or `label` followed by " — " and a
    // second line; false when there is none.
    static bool clickMenuEntry(const std::string& item, const std::string& label);
    // The same down a path of submenus: the labels of the rows that open them, then the entry's.
    static bool clickMenuPath(const std::string& item, const std::vector<std::string>& labels);
    // Tells the item that its menu is about to show, as a host does before it reads the menu.
    static bool aboutToShow(const std::string& item);
    // Calls `member` of `interface` at `path` of the item with `arguments`, a tuple in GVariant
    // text of the given type ("(ai)", "([1, 2],)"), as any client of the bus may; the D-Bus
    // error name of the answer, empty for a plain reply, "(no answer)" when none came.
    static std::string callError(const std::string& item, const std::string& path, const std::string& interface,
                                 const std::string& member, const std::string& type, const std::string& arguments);
    // A client of the bus of its own that sends `count` AboutToShow calls and `count` GetLayout
    // calls of the item's menu, one after the other, without waiting for any answer.
    class MenuFlood {
    public:
        MenuFlood(const std::string& item, int count);
        ~MenuFlood();
        MenuFlood(const MenuFlood&) = delete;
        MenuFlood& operator=(const MenuFlood&) = delete;
        // False when the client could not connect or a call could not be sent.
        bool sent() const { return m_sent; }
        // Waits until the item has answered everything sent (its answers come in order).
        bool waitUntilAnswered(std::chrono::milliseconds timeLimit);

    private:
        std::string m_item;
        GDBusConnection* m_bus = nullptr;
        bool m_sent = false;
    };
    // How long one GetLayout of the item's menu took to be answered, on a connection of its
    // own; none when no answer came within `timeLimit`.
    static std::optional<std::chrono::milliseconds> timedLayout(const std::string& item,
                                                                std::chrono::milliseconds timeLimit);
    // The text of the item's tooltip.
    static std::string toolTip(const std::string& item);
    // The text the item asks a host to draw beside its icon (its `XAyatanaLabel`).
    static std::string label(const std::string& item);
    // The labels items announced with `XAyatanaNewLabel`, oldest first.
    std::vector<std::string> announcedLabels() const;

    // One image of the item's icon: ARGB32 pixels, each in network byte order.
    struct IconImage {
        int width = 0;
        int height = 0;
        std::string pixels;
    };
    static std::vector<IconImage> icon(const std::string& item);

private:
    void serve();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_owned = false;
    bool m_failed = false;
    std::vector<std::string> m_items;
    std::vector<std::string> m_labels;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_bus = nullptr;
    std::thread m_thread;

    friend struct WatcherCallbacks;
};

} // namespace tovrin
