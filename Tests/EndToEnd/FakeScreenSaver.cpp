#include "EndToEnd/FakeScreenSaver.hpp"

#include <gio/gio.h>

namespace tovrin {
namespace {

constexpr const char* screenSaverInterface = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg name="application_name" type="s" direction="in"/>
      <arg name="reason_for_inhibit" type="s" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg name="cookie" type="u" direction="in"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>)";

} // namespace

FakeScreenSaver::FakeScreenSaver()
    : m_service("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", screenSaverInterface,
                [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                    answer(method, parameters, invocation);
                }) {}

FakeScreenSaver::~FakeScreenSaver() = default;

void FakeScreenSaver::answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    std::lock_guard lock(m_mutex);
    Call call{.method = method};
    if (call.method == "Inhibit") {
        const gchar* application = nullptr;
        const gchar* reason = nullptr;
        g_variant_get(parameters, "(&s&s)", &application, &reason);
        call.application = application;
        call.reason = reason;
        call.cookie = ++m_lastCookie;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.cookie));
    } else {
        g_variant_get(parameters, "(u)", &call.cookie);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    m_calls.push_back(std::move(call));
    m_changed.notify_all();
}

bool FakeScreenSaver::isServing() const {
    return m_service.isServing();
}

std::vector<FakeScreenSaver::Call> FakeScreenSaver::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool FakeScreenSaver::waitFor(const std::function<bool(const std::vector<Call>&)>& done,
                              std::chrono::milliseconds timeLimit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeLimit, [&] { return done(m_calls); });
}

} // namespace tovrin
