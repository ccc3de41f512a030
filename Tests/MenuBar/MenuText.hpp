#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/MenuBar/MenuBarState.hpp"
#include "Support/ScopedEnvironment.hpp"

namespace tovrin {

// A menu as lines of text, one per entry, submenus indented, so that a whole menu can be
// compared with the list a person reads:
//   [Recent]                                   a header
//   ---                                        a separator
//   Record Screen {Ctrl+Alt+Super+R} -> record  a row, its shortcut and its action
//   Audio | Mic · No computer audio (off)      a subtitle, a disabled row, [x] a checked one
inline std::string actionName(const MenuAction& action) {
    using Kind = MenuAction::Kind;
    static const char* const names[] = {
        "microphone",   "meeting", "open",   "copyDictation", "copyChanges", "copyEvidence", "copySummary",
        "copyTranscript", "copyVideo", "reveal", "redo",        "retry",       "none",         "fixAlert",
        "fixRecording", "record",  "pick",   "recordAudio",   "stop",        "dictate",      "systemAudio",
        "openApp",      "settings", "team",  "joinTeam",      "feedback",    "checkForUpdates", "installUpdate",
        "quit"};
    std::string name = names[static_cast<int>(action.kind)];
    if (action.kind == Kind::microphone && !action.id) return name + "(default)";
    if (action.id) name += "(" + *action.id + ")";
    return name;
}

inline void describe(const std::vector<MenuEntry>& entries, std::vector<std::string>& lines, const std::string& indent) {
    for (const auto& entry : entries) {
        switch (entry.kind()) {
        case MenuEntry::Kind::header: lines.push_back(indent + "[" + entry.text() + "]"); break;
        case MenuEntry::Kind::separator: lines.push_back(indent + "---"); break;
        case MenuEntry::Kind::item: {
            const MenuItemSpec& menuRow = entry.row();
            std::string line = indent + (menuRow.checked ? "[x] " : "") + menuRow.title;
            if (menuRow.subtitle) line += " | " + *menuRow.subtitle;
            if (menuRow.combo) line += " {" + menuRow.combo->display() + "}";
            if (!menuRow.key.empty()) line += std::string(" {") + (menuRow.commandOnly ? "Ctrl+" : "Ctrl+Alt+Super+") + menuRow.key + "}";
            if (!menuRow.enabled) line += " (off)";
            if (menuRow.live) line += " (live)";
            line += " -> " + actionName(menuRow.action);
            lines.push_back(line);
            if (menuRow.children) describe(*menuRow.children, lines, indent + "    ");
            break;
        }
        }
    }
}

inline std::vector<std::string> describe(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> lines;
    describe(entries, lines, "");
    return lines;
}

// Local time is UTC for a test, so that day boundaries and clock texts are fixed.
class UTCTime {
public:
    UTCTime() {
        m_environment.emplace(std::map<std::string, std::string>{{"TZ", "UTC"}});
        tzset();
    }
    ~UTCTime() {
        m_environment.reset();
        tzset();
    }

private:
    std::optional<ScopedEnvironment> m_environment;
};

inline Date at(const char* iso) {
    return *parseISO8601(iso);
}

} // namespace tovrin
