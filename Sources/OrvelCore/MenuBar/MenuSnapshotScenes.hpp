#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/MenuBar/MenuBarContent.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// The sample states of the menu pictures that the design loop writes: the same states,
// microphones and open submenus in every run, dated from one fixed clock.
namespace MenuSnapshot {

struct Scene {
    MenuBarState state;
    std::vector<MenuMicrophoneChoice> microphones;
    std::optional<std::string> openSubmenu;           // the title of the row whose submenu is drawn open
    std::optional<std::vector<MenuBarContent::StatusLook>> strip; // a strip of status items, no menu
};

// 19 October 2026 at 09:47:00 in the local time zone.
Date sampleNow();
// `days` after the sample clock, at hh:mm:00 local time.
Date sampleDay(int days, int hour, int minute);

std::vector<MenuBarState::Recent> sampleRecordings();
std::vector<MenuBarState::Meeting> sampleMeetings();
std::vector<MenuMicrophoneChoice> sampleMicrophones();

// The scenes in order, each with its file stem. Built after the pass's lookup is in place:
// their texts follow it, and the sample titles are the Spanish ones while an override table
// is set.
std::vector<std::pair<std::string, Scene>> scenes();

// "<stem>-<appearance>.png", or "<stem>-<appearance>-<language>.png" in a pass of another
// language than English.
std::string fileName(const std::string& stem, const std::string& appearance, const std::string& language);

} // namespace MenuSnapshot
} // namespace tovrin
