#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/ModifierFlags.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeLists.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin {

class TeamSync;
struct AccountMenu;
struct ShortcutSettings;
struct Settings;

// What the recordings window's root, sidebar and messages decide, apart from drawing.
namespace HomeScreens {

// The screen of the main area.
enum class Screen { voiceNote, detail, home, mine, team, sharedWithMe, ask, dictations };

// An opened own voice note shows the voice-note view; any other opened recording (own, not
// listed, or a team one) the detail view; else the screen of the place.
Screen screenFor(const RecordingsModel& model);
// The opened own voice note's record, when the voice-note view is the screen.
std::optional<RecordingInfo> openedVoiceNote(const RecordingsModel& model);

// The identity of the team refresh: the place, and whether no recording is open. A change
// of the key starts a new refresh (the last one is dropped).
struct TeamRefreshKey {
    RecordingsPlace place = RecordingsPlace::home;
    bool listing = true;
    bool operator==(const TeamRefreshKey&) const = default;
};
TeamRefreshKey teamRefreshKey(const RecordingsModel& model);
// The team is refreshed for the home, team and shared-with-me places, with no recording open.
bool refreshesTeam(const TeamRefreshKey& key);

// The trash confirmation takes Escape only without Shift, Ctrl, Alt or Super.
bool isPlainEscape(bool escape, ModifierFlags::Mask modifiers);

// A navigation item of the sidebar, or its "Spaces" header.
struct SidebarEntry {
    bool header = false;
    std::string title;
    std::string icon;
    std::optional<int> count; // shown only above 0
    bool selected = false;
    RecordingsPlace place = RecordingsPlace::home;
    bool operator==(const SidebarEntry&) const = default;
};
std::vector<SidebarEntry> sidebarEntries(const RecordingsModel& model, const TeamSync& team);
// No place is selected while a recording is open.
bool isSelected(const RecordingsModel& model, RecordingsPlace place);

// The account button's second line by the kind of team storage: "Just you" without one,
// nothing for an own bucket, the workspace's name (when it has one) for a hosted team.
std::optional<std::string> teamFooterSubtitle(const AccountMenu& menu);
// The name, then ", " and the subtitle when there is one.
std::string teamFooterAccessibleName(const AccountMenu& menu);

// The message in place of the home's empty list: "No results for “…”" while searching, else
// "No recordings" and the hint naming the record shortcut of the settings (none when it cannot
// be a shortcut).
struct EmptyMessage {
    std::string line;
    std::optional<std::string> hint;
    bool operator==(const EmptyMessage&) const = default;
};
EmptyMessage emptyHistory(const std::string& search, bool searching, const ShortcutSettings& shortcuts);

// What a space shows under its title.
enum class SpaceContent { list, empty, error, noTeam };
struct SpacePage {
    std::string title;
    SpaceContent content = SpaceContent::list;
    std::vector<HistoryItem> rows;
    std::string message;                 // the empty message, or the error's own text
    std::optional<std::string> members; // the team space's members line
};
SpacePage spacePage(RecordingsModel& model, const TeamSync& team, RecordingSpace space);

// The dictation trigger the settings name, as the record menu shows it: its key combination,
// else its modifier chord, else its key.
std::string dictationHotkeyText(const Settings& settings);

// Return in the search field opens the first recording the list shows, in the order shown;
// false when it shows none.
bool openFirstMatch(RecordingsModel& model, const std::vector<HistoryItem>& shown);

// The keyboard's way back to a list. A list screen (the home, a space, My dictations) that
// gives way to a recording is kept in mind with that recording's row, the rows beside it and
// whether the list had the keyboard; when the same screen comes back (Back, or the recording
// gone to the Trash), that row, or its neighbour once the row is gone, is the list's current
// one again, and the list takes the keyboard again if it had it. Going on from one recording to
// another keeps it; any other screen forgets it.
class ListReturn {
public:
    struct Spot {
        Screen screen = Screen::home;
        OpenRecording row;
        bool keyboard = false;
        // The rows beside `row` as the list showed them, the next one first.
        std::vector<OpenRecording> neighbours;
        bool operator==(const Spot&) const = default;
    };
    // The window goes from the screen `from` to `to`, with `opened` open now; `keyboard` tells
    // whether the list of `from` had the keyboard, `shown` is what that list showed, in order.
    // The spot to give back on `to`, if any.
    std::optional<Spot> change(Screen from, Screen to, const std::optional<OpenRecording>& opened, bool keyboard,
                               const std::vector<OpenRecording>& shown = {});

private:
    std::optional<Spot> m_spot;
};

// The rows beside `row` in `shown`: the one after it, then the one before; none when `row` is
// not shown.
std::vector<OpenRecording> neighboursOf(const std::vector<OpenRecording>& shown, const OpenRecording& row);
// Where the keyboard lands in a list that shows `listed`: `row` while it is listed, else the
// first of `neighbours` that is (the row moved to the Trash, its neighbour takes its place).
std::optional<OpenRecording> landingRow(const std::vector<OpenRecording>& listed, const OpenRecording& row,
                                        const std::vector<OpenRecording>& neighbours);

// Whether the search counts as active for the home: any character, spaces included.
inline bool searchActive(const RecordingsModel& model) { return !model.search.empty(); }

} // namespace HomeScreens
} // namespace tovrin
