#include "OrvelCore/Commands/DoctorReport.hpp"

#include <algorithm>
#include <ostream>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::DoctorReport {
namespace {

Check displayCheck(const DesktopFacilities::Display& display, const Paths::Environment& environment) {
    if (display.reachable) return {"X11 display", CheckStatus::ok(), std::nullopt};
    const auto name = environment("DISPLAY");
    return {"X11 display",
            CheckStatus::fail(name && !name->empty() ? "cannot open " + *name : std::string("DISPLAY is not set")),
            "run tovrin inside an X11 session (Xorg or XWayland), with DISPLAY naming it"};
}

Check keyboardCheck(const DesktopFacilities::Display& display) {
    const std::string name = "keyboard access (XInput2, XTest)";
    if (!display.reachable) return {name, CheckStatus::fail("no display to ask"), "see the X11 display line"};
    if (display.xinput2 && display.xtest) return {name, CheckStatus::ok(), std::nullopt};
    std::string missing = !display.xinput2 && !display.xtest ? "XInput2 and XTest"
                          : !display.xinput2                 ? "XInput2"
                                                             : "XTest";
    return {name, CheckStatus::fail("the display lacks " + missing),
            "use an X server with the XInputExtension and XTEST extensions (Xorg and XWayland have both)"};
}

Check fnKeyCheck(const DesktopFacilities::Display& display) {
    if (display.fnKey) return {"fn key mapping", CheckStatus::ok(), std::nullopt};
    return {"fn key mapping", CheckStatus::warn("this keyboard reports no Fn key"),
            "pick another dictation key in Settings, or run tovrin run --hotkey right-control"};
}

Check modelCacheCheck(const Inputs& inputs) {
    const auto folder =
        Paths::Layout::folder(Paths::Layout::current(inputs.environment), Paths::Layout::Folder::appSupport);
    const std::string name = "model cache (" + folder.string() + ")";
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(folder, error);
    const auto home = inputs.environment("HOME");
    if (!error && home && !home->empty()) {
        const std::string documents = (std::filesystem::path(*home) / "Documents").string() + "/";
        if (resolved.string().starts_with(documents))
            return {name, CheckStatus::warn("resolves to " + resolved.string() + ", under ~/Documents"),
                    "make " + folder.string() + " a real folder, then `tovrin models download <id>`"};
    }
    if (inputs.hasFormerModels && inputs.hasFormerModels()) {
        const auto former = home ? std::filesystem::path(*home) / "Documents" / "huggingface" : std::filesystem::path();
        return {name, CheckStatus::warn("models still in " + former.string()), "run `tovrin setup` to move them"};
    }
    return {name, CheckStatus::ok(), std::nullopt};
}

// The store starts on demand over the session bus: without a bus it cannot start, however
// well it is installed.
Check calendarsCheck(const CalendarStoreFinding& finding) {
    if (const auto count = finding.calendars)
        return {"calendars",
                CheckStatus::ok(std::to_string(*count) + (*count == 1 ? " calendar" : " calendars") +
                                " on this computer read"),
                std::nullopt};
    if (!finding.sessionBus)
        return {"calendars", CheckStatus::warn("no session bus to start the calendar store on"),
                "run tovrin inside a desktop session, whose D-Bus session bus (DBUS_SESSION_BUS_ADDRESS) starts "
                "evolution-data-server"};
    return {"calendars", CheckStatus::warn("evolution-data-server is missing or does not start"),
            "install the package evolution-data-server to read the calendars on this computer"};
}

Check speechModelCheck(const Inputs& inputs) {
    if (inputs.hasDownloadedModel && inputs.hasDownloadedModel()) return {"speech model", CheckStatus::ok(), std::nullopt};
    std::string remediation = "tovrin models download " + inputs.recommendedModel;
    if (inputs.modelFile) {
        remediation += ", or put " + inputs.modelFile->filename().string() + " by hand in " +
                       inputs.modelFile->parent_path().string();
    }
    const auto failure = inputs.lastModelFailure ? inputs.lastModelFailure() : std::nullopt;
    if (failure)
        return {"speech model", CheckStatus::warn("none downloaded; the last start could not get one: " + *failure),
                remediation};
    return {"speech model", CheckStatus::warn("none downloaded yet — the first start downloads one"), remediation};
}

Check agentsCheck(const std::vector<Inputs::Agent>& agents) {
    if (agents.empty())
        return {"agents", CheckStatus::warn("neither claude nor codex was found"),
                "install Claude Code or Codex to write notes with an agent; Tovrin AI needs neither"};
    std::string found;
    std::vector<std::string> signedOut;
    for (const auto& agent : agents) {
        if (!found.empty()) found += ", ";
        found += agent.name + (agent.ready ? " ready" : " signed out");
        if (!agent.ready) signedOut.push_back(agent.name);
    }
    std::string commands;
    for (const auto& name : signedOut) {
        if (!commands.empty()) commands += " or ";
        commands += "`" + name + (name == "codex" ? " login`" : " auth login`");
    }
    const std::string signIn = "sign in with " + commands + ", or with Sign In… in Settings › Recording";
    if (signedOut.empty()) return {"agents", CheckStatus::ok(found), std::nullopt};
    if (signedOut.size() < agents.size()) return {"agents", CheckStatus::ok(found), signIn};
    return {"agents", CheckStatus::warn(found + " — no agent can write notes"), signIn + "; Tovrin AI needs neither"};
}

} // namespace

bool triggerUsesFn(std::optional<HotkeyKey> hotkey, const std::filesystem::path& settingsFile) {
    if (hotkey) return *hotkey == HotkeyKey::fn;
    SettingsStore store(settingsFile, [](const std::string&) {});
    const HotkeySettings& section = store.current().hotkey;
    if (section.combo) return false;
    if (section.chord) return section.chord->fn;
    return section.key == HotkeyKey::fn;
}

std::vector<Check> run(std::optional<HotkeyKey> hotkey, const Inputs& inputs) {
    std::vector<Check> checks;
    const auto display = inputs.facilities.display();
    checks.push_back(displayCheck(display, inputs.environment));
    checks.push_back(keyboardCheck(display));
    if (display.reachable && triggerUsesFn(hotkey, inputs.settingsFile)) checks.push_back(fnKeyCheck(display));

    if (inputs.facilities.trayHost())
        checks.push_back({"system tray", CheckStatus::ok(), std::nullopt});
    else
        checks.push_back({"system tray", CheckStatus::warn("no system tray is running"),
                          "use `tovrin tovrin://record/start` or the command line, or add a tray to the desktop's "
                          "panel (a StatusNotifierItem host)"});

    if (inputs.facilities.accessibilityBus())
        checks.push_back({"accessibility bus (AT-SPI)", CheckStatus::ok(), std::nullopt});
    else
        checks.push_back({"accessibility bus (AT-SPI)",
                          CheckStatus::warn("not reachable — Tovrin cannot tell which field has the focus"),
                          "install at-spi2-core and turn on assistive technologies in the desktop's settings"});

    const auto sound = inputs.facilities.sound();
    if (!sound.reachable)
        checks.push_back(
            {"microphone", CheckStatus::fail("no sound server"), "start PulseAudio, or PipeWire with pipewire-pulse"});
    else if (sound.microphones.empty())
        checks.push_back({"microphone", CheckStatus::warn("no microphone"),
                          "connect a microphone, then pick it in the sound settings"});
    else
        checks.push_back({"microphone", CheckStatus::ok(), std::nullopt});

    if (inputs.facilities.secretService())
        checks.push_back({"Secret Service", CheckStatus::ok(), std::nullopt});
    else
        checks.push_back({"Secret Service", CheckStatus::warn("no keyring answers on the session bus"),
                          "install and unlock a keyring (GNOME Keyring or KWallet); account and team keys live there"});

    checks.push_back(modelCacheCheck(inputs));

    checks.push_back(speechModelCheck(inputs));

    checks.push_back(agentsCheck(inputs.agents ? inputs.agents() : std::vector<Inputs::Agent>()));

    if (inputs.localCalendars) checks.push_back(calendarsCheck(inputs.localCalendars()));
    return checks;
}

void print(const std::vector<Check>& checks, std::ostream& out) {
    for (const Check& check : checks) {
        switch (check.status.kind) {
        case CheckStatus::Kind::ok:
            out << "✓ " << check.name << ": " << (check.status.detail.empty() ? "ok" : check.status.detail) << "\n";
            break;
        case CheckStatus::Kind::warn: out << "! " << check.name << ": " << check.status.detail << "\n"; break;
        case CheckStatus::Kind::fail: out << "✗ " << check.name << ": " << check.status.detail << "\n"; break;
        }
        if (check.remediation) out << "    → " << *check.remediation << "\n";
    }
    out << std::flush;
}

bool allOK(const std::vector<Check>& checks) {
    return std::none_of(checks.begin(), checks.end(),
                        [](const Check& check) { return check.status.kind == CheckStatus::Kind::fail; });
}

} // namespace tovrin::DoctorReport
