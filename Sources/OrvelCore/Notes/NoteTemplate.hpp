#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// What kind of recording the notes describe, with the guidance the notes prompt gives the
// engine for that kind. The six templates are built in; the user may replace the guidance of
// any of them in the settings. Pure; safe on any thread.
struct NoteTemplate {
    enum class ID { meeting, note, review, bug, walkthrough, custom };

    ID id = ID::meeting;
    std::string guidance;

    bool operator==(const NoteTemplate&) const = default;

    // The localised display title ("Meeting", "Voice note", ...).
    static std::string title(ID id);
    // The built-in guidance; empty for `custom`.
    static std::string_view defaultGuidance(ID id);

    // The template a recording gets by itself: `meeting` for a call application or more than
    // one voice, `note` for an audio recording of the recorder alone, else none (the engine
    // then chooses). `others` is absent when the transcript has no speaker list.
    static std::optional<ID> automatic(const std::optional<std::string>& bundleID, bool isAudio,
                                       const std::optional<std::string>& me,
                                       const std::optional<std::vector<std::string>>& others);

    // Whether the shown notes are of a conversation (the detail view offers a follow-up mail).
    static bool isConversation(const std::optional<ID>& template_, const std::optional<std::string>& bundleID,
                               const std::optional<std::vector<std::string>>& others);
};

// The user's edits of the templates' guidance: the "noteTemplates" object of the recording
// settings, from template raw value to guidance text.
struct NoteTemplates {
    std::map<std::string, std::string> edited;

    // The template with the guidance in force: the trimmed edit when it is not blank, else
    // the built-in guidance.
    NoteTemplate templateFor(NoteTemplate::ID id) const;
    // The templates in force that have guidance, in identifier order.
    std::vector<NoteTemplate> all() const;
    // The template the notes stages write with: the `named` one (a raw value) when its guidance
    // in force is not blank, else the automatic one (see NoteTemplate::automatic), else none.
    std::optional<NoteTemplate> chosen(const std::optional<std::string>& named,
                                       const std::optional<std::string>& bundleID, bool isAudio,
                                       const std::optional<std::string>& me,
                                       const std::optional<std::vector<std::string>>& others) const;

    bool operator==(const NoteTemplates&) const = default;
};

template <>
struct RawValues<NoteTemplate::ID> {
    static constexpr std::array cases{
        std::pair{NoteTemplate::ID::meeting, std::string_view("meeting")},
        std::pair{NoteTemplate::ID::note, std::string_view("note")},
        std::pair{NoteTemplate::ID::review, std::string_view("review")},
        std::pair{NoteTemplate::ID::bug, std::string_view("bug")},
        std::pair{NoteTemplate::ID::walkthrough, std::string_view("walkthrough")},
        std::pair{NoteTemplate::ID::custom, std::string_view("custom")},
    };
};

} // namespace tovrin
