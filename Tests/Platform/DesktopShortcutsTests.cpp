#include "Platform/Linux/DesktopShortcuts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Support/TemporaryFolder.hpp"
#include "Support/KeyCombos.hpp"

namespace tovrin {
namespace {

// Key codes of the settings file.
constexpr std::uint32_t R = 15, T = 17, one = 18, three = 20, space = 49, F1 = 122, F4 = 118;

TEST(DesktopShortcuts, readsEachDesktopsWayOfWritingAShortcut) {
    struct Case {
        const char* text;
        std::optional<KeyCombo> gnome;
        std::optional<KeyCombo> kde;
    };
    const Case cases[] = {
        {"<Super>1", keys(one, "m"), std::nullopt},
        {"<Primary><Alt>t", keys(T, "co"), std::nullopt},
        {"<Control><Shift><Super>3", keys(three, "csm"), std::nullopt},
        {"<Mod1>F4", keys(F4, "o"), std::nullopt},
        {"<Super>space", keys(space, "m"), std::nullopt},
        {"<Super>Home", std::nullopt, std::nullopt}, // no shortcut can hold Home
        {"<Meta>r", std::nullopt, std::nullopt},     // GNOME's Meta is none of the four
        {"<Hyper>r", std::nullopt, std::nullopt},
        {"disabled", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"Meta+1", std::nullopt, keys(one, "m")},
        {"Ctrl+Alt+T", std::nullopt, keys(T, "co")},
        {"Meta+Shift+3", std::nullopt, keys(three, "sm")},
        {"Alt+F4", std::nullopt, keys(F4, "o")},
        {"Ctrl+F1", std::nullopt, keys(F1, "c")},
        {"Meta+Space", std::nullopt, keys(space, "m")},
        {"Meta+Print", std::nullopt, std::nullopt},
        {"none", std::nullopt, std::nullopt},
        {"Ctrl++", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DesktopShortcuts::fromGnomeAccelerator(c.text), c.gnome);
        EXPECT_EQ(DesktopShortcuts::fromKdeShortcut(c.text), c.kde);
    }
}

TEST(DesktopShortcuts, aKdeFileGivesEachBindingWithItsDescription) {
    TemporaryFolder config;
    std::ofstream(config / "kglobalshortcutsrc") << "[kwin]\n"
                                                    "_k_friendly_name=KWin\n"
                                                    "Switch to Desktop 1=Ctrl+F1,Ctrl+F1,Switch to Desktop 1\n"
                                                    "Window Close=Alt+F4\tMeta+Shift+3,Alt+F4,Close Window\n"
                                                    "Unbound=none,,Something, with a comma\n"
                                                    "# Ctrl+Alt+R=Ctrl+Alt+R,,a comment\n"
                                                    "[org.kde.konsole.desktop]\n"
                                                    "_launch=Ctrl+Alt+T,Ctrl+Alt+T,\n";
    const ShortcutConflict::Symbolic expected{
        {keys(F1, "c"), "Switch to Desktop 1"},
        {keys(F4, "o"), "Close Window"},
        {keys(three, "sm"), "Close Window"},
        {keys(T, "co"), "_launch"},
    };
    EXPECT_EQ(DesktopShortcuts::readKde(config.path()), expected);
    EXPECT_TRUE(DesktopShortcuts::readKde(config / "missing").empty());
}

// Runs gsettings with the keyfile store, which needs neither dconf nor a bus.
int gsettings(const std::string& arguments) {
    return std::system(("GSETTINGS_BACKEND=keyfile gsettings " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(DesktopShortcuts, gnomesBindingsAreReadFromTheSettingsStoreWithTheirNames) {
    if (std::system("gsettings list-keys org.gnome.desktop.wm.keybindings >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNOME's keybinding schemas are not installed (gsettings-desktop-schemas)";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config || std::string_view(config).find("tovrin-test-env") == std::string_view::npos)
        GTEST_SKIP() << "writes the desktop's settings: run under scripts/test-env";
    // This process reads the same store; GLib picks it at its first settings object.
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ASSERT_EQ(gsettings("set org.gnome.desktop.wm.keybindings switch-to-workspace-1 \"['<Control><Alt><Shift>r']\""),
              0);
    const auto found = DesktopShortcuts::readGnome();
    gsettings("reset org.gnome.desktop.wm.keybindings switch-to-workspace-1");
    const auto named = std::find(found.begin(), found.end(),
                                 std::pair<KeyCombo, std::string>{keys(R, "cos"), "Switch to workspace 1"});
    EXPECT_NE(named, found.end()) << "the binding the user set, named as the desktop names it";
    // And the settings say so in the desktop's own words.
    const auto clash = ShortcutConflict::check(keys(R, "cos"), "", {}, found);
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->message(), "The desktop uses this for Switch to workspace 1");
    EXPECT_EQ(ShortcutConflict::check(keys(R, "cosm"), "", {}, found), std::nullopt);
}

} // namespace
} // namespace tovrin
