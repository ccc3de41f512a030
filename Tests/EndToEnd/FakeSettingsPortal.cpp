#include "EndToEnd/FakeSettingsPortal.hpp"

#include <gio/gio.h>

namespace tovrin {
namespace {

constexpr const char* settingsInterface = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/>
      <arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg name="namespace" type="s"/><arg name="key" type="s"/><arg name="value" type="v"/>
    </signal>
  </interface>
</node>)";

} // namespace

FakeSettingsPortal::FakeSettingsPortal(std::uint32_t colorScheme)
    : m_colorScheme(colorScheme)
    , m_service("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", settingsInterface,
                [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* invocation) {
                    const gchar* nameSpace = nullptr;
                    const gchar* key = nullptr;
                    g_variant_get(parameters, "(&s&s)", &nameSpace, &key);
                    if (std::string(nameSpace) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
                        g_dbus_method_invocation_return_dbus_error(
                            invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
                        return;
                    }
                    // Read wraps the value in a second variant.
                    GVariant* value = g_variant_new_variant(g_variant_new_uint32(m_colorScheme));
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
                }) {}

} // namespace tovrin
