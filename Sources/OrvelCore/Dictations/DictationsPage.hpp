#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/ListedDictations.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/SettingsFile/HotkeySettings.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"

namespace tovrin {

// What the recordings window hands its dictation pages: the search typed in its top bar,
// the history entries it lists, the settings behind the empty state, the recordings it
// lists and its operations. The window fills it from its model and makes the pages anew
// when any of it changes, so the pages keep no state of their own.
struct DictationsPage {
    std::string search;
    ListedDictations dictations; // the model's list, shared
    HistoryRetention history = HistoryRetention::month;
    DictationTrigger trigger{defaultHotkeyKey};
    std::vector<RecordingInfo> recordings;
    RecordingLibrary library;
    DictationHistory* dictationHistory = nullptr; // none: no history store
    // Shows the recording `id` of the user's own library.
    std::function<void(const std::string& id)> open;
    // Asks to move the recordings to the Trash; the window confirms first.
    std::function<void(const std::vector<std::string>& ids)> requestTrash;
};

} // namespace tovrin
