#include "Platform/Linux/X11ScreenSource.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {

namespace {

template <class Reply>
struct ReplyPtr {
    Reply* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    ReplyPtr() = default;
    ReplyPtr(Reply* value, xcb_generic_error_t* failure)
        : reply(value)
        , error(failure) {}
    ReplyPtr(ReplyPtr&& other) noexcept
        : reply(std::exchange(other.reply, nullptr))
        , error(std::exchange(other.error, nullptr)) {}
    ReplyPtr& operator=(ReplyPtr&& other) noexcept {
        std::swap(reply, other.reply);
        std::swap(error, other.error);
        return *this;
    }
    ~ReplyPtr() {
        std::free(reply);
        std::free(error);
    }
    explicit operator bool() const { return reply != nullptr; }
    Reply* operator->() const { return reply; }
};

// Waits for the reply to a request; an error, if any, is kept with it.
template <class Reply, class Cookie>
ReplyPtr<Reply> wait(xcb_connection_t* connection, Cookie cookie,
                     Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* failure = nullptr;
    Reply* value = fetch(connection, cookie, &failure);
    return ReplyPtr<Reply>(value, failure);
}

const char* const atomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_SUPPORTING_WM_CHECK",
};
enum Atom {
    clientListStacking,
    clientList,
    wmName,
    utf8String,
    wmPid,
    windowType,
    typeDesktop,
    typeDock,
    typeNormal,
    typeDialog,
    typeUtility,
    supportingCheck,
    atomCount
};

std::string textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto reply =
        wait(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), xcb_get_property_reply);
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.reply));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
}

std::vector<std::uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type) {
    auto reply =
        wait(connection, xcb_get_property(connection, 0, window, property, type, 0, 65536), xcb_get_property_reply);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
    return {data, data + xcb_get_property_value_length(reply.reply) / 4};
}

} // namespace

struct X11ScreenSource::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_atom_t atoms[atomCount] = {};

    explicit Connection(const std::string& displayName) {
        connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection) xcb_disconnect(connection);
            throw ScreenCaptureError(ScreenCaptureError::Case::noDisplay, "cannot open the X display");
        }
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_intern_atom_cookie_t cookies[atomCount];
        for (int index = 0; index < atomCount; ++index) {
            cookies[index] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomNames[index])),
                                             atomNames[index]);
        }
        for (int index = 0; index < atomCount; ++index) {
            auto reply = wait(connection, cookies[index], xcb_intern_atom_reply);
            atoms[index] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        }
    }
    ~Connection() { xcb_disconnect(connection); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_window_t root() const { return screen->root; }
    bool broken() const { return xcb_connection_has_error(connection) != 0; }

    ScreenRect rootRect() const { return {0, 0, screen->width_in_pixels, screen->height_in_pixels}; }

    std::vector<DisplayInfo> displays() {
        std::vector<DisplayInfo> list;
        auto monitors = wait(connection, xcb_randr_get_monitors(connection, root(), 1), xcb_randr_get_monitors_reply);
        if (monitors) {
            int index = 0;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.reply); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* monitor = it.data;
                ++index;
                DisplayInfo display;
                const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(monitor);
                display.id = xcb_randr_monitor_info_outputs_length(monitor) > 0 && outputs[0] != 0
                                 ? outputs[0]
                                 : static_cast<DisplayID>(index);
                auto name = wait(connection, xcb_get_atom_name(connection, monitor->name), xcb_get_atom_name_reply);
                if (name)
                    display.name.assign(xcb_get_atom_name_name(name.reply), xcb_get_atom_name_name_length(name.reply));
                display.frame = {monitor->x, monitor->y, monitor->width, monitor->height};
                display.primary = monitor->primary != 0;
                if (display.frame.area() > 0) list.push_back(display);
            }
        }
        if (list.empty()) list.push_back({1, "", rootRect(), true});
        if (std::none_of(list.begin(), list.end(), [](const DisplayInfo& display) { return display.primary; })) {
            list.front().primary = true;
        }
        return list;
    }

    // Whether a window manager runs: the window the root names as the manager's names itself
    // too. A manager that died leaves its properties on the root, naming a window that is gone.
    bool windowManagerRuns() {
        const auto check = cardinalProperty(connection, root(), atoms[supportingCheck], XCB_ATOM_WINDOW);
        if (check.empty()) return false;
        return cardinalProperty(connection, check.front(), atoms[supportingCheck], XCB_ATOM_WINDOW) == check;
    }

    // The application windows: the running window manager's list, or without one the mapped
    // top-level windows that name themselves. The list of a manager that ended is stale: it
    // misses every window opened since.
    std::vector<xcb_window_t> clientWindows() {
        for (Atom list : {clientListStacking, clientList}) {
            if (!windowManagerRuns()) break;
            if (atoms[list] == XCB_ATOM_NONE) continue;
            const auto windows = cardinalProperty(connection, root(), atoms[list], XCB_ATOM_WINDOW);
            if (!windows.empty()) return {windows.begin(), windows.end()};
        }
        std::vector<xcb_window_t> windows;
        auto tree = wait(connection, xcb_query_tree(connection, root()), xcb_query_tree_reply);
        if (!tree) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree.reply);
        for (int index = 0; index < xcb_query_tree_children_length(tree.reply); ++index) {
            const xcb_window_t child = children[index];
            auto attributes =
                wait(connection, xcb_get_window_attributes(connection, child), xcb_get_window_attributes_reply);
            if (!attributes || attributes->override_redirect || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
                continue;
            if (textProperty(connection, child, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty() &&
                textProperty(connection, child, XCB_ATOM_WM_NAME, XCB_ATOM_ANY).empty()) {
                continue;
            }
            windows.push_back(child);
        }
        return windows;
    }

    std::optional<WindowInfo> window(xcb_window_t id) {
        auto geometry = wait(connection, xcb_get_geometry(connection, id), xcb_get_geometry_reply);
        if (!geometry) return std::nullopt;
        auto attributes = wait(connection, xcb_get_window_attributes(connection, id), xcb_get_window_attributes_reply);
        auto origin =
            wait(connection, xcb_translate_coordinates(connection, id, root(), 0, 0), xcb_translate_coordinates_reply);
        if (!attributes || !origin) return std::nullopt;

        WindowInfo info;
        info.id = id;
        info.frame = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
        info.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.title = textProperty(connection, id, atoms[wmName], atoms[utf8String]);
        if (info.title.empty()) info.title = textProperty(connection, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
        const auto pid = cardinalProperty(connection, id, atoms[wmPid], XCB_ATOM_CARDINAL);
        if (!pid.empty()) info.application.processID = static_cast<int>(pid.front());
        const std::string windowClass = textProperty(connection, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // "instance\0class\0": the class names the application.
        const std::size_t split = windowClass.find('\0');
        if (split != std::string::npos) {
            std::string name = windowClass.substr(split + 1);
            if (!name.empty() && name.back() == '\0') name.pop_back();
            info.application.applicationID = name;
            info.application.name = name;
        }
        const auto types = cardinalProperty(connection, id, atoms[windowType], XCB_ATOM_ATOM);
        for (const std::uint32_t type : types) {
            if (type == atoms[typeDesktop])
                info.layer = -1;
            else if (type == atoms[typeNormal] || type == atoms[typeDialog] || type == atoms[typeUtility])
                info.layer = 0;
            else
                info.layer = 1;
            break;
        }
        return info;
    }
};

namespace {

// A shared-memory picture buffer attached to the X server.
class SharedImage {
public:
    SharedImage(xcb_connection_t* connection, std::size_t bytes)
        : m_connection(connection)
        , m_bytes(bytes) {
        m_id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (m_id < 0) return;
        void* address = shmat(m_id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(m_id, IPC_RMID, nullptr);
            m_id = -1;
            return;
        }
        m_data = static_cast<std::uint8_t*>(address);
        m_segment = xcb_generate_id(connection);
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_shm_attach_checked(connection, m_segment, m_id, 0));
        // Marked for removal at once: the segment goes with the last process that holds it,
        // also when this one crashes.
        shmctl(m_id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(m_data);
            m_data = nullptr;
            m_id = -1;
            return;
        }
        m_attached = true;
    }
    ~SharedImage() {
        if (m_attached) xcb_shm_detach(m_connection, m_segment);
        if (m_data) shmdt(m_data);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    bool usable() const { return m_attached; }
    std::uint8_t* data() const { return m_data; }
    std::size_t bytes() const { return m_bytes; }
    xcb_shm_seg_t segment() const { return m_segment; }

private:
    xcb_connection_t* m_connection;
    std::size_t m_bytes;
    int m_id = -1;
    std::uint8_t* m_data = nullptr;
    xcb_shm_seg_t m_segment = 0;
    bool m_attached = false;
};

// Draws the pointer image (premultiplied ARGB) over the picture.
void drawPointer(std::uint8_t* pixels, int width, int height, int stride, int left, int top,
                 const std::uint32_t* cursor, int cursorWidth, int cursorHeight) {
    for (int row = 0; row < cursorHeight; ++row) {
        const int y = top + row;
        if (y < 0 || y >= height) continue;
        for (int column = 0; column < cursorWidth; ++column) {
            const int x = left + column;
            if (x < 0 || x >= width) continue;
            const std::uint32_t argb = cursor[row * cursorWidth + column];
            const std::uint32_t alpha = argb >> 24;
            if (alpha == 0) continue;
            std::uint8_t* pixel = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * 4;
            const std::uint32_t keep = 255 - alpha;
            pixel[0] = static_cast<std::uint8_t>((argb & 0xFF) + pixel[0] * keep / 255);
            pixel[1] = static_cast<std::uint8_t>(((argb >> 8) & 0xFF) + pixel[1] * keep / 255);
            pixel[2] = static_cast<std::uint8_t>(((argb >> 16) & 0xFF) + pixel[2] * keep / 255);
        }
    }
}

class X11Grabber final : public ScreenGrabber {
public:
    X11Grabber(const std::string& displayName, const GrabTarget& target)
        : m_x(displayName)
        , m_target(target) {
        const xcb_setup_t* setup = xcb_get_setup(m_x.connection);
        bool thirtyTwoBits = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
            if (it.data->depth == m_x.screen->root_depth) thirtyTwoBits = it.data->bits_per_pixel == 32;
        }
        if (!thirtyTwoBits || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            throw ScreenCaptureError(ScreenCaptureError::Case::grabFailed, "the display does not use 32-bit pixels");
        }
        if (target.kind == GrabTarget::Kind::display) {
            const auto displays = m_x.displays();
            const auto found = std::find_if(displays.begin(), displays.end(),
                                            [&](const DisplayInfo& display) { return display.id == target.display; });
            if (found == displays.end())
                throw ScreenCaptureError(ScreenCaptureError::Case::noSuchTarget, "no such display");
            m_region = found->frame.intersection(m_x.rootRect());
        } else {
            const auto window = m_x.window(target.window);
            if (!window) throw ScreenCaptureError(ScreenCaptureError::Case::noSuchTarget, "no such window");
            m_region = window->frame.intersection(m_x.rootRect());
        }

        auto shm = wait(m_x.connection, xcb_shm_query_version(m_x.connection), xcb_shm_query_version_reply);
        if (shm) {
            // Room for the whole screen, so a window may grow.
            const ScreenRect whole = m_x.rootRect();
            m_shared =
                std::make_unique<SharedImage>(m_x.connection, static_cast<std::size_t>(whole.width) * whole.height * 4);
            if (!m_shared->usable()) m_shared.reset();
        }
        auto fixes = wait(m_x.connection,
                          xcb_xfixes_query_version(m_x.connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                          xcb_xfixes_query_version_reply);
        m_cursorImages = static_cast<bool>(fixes);
    }

    ScreenRect region() const override { return m_region; }
    std::optional<ScreenPoint> pointer() const override { return m_pointer; }

    GrabResult grab() override {
        if (m_x.broken())
            throw ScreenCaptureError(ScreenCaptureError::Case::grabFailed, "the X display connection broke");
        if (m_target.kind == GrabTarget::Kind::window) {
            const auto window = m_x.window(m_target.window);
            if (!window) return {GrabResult::Status::sourceGone, {}};
            if (!window->onScreen) return {GrabResult::Status::sourceHidden, {}};
            const ScreenRect visible = window->frame.intersection(m_x.rootRect());
            if (visible.area() <= 0) return {GrabResult::Status::sourceHidden, {}};
            m_region = visible;
        }
        VideoFrame frame = m_shared ? grabShared() : grabCopied();
        if (frame.empty()) {
            if (m_x.broken())
                throw ScreenCaptureError(ScreenCaptureError::Case::grabFailed, "the X display connection broke");
            return {m_target.kind == GrabTarget::Kind::window ? GrabResult::Status::sourceHidden
                                                              : GrabResult::Status::sourceGone,
                    {}};
        }
        overlayPointer(frame);
        return {GrabResult::Status::frame, frame};
    }

private:
    VideoFrame grabShared() {
        auto reply =
            wait(m_x.connection,
                 xcb_shm_get_image(m_x.connection, m_x.root(), static_cast<std::int16_t>(m_region.x),
                                   static_cast<std::int16_t>(m_region.y), static_cast<std::uint16_t>(m_region.width),
                                   static_cast<std::uint16_t>(m_region.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                   m_shared->segment(), 0),
                 xcb_shm_get_image_reply);
        if (!reply) return {};
        return {m_shared->data(), m_region.width, m_region.height, m_region.width * 4};
    }

    // Without shared memory the picture comes over the socket.
    VideoFrame grabCopied() {
        auto reply = wait(m_x.connection,
                          xcb_get_image(m_x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x.root(),
                                        static_cast<std::int16_t>(m_region.x), static_cast<std::int16_t>(m_region.y),
                                        static_cast<std::uint16_t>(m_region.width),
                                        static_cast<std::uint16_t>(m_region.height), ~0u),
                          xcb_get_image_reply);
        if (!reply) return {};
        const auto* data = xcb_get_image_data(reply.reply);
        m_copy.assign(data, data + xcb_get_image_data_length(reply.reply));
        if (m_copy.size() < static_cast<std::size_t>(m_region.width) * m_region.height * 4) return {};
        return {m_copy.data(), m_region.width, m_region.height, m_region.width * 4};
    }

    void overlayPointer(const VideoFrame& frame) {
        if (!m_cursorImages) {
            auto reply = wait(m_x.connection, xcb_query_pointer(m_x.connection, m_x.root()), xcb_query_pointer_reply);
            if (reply) m_pointer = ScreenPoint{reply->root_x, reply->root_y};
            return;
        }
        auto cursor =
            wait(m_x.connection, xcb_xfixes_get_cursor_image(m_x.connection), xcb_xfixes_get_cursor_image_reply);
        if (!cursor) return;
        m_pointer = ScreenPoint{cursor->x, cursor->y};
        const std::uint32_t* image = xcb_xfixes_get_cursor_image_cursor_image(cursor.reply);
        drawPointer(const_cast<std::uint8_t*>(frame.pixels), frame.width, frame.height, frame.bytesPerRow,
                    cursor->x - cursor->xhot - m_region.x, cursor->y - cursor->yhot - m_region.y, image, cursor->width,
                    cursor->height);
    }

    X11ScreenSource::Connection m_x;
    GrabTarget m_target;
    ScreenRect m_region;
    std::optional<ScreenPoint> m_pointer;
    std::unique_ptr<SharedImage> m_shared;
    std::vector<std::uint8_t> m_copy;
    bool m_cursorImages = false;
};

} // namespace

X11ScreenSource::X11ScreenSource(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) throw ScreenCaptureError(ScreenCaptureError::Case::noDisplay, "no X display is set");
    m_displayName = name;
    m_connection = std::make_unique<Connection>(m_displayName);
}

X11ScreenSource::~X11ScreenSource() = default;

ShareableContent X11ScreenSource::shareableContent(WindowScope scope) {
    std::lock_guard lock(m_mutex);
    if (m_connection->broken()) m_connection = std::make_unique<Connection>(m_displayName);
    ShareableContent content;
    content.displays = m_connection->displays();
    for (const xcb_window_t id : m_connection->clientWindows()) {
        auto window = m_connection->window(id);
        if (!window || window->layer < 0) continue; // the desktop itself is no window to record
        if (scope == WindowScope::onScreenOnly && !window->onScreen) continue;
        content.windows.push_back(std::move(*window));
    }
    return content;
}

std::optional<ScreenPoint> X11ScreenSource::pointer() {
    std::lock_guard lock(m_mutex);
    if (m_connection->broken()) m_connection = std::make_unique<Connection>(m_displayName);
    xcb_connection_t* connection = m_connection->connection;
    auto reply = wait(connection, xcb_query_pointer(connection, m_connection->root()), xcb_query_pointer_reply);
    if (!reply) return std::nullopt;
    return ScreenPoint{reply->root_x, reply->root_y};
}

std::unique_ptr<ScreenGrabber> X11ScreenSource::grabber(const GrabTarget& target) {
    return std::make_unique<X11Grabber>(m_displayName, target);
}

} // namespace tovrin
