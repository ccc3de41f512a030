#include "DictationDesktop.hpp"

// Qt's headers go before X11's, whose macros (Bool, Status) clash with Qt's names.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atspi/atspi.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "Support/ChildProcess.hpp"

extern char** environ;

namespace tovrin::DictationDesktop {

std::optional<std::string> missing(bool accessibility) {
    if (!std::getenv("DISPLAY")) return "no X display (run the tests under scripts/test-env)";
    if (accessibility && !std::getenv("TOVRIN_TEST_ATSPI")) {
        return "no accessibility bus (TOVRIN_TEST_ATSPI is not set; run under scripts/test-env)";
    }
    return std::nullopt;
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "EndToEndTests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application = std::make_unique<QApplication>(argc, argv);
}

std::unique_ptr<QApplication> testApplication() {
    static int argc = 1;
    static char name[] = "EndToEndTests";
    static char* argv[] = {name, nullptr};
    if (qApp) return nullptr;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return std::make_unique<QApplication>(argc, argv);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

ProgramResult runWhileServing(const std::string& program, const std::vector<std::string>& arguments) {
    auto result = std::make_shared<ChildProcess::Result>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread runner([=] {
        *result = ChildProcess::run(program, arguments, {}, std::chrono::seconds(10));
        finished->store(true);
    });
    waitFor([&] { return finished->load(); }, std::chrono::seconds(15));
    runner.join();
    return {result->exitCode, result->output};
}

Keyboard::Keyboard()
    : m_display(XOpenDisplay(nullptr)) {}

Keyboard::~Keyboard() {
    if (m_display) XCloseDisplay(m_display);
}

void Keyboard::press(unsigned long keysym) {
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), True, CurrentTime);
    XSync(m_display, False);
}

void Keyboard::release(unsigned long keysym) {
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), False, CurrentTime);
    XSync(m_display, False);
}

void Keyboard::tap(unsigned long keysym) {
    press(keysym);
    release(keysym);
}

int Keyboard::mapSpareKeycode(unsigned long keysym) {
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(m_display, &minimum, &maximum);
    int perKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
    if (!keysyms) return 0;
    int spare = 0;
    for (int code = maximum; code >= minimum && spare == 0; --code) {
        const KeySym* symbols = keysyms + std::ptrdiff_t(code - minimum) * perKeycode;
        if (std::all_of(symbols, symbols + perKeycode, [](KeySym symbol) { return symbol == NoSymbol; })) spare = code;
    }
    XFree(keysyms);
    if (spare == 0) return 0;
    KeySym mapped = keysym;
    XChangeKeyboardMapping(m_display, spare, 1, &mapped, 1);
    XSync(m_display, False);
    return spare;
}

bool Keyboard::renameFocusedWindowProcess(pid_t pid) {
    Window window = None;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    const Atom property = XInternAtom(m_display, "_NET_WM_PID", False);
    for (int depth = 0; window != None && window != PointerRoot && depth < 16; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool named = XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data) == Success &&
                           count == 1;
        if (data) XFree(data);
        if (named) {
            const unsigned long value = static_cast<unsigned long>(pid);
            XChangeProperty(m_display, window, property, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
            XSync(m_display, False);
            return true;
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &childCount)) break;
        if (children) XFree(children);
        if (parent == root) break;
        window = parent;
    }
    return false;
}

void Keyboard::unmap(int keycode) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(m_display, keycode, 1, &none, 1);
    XSync(m_display, False);
}

void Keyboard::tapKeycode(int keycode) {
    XTestFakeKeyEvent(m_display, static_cast<unsigned>(keycode), True, CurrentTime);
    XTestFakeKeyEvent(m_display, static_cast<unsigned>(keycode), False, CurrentTime);
    XSync(m_display, False);
}

TestWindow::TestWindow(const std::string& focus, const std::string& prefill, int selectLast) {
    char pattern[] = "/tmp/dictation-window.XXXXXX";
    m_folder = ::mkdtemp(pattern);
    m_report = m_folder / "report.json";
    std::vector<std::string> arguments{TOVRIN_DICTATION_TEST_WINDOW, "--report", m_report.string(), "--focus", focus,
                                       "--password-focus-on", (m_folder / "focus-password").string()};
    if (!prefill.empty()) {
        arguments.push_back("--prefill");
        arguments.push_back(prefill);
    }
    if (selectLast > 0) {
        arguments.push_back("--select-last");
        arguments.push_back(std::to_string(selectLast));
    }
    spawn(std::move(arguments));
}

namespace {

const char* const gtkWindowScript = TOVRIN_SOURCE_DIR "/Tests/EndToEnd/DictationTestWindowGtk.py";

} // namespace

TestWindow::TestWindow(Toolkit toolkit, const std::string& focus, Variant variant)
    : m_toolkit(toolkit) {
    char pattern[] = "/tmp/dictation-window.XXXXXX";
    m_folder = ::mkdtemp(pattern);
    m_report = m_folder / "report.json";
    switch (toolkit) {
    case Toolkit::qt:
        spawn({TOVRIN_DICTATION_TEST_WINDOW, "--report", m_report.string(), "--focus", focus, "--password-focus-on",
               (m_folder / "focus-password").string()});
        return;
    case Toolkit::gtk3:
    case Toolkit::gtk4: {
        std::vector<std::string> arguments{"/usr/bin/python3", gtkWindowScript, "--toolkit",
                                           toolkit == Toolkit::gtk3 ? "3" : "4", "--report", m_report.string(),
                                           "--focus", focus, "--filler", std::to_string(variant.filler), "--depth",
                                           std::to_string(variant.depth), "--password-focus-on",
                                           (m_folder / "focus-password").string(), "--hidden-entry-holding",
                                           variant.hiddenEntryHolding, "--dialog-focus", variant.dialogFocus};
        spawn(std::move(arguments));
        return;
    }
    }
}

std::optional<std::string> TestWindow::missing(Toolkit toolkit) {
    if (toolkit == Toolkit::qt) return std::nullopt;
    const std::string version = toolkit == Toolkit::gtk3 ? "3.0" : "4.0";
    const auto found = ChildProcess::run(
        "/usr/bin/python3", {"-c", "import gi; gi.require_version('Gtk', '" + version + "')"}, {}, std::chrono::seconds(20));
    if (found.exitCode == 0) return std::nullopt;
    return "no GTK " + version + " for python3 (Debian's python3-gi and gir1.2-gtk-" + version +
           ", which scripts/install-deps installs)";
}

void TestWindow::spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
}

TestWindow::~TestWindow() {
    if (m_pid > 0) {
        // A stopped process keeps the signal pending until it runs again.
        if (m_stopped) ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

std::optional<TestWindow::Report> TestWindow::report() const {
    std::ifstream file(m_report);
    if (!file) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
    if (object.isEmpty()) return std::nullopt;
    return Report{object["text"].toString().toStdString(), object["password"].toString().toStdString(),
                  object["focus"].toString().toStdString(), object["dialog"].toBool()};
}

namespace {

// Whether the application of this process is on the accessibility bus, asked of the bus's
// registry alone: the application itself is not asked anything.
bool registeredForAccessibility(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return false;
    bool found = false;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < count && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!application) continue;
        found = static_cast<pid_t>(atspi_accessible_get_process_id(application, nullptr)) == pid;
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

bool TestWindow::waitUntilReady() {
    if (m_pid <= 0) return false;
    if (m_toolkit != Toolkit::qt) {
        // GTK joins the accessibility bus a while after its window shows.
        if (std::getenv("TOVRIN_TEST_ATSPI")) {
            atspi_init();
            if (!waitFor([this] { return registeredForAccessibility(m_pid); })) return false;
        }
        // A GTK window takes the keys only when it is given the X focus, which no window
        // manager does here; its first report waits for that.
        waitFor([this] {
            return report().has_value() ||
                   ChildProcess::run("/usr/bin/xdotool",
                                     {"search", "--onlyvisible", "--pid", std::to_string(m_pid), "--name",
                                      "^Dictation test window", "windowfocus", "--sync"},
                                     {}, std::chrono::seconds(5))
                           .exitCode == 0;
        });
    }
    return waitFor([this] { return report().has_value(); });
}

void TestWindow::focusThePasswordField() {
    std::ofstream(m_folder / "focus-password").flush();
}

void TestWindow::stop() {
    if (m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0) m_stopped = true;
}

void TestWindow::resume() {
    if (m_pid > 0 && m_stopped && ::kill(m_pid, SIGCONT) == 0) m_stopped = false;
}

} // namespace tovrin::DictationDesktop
