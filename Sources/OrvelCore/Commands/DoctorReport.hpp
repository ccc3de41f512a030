#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Platform/DesktopFacilities.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"

namespace tovrin {

// The finding of one check: fine, a warning, or a failure that keeps dictation from working.
struct CheckStatus {
    enum class Kind { warn, fail, ok };

    Kind kind = Kind::ok;
    std::string detail; // for `ok`, empty or what was found

    static CheckStatus ok(std::string found = {}) { return {Kind::ok, std::move(found)}; }
    static CheckStatus warn(std::string detail) { return {Kind::warn, std::move(detail)}; }
    static CheckStatus fail(std::string detail) { return {Kind::fail, std::move(detail)}; }

    bool operator==(const CheckStatus&) const = default;
};

struct Check {
    std::string name;
    CheckStatus status;
    std::optional<std::string> remediation;

    bool operator==(const Check&) const = default;
};

// The environment that dictation, recording and the model cache need, each finding with one
// line on what to do: the X11 display, its XInput2 and XTest extensions, the Fn key (when it
// is the dictation key), the tray host that shows the icon, the accessibility bus, the sound server and a microphone,
// the Secret Service, the model cache folder, a downloaded speech model, the agents, and the
// calendar store of this computer.
namespace DoctorReport {

// What the calendar store of this computer told the doctor.
struct CalendarStoreFinding {
    std::optional<std::size_t> calendars; // how many are read; none when the store does not answer
    bool sessionBus = true;               // there is a session bus to start the store on
};

struct Inputs {
    DesktopFacilities& facilities;
    Paths::Environment environment = Paths::processEnvironment;
    // The settings file that names the dictation trigger when no key is given.
    std::filesystem::path settingsFile;
    // Whether any catalogue model is downloaded, and whether models wait in the former folder.
    std::function<bool()> hasDownloadedModel;
    std::function<bool()> hasFormerModels;
    std::string recommendedModel;
    // The last start's failure to get its model ready, and where that model's file goes when
    // it is put in place by hand.
    std::function<std::optional<std::string>()> lastModelFailure;
    std::optional<std::filesystem::path> modelFile;
    // The agents found ("claude", "codex") and whether the notes can use them, judged as the
    // settings and the notes judge them.
    struct Agent {
        std::string name;
        bool ready = false; // signed in (codex: or an answer that says neither)
    };
    std::function<std::vector<Agent>()> agents;
    // How many calendars on this computer are read, or why none are.
    std::function<CalendarStoreFinding()> localCalendars;
};

// The checks in order. Never fails.
std::vector<Check> run(std::optional<HotkeyKey> hotkey, const Inputs& inputs);

// One line per check (symbol, name, ": ", detail or "ok"), then "    → " and the remediation.
void print(const std::vector<Check>& checks, std::ostream& out);

// True when no check failed (warnings count as fine).
bool allOK(const std::vector<Check>& checks);

// Whether the dictation trigger of `settingsFile` uses the Fn key.
bool triggerUsesFn(std::optional<HotkeyKey> hotkey, const std::filesystem::path& settingsFile);

} // namespace DoctorReport
} // namespace tovrin
