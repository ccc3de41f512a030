#include "EndToEnd/X11Windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace tovrin {
namespace {

std::string titleOf(Display* display, Window window) {
    XTextProperty property{};
    if (XGetWMName(display, window, &property) && property.value) {
        std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
        return title;
    }
    return {};
}

struct Titled {
    Window window;
    std::string title;
};

void collect(Display* display, Window window, std::vector<Titled>& titles) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        std::string title = titleOf(display, window);
        if (!title.empty()) titles.push_back({window, std::move(title)});
    }
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int index = 0; index < count; ++index) collect(display, children[index], titles);
    if (children) XFree(children);
}

int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

std::vector<Titled> mappedWindows() {
    std::vector<Titled> titled;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) return titled;
    // A window that goes while the tree is walked is one fewer, not the end of the test program.
    const auto previous = XSetErrorHandler(ignoreError);
    collect(display.get(), DefaultRootWindow(display.get()), titled);
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    return titled;
}

} // namespace

std::vector<std::string> mappedWindowTitles() {
    std::vector<std::string> titles;
    for (Titled& each : mappedWindows()) titles.push_back(std::move(each.title));
    return titles;
}

unsigned long mappedWindowTitled(const std::string& title) {
    for (const Titled& each : mappedWindows())
        if (each.title == title) return each.window;
    return 0;
}

bool waitForWindowTitled(const std::string& title, bool present, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto titles = mappedWindowTitles();
        const bool found = std::find(titles.begin(), titles.end(), title) != titles.end();
        if (found == present) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace tovrin
