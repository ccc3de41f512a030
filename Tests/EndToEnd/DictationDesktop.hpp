#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
class QApplication;

namespace tovrin::DictationDesktop {

// Why the real desktop of these tests is missing, or none when it is there: an X display,
// and the accessibility bus when `accessibility` is asked for.
std::optional<std::string> missing(bool accessibility = false);

// The one application object of the test process (made on first use).
void ensureApplication();

// An application of the test's own on the X display, gone with the returned pointer (none when
// one already runs): a test whose views use the theme ends it before the exit handlers run.
std::unique_ptr<QApplication> testApplication();

// Turns the Qt event loop until `done` holds or `limit` passes; true when it held.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a program to its end while the event loop keeps turning, so that it can ask this
// process for the clipboard.
struct ProgramResult {
    int exitCode = -1;
    std::string output;
};
ProgramResult runWhileServing(const std::string& program, const std::vector<std::string>& arguments);

// Keys sent the way a person's keyboard would reach the server (through XTEST, from a
// connection of its own).
class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void press(unsigned long keysym);
    void release(unsigned long keysym);
    void tap(unsigned long keysym);

    // Gives a keycode the keyboard leaves unused this keysym, as a layout change made while
    // programs run does; 0 when no keycode is spare. `unmap` gives it back.
    int mapSpareKeycode(unsigned long keysym);
    // Writes `pid` as the process of the window that has the keyboard focus, as a sandboxed
    // application (whose windows name a process of its own namespace) does.
    bool renameFocusedWindowProcess(pid_t pid);
    void unmap(int keycode);
    void tapKeycode(int keycode);

private:
    Display* m_display;
};

// What draws a test window: Qt widgets, or GTK 3 or GTK 4 through python3-gi.
enum class Toolkit { qt, gtk3, gtk4 };

// How a GTK test window is drawn: `filler` labels above the fields, and the fields inside
// `depth` boxes, one in the other (a big or deep accessible tree). With `hiddenEntryHolding`,
// the password field is a GTK 4 entry with its visibility off, holding that text. With
// `dialogFocus` ("text" or "password"), `focusThePasswordField` opens a modal dialog with a
// text and a password field, the one named focused as it opens, and the reports give its fields.
struct WindowVariant {
    int filler = 0;
    int depth = 0;
    std::string hiddenEntryHolding;
    std::string dialogFocus;
};

// The test window in its own process, killed when this goes.
class TestWindow {
public:
    struct Report {
        std::string text;
        std::string password;
        std::string focus;
        bool dialog = false; // the fields are a dialog's, which opened over the window
    };

    using Variant = WindowVariant;

    // `selectLast` characters at the end of the prefilled text are selected, the cursor after them.
    explicit TestWindow(const std::string& focus = "text", const std::string& prefill = "", int selectLast = 0);
    // The same fields drawn by `toolkit`.
    TestWindow(Toolkit toolkit, const std::string& focus, Variant variant = {});
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    pid_t pid() const { return m_pid; }
    // The last report, or none before the window wrote one.
    std::optional<Report> report() const;
    // Waits (turning the event loop) until the window is up and its field focused.
    bool waitUntilReady();
    // The password field takes the focus (within a few tens of milliseconds).
    void focusThePasswordField();
    // Stops the window's process (SIGSTOP), as a debugger or a busy program does: it answers
    // nothing until `resume`.
    void stop();
    void resume();
    // Why this toolkit cannot draw here, or none.
    static std::optional<std::string> missing(Toolkit toolkit);

private:
    void spawn(std::vector<std::string> arguments);

    Toolkit m_toolkit = Toolkit::qt;
    std::filesystem::path m_folder;
    std::filesystem::path m_report;
    pid_t m_pid = -1;
    bool m_stopped = false;
};

} // namespace tovrin::DictationDesktop
