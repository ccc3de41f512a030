#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tovrin {

// Everything a menu row can ask for. The first twelve kinds carry a string: a device id for
// `microphone` (none is the system default input, which differs from an empty id), a meeting
// id, a dictation id, or the id of the recording acted on. Compared and hashed by kind and id.
struct MenuAction {
    enum class Kind {
        microphone,
        meeting,
        open,
        copyDictation,
        copyChanges,
        copyEvidence,
        copySummary,
        copyTranscript,
        copyVideo,
        reveal,
        redo,
        retry,
        none,
        fixAlert,
        fixRecording,
        record,
        pick,
        recordAudio,
        stop,
        dictate,
        systemAudio,
        openApp,
        settings,
        team,
        joinTeam,
        feedback,
        checkForUpdates,
        installUpdate,
        quit,
    };

    Kind kind = Kind::none;
    std::optional<std::string> id;

    MenuAction() = default;
    MenuAction(Kind kind, std::optional<std::string> id = std::nullopt)
        : kind(kind)
        , id(std::move(id)) {}

    // The kinds that act on one recent recording.
    bool isRecentAction() const { return kind >= Kind::open && kind <= Kind::retry && kind != Kind::copyDictation; }

    bool operator==(const MenuAction&) const = default;
};

} // namespace tovrin

template <>
struct std::hash<tovrin::MenuAction> {
    std::size_t operator()(const tovrin::MenuAction& action) const noexcept {
        const std::size_t kind = std::hash<int>{}(static_cast<int>(action.kind));
        if (!action.id) return kind;
        return kind ^ (std::hash<std::string>{}(*action.id) * 31 + 1);
    }
};
