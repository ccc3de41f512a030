#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The URLs of the program's schemes ("tovrin", the former "orvel-codex", and the sign-in
// scheme "tovrin-auth"), from a browser, another program or a second launch, routed to one
// of five destinations in a fixed order: the sign-in redirect, a link that opens a recording,
// a team join link, the install-update link, and the recording commands.
//
// A URL comes from outside the program, so each route checks what it can before acting: a
// sign-in redirect is taken only while a sign-in is waiting for one, a recording link only
// for a recording the library lists, and the developer picture commands only when the
// design switch TOVRIN_DESIGN_HOOKS=1 was set for this run. A recording link to a recording
// that is not listed is refused aloud; anything that matches no route is dropped without a
// word. Main thread only.
class RecordingURLHandler {
public:
    enum class Command { start, stop, toggle, pick, audio, recordings, snapshot, indicatorSnapshot };
    // Where a URL came from: outside the program (a browser, another program, a terminal), or
    // one of the launcher's own actions, which the user chose as he chooses a tray item.
    enum class Origin { outside, launcher };

    // A link that opens a recording: its id, a moment in seconds, and whether it is a
    // recording shared with the team.
    struct RecordingLink {
        std::string id;
        std::optional<double> time;
        bool team = false;
        bool operator==(const RecordingLink&) const = default;
    };

    static constexpr std::string_view signInScheme = "tovrin-auth";
    static constexpr std::string_view designSwitch = "TOVRIN_DESIGN_HOOKS";

    // `handler` runs the recording commands (the recording controller's). The design switch
    // is read from `environment` now.
    explicit RecordingURLHandler(std::function<void(Command, Origin)> handler,
                                 const Paths::Environment& environment = Paths::processEnvironment);

    // Runs one recording command.
    void handle(Command command, Origin origin = Origin::outside);

    // Routes one URL (see the class comment). Never throws.
    void route(std::string_view url, Origin origin = Origin::outside);

    // Opens a recording in the recordings window (none: the list), at a moment, in the team view or not.
    std::function<void(std::optional<std::string> recording, std::optional<double> seek, bool team)> onOpen;
    // A team join link, whole.
    std::function<void(const std::string& url)> onJoin;
    // Whether the library lists the recording `id` (among the team's shared recordings when
    // `team` is set). Without it no recording link is followed.
    std::function<bool(const std::string& id, bool team)> isListedRecording;
    // Why a link that reached the running program opens nothing, told as an alert: its title,
    // which also names it for a screen reader, and the reason.
    struct Refusal {
        std::string title;
        std::string text;
        bool operator==(const Refusal&) const = default;
    };
    // Tells the user why a link opened nothing: a recording that the library does not list, or
    // a link that names nothing (one the desktop opened, which no terminal shows).
    std::function<void(const Refusal& refusal)> onRefusedLink;
    // The account's sign-in redirect, and whether a browser sign-in is waiting for one.
    std::function<void(const std::string& url)> onSignInCallback;
    std::function<bool()> isSignInPending;
    // Installs a downloaded update after asking (the update link).
    std::function<void()> onInstallUpdate;

    bool designHooks() const { return m_designHooks; }

    // The grammar, for tests and for the routing above.
    static bool isAcceptedScheme(std::string_view scheme); // "tovrin" or "orvel-codex", any capitals
    static std::optional<RecordingLink> parseRecordingLink(const URLComponents& url);
    static bool isJoinURL(const URLComponents& url);
    static bool isUpdateURL(const URLComponents& url);
    static std::optional<Command> command(const URLComponents& url);
    static std::optional<Command> command(std::string_view url);

    // The link as a launch gave it, each literal space written "%20": a launcher or a shell
    // may pass a link unencoded, and its spaces then belong to what it names (an id).
    static std::string withSpacesEncoded(std::string_view url);
    // True when some route takes `url` (before the checks a route makes when it runs); false
    // for a link of the program's schemes that names nothing, which a launch refuses aloud.
    static bool isKnownLink(std::string_view url);
    // What the user is told of a link to a recording that the library does not list.
    static std::string unlistedRecordingText();
    // The alerts of a refused link, in the interface language.
    static Refusal unlistedRecordingRefusal();
    static Refusal unknownLinkRefusal();

private:
    std::function<void(Command, Origin)> m_handler;
    bool m_designHooks = false;
};

template <>
struct RawValues<RecordingURLHandler::Command> {
    using Command = RecordingURLHandler::Command;
    static constexpr std::array cases{
        std::pair{Command::start, std::string_view("start")},
        std::pair{Command::stop, std::string_view("stop")},
        std::pair{Command::toggle, std::string_view("toggle")},
        std::pair{Command::pick, std::string_view("pick")},
        std::pair{Command::audio, std::string_view("audio")},
        std::pair{Command::recordings, std::string_view("recordings")},
        std::pair{Command::snapshot, std::string_view("snapshot")},
        std::pair{Command::indicatorSnapshot, std::string_view("indicatorSnapshot")},
    };
};

} // namespace tovrin
