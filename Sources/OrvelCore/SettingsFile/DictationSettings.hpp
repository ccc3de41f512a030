#pragma once

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"
#include "OrvelCore/SettingsFile/NothingFocusedBehavior.hpp"

namespace tovrin {

// The "dictation" section of settings.json.
struct DictationSettings {
    HistoryRetention history = HistoryRetention::month;
    NothingFocusedBehavior whenNothingFocused = NothingFocusedBehavior::saveNote;
    bool keepVoiceNoteAudio = true;
    bool keepDictationAudio = false;

    static DictationSettings fromJson(const Json& object) {
        DictationSettings settings;
        const auto history = object.find("history");
        if (history == object.end() || history->is_null()) {
            // Files of older versions only had the switch "keepHistory".
            bool keepHistory = true;
            json::read(object, "keepHistory", keepHistory);
            settings.history = keepHistory ? HistoryRetention::month : HistoryRetention::off;
        } else {
            settings.history = json::decode<HistoryRetention>(*history, "history");
        }
        json::read(object, "whenNothingFocused", settings.whenNothingFocused);
        json::read(object, "keepVoiceNoteAudio", settings.keepVoiceNoteAudio);
        json::read(object, "keepDictationAudio", settings.keepDictationAudio);
        return settings;
    }
    Json toJson() const {
        return {{"history", rawValue(history)},
                {"whenNothingFocused", rawValue(whenNothingFocused)},
                {"keepVoiceNoteAudio", keepVoiceNoteAudio},
                {"keepDictationAudio", keepDictationAudio}};
    }
    bool operator==(const DictationSettings&) const = default;
};

} // namespace tovrin
