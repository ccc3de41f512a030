#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// What the menus offer about software updates. `available`, `ready` and `installing` carry
// the version text of the update concerned.
struct UpdateState {
    enum class Kind { none, available, ready, installing };

    Kind kind = Kind::none;
    std::string version; // empty for `none`

    static UpdateState none() { return {}; }
    static UpdateState available(std::string version) { return {Kind::available, std::move(version)}; }
    static UpdateState ready(std::string version) { return {Kind::ready, std::move(version)}; }
    static UpdateState installing(std::string version) { return {Kind::installing, std::move(version)}; }

    bool operator==(const UpdateState&) const = default;
};

// What the update machinery reported.
struct UpdateEvent {
    enum class Kind { found, downloaded, notFound, installing, aborted, skipped };

    Kind kind = Kind::notFound;
    std::string version; // the update's version (found, downloaded)
    std::string running; // the running version (found, downloaded)

    static UpdateEvent found(std::string version, std::string running) {
        return {Kind::found, std::move(version), std::move(running)};
    }
    static UpdateEvent downloaded(std::string version, std::string running) {
        return {Kind::downloaded, std::move(version), std::move(running)};
    }
    static UpdateEvent of(Kind kind) { return {kind, {}, {}}; }
};

// The title, subtitle and enabled flag of the menu entry for a state.
struct UpdateMenuText {
    std::string title;
    std::string subtitle;
    bool enabled = true;
    bool operator==(const UpdateMenuText&) const = default;
};

// Orders two version texts: negative when `a` comes before `b`, zero when they are the same
// version, positive otherwise. Each is read as runs of digits and runs of other characters;
// digit runs compare as numbers, other runs as text, a missing part as zero ("1.2" equals
// "1.2.0"), and a pre-release word before a number ranks below it ("1.2b1" before "1.2.1").
int compareVersions(std::string_view a, std::string_view b);

// The next state after an event (see the table in the tests).
UpdateState nextUpdateState(const UpdateState& state, const UpdateEvent& event);

// The menu entry for a state; `waiting` is true while a recording keeps an update from
// installing. None for `none`.
std::optional<UpdateMenuText> menuText(const UpdateState& state, bool waiting);

} // namespace tovrin
