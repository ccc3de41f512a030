#include "OrvelCore/App/RecordingURLHandler.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

using QueryItem = URLComponents::QueryItem;

std::string lowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A decimal number as the whole text, the way a URL's "t" item is read; none for anything else.
std::optional<double> decimalNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

bool hasHost(const URLComponents& url, std::string_view host) {
    return url.host && *url.host == host;
}

std::string_view trimmedSlashes(std::string_view path) {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    return path;
}

bool isDeveloperPicture(RecordingURLHandler::Command command) {
    return command == RecordingURLHandler::Command::snapshot ||
           command == RecordingURLHandler::Command::indicatorSnapshot;
}

} // namespace

RecordingURLHandler::RecordingURLHandler(std::function<void(Command, Origin)> handler,
                                         const Paths::Environment& environment)
    : m_handler(std::move(handler))
    , m_designHooks(environment(designSwitch) == std::optional<std::string>("1")) {}

void RecordingURLHandler::handle(Command command, Origin origin) {
    if (m_handler) m_handler(command, origin);
}

bool RecordingURLHandler::isAcceptedScheme(std::string_view scheme) {
    const std::string lower = lowercased(scheme);
    return lower == "tovrin" || lower == "orvel-codex";
}

std::optional<RecordingURLHandler::RecordingLink> RecordingURLHandler::parseRecordingLink(const URLComponents& url) {
    if (!isAcceptedScheme(url.scheme) || !hasHost(url, "recordings") || url.path != "/open") return std::nullopt;
    const QueryItem* id = url.firstItem("id");
    if (!id || !id->value || id->value->empty()) return std::nullopt;
    RecordingLink link{.id = *id->value};
    if (const QueryItem* time = url.firstItem("t"); time && time->value) {
        const auto seconds = decimalNumber(*time->value);
        if (seconds && std::isfinite(*seconds) && *seconds >= 0 && *seconds < 1'000'000) link.time = seconds;
    }
    link.team = std::any_of(url.queryItems.begin(), url.queryItems.end(),
                            [](const QueryItem& item) { return item.name == "team" && item.value == "1"; });
    return link;
}

bool RecordingURLHandler::isJoinURL(const URLComponents& url) {
    return isAcceptedScheme(url.scheme) && hasHost(url, "join");
}

bool RecordingURLHandler::isUpdateURL(const URLComponents& url) {
    return isAcceptedScheme(url.scheme) && hasHost(url, "update") && (url.path.empty() || url.path == "/");
}

std::optional<RecordingURLHandler::Command> RecordingURLHandler::command(const URLComponents& url) {
    if (!isAcceptedScheme(url.scheme) || !url.host) return std::nullopt;
    if (*url.host == "recordings")
        return url.lastPathComponent() == "snapshot" ? Command::snapshot : Command::recordings;
    if (*url.host != "record") return std::nullopt;
    const std::string_view word = trimmedSlashes(url.path);
    if (word == "snapshot") return Command::indicatorSnapshot;
    for (const Command candidate : {Command::start, Command::stop, Command::toggle, Command::pick, Command::audio})
        if (word == rawValue(candidate)) return candidate;
    return std::nullopt;
}

std::optional<RecordingURLHandler::Command> RecordingURLHandler::command(std::string_view text) {
    const auto url = URLComponents::parse(text);
    return url ? command(*url) : std::nullopt;
}

std::string RecordingURLHandler::withSpacesEncoded(std::string_view url) {
    std::string encoded;
    for (const char c : url) {
        if (c == ' ') encoded += "%20";
        else encoded += c;
    }
    return encoded;
}

bool RecordingURLHandler::isKnownLink(std::string_view text) {
    const std::string encoded = withSpacesEncoded(text);
    const auto url = URLComponents::parse(encoded);
    if (!url) return false;
    if (url->scheme == signInScheme) return true;
    return parseRecordingLink(*url) || isJoinURL(*url) || isUpdateURL(*url) || command(*url);
}

std::string RecordingURLHandler::unlistedRecordingText() {
    return localized("Tovrin can’t open this link: the library lists no such recording.");
}

RecordingURLHandler::Refusal RecordingURLHandler::unlistedRecordingRefusal() {
    return {localized("Tovrin can’t open this link"), localized("The library lists no such recording.")};
}

RecordingURLHandler::Refusal RecordingURLHandler::unknownLinkRefusal() {
    return {localized("Tovrin can’t open this link"), localized("The link names nothing that Tovrin opens.")};
}

void RecordingURLHandler::route(std::string_view given, Origin origin) {
    const std::string text = withSpacesEncoded(given);
    const auto url = URLComponents::parse(text);
    const auto refuse = [this] {
        Log::info("link ignored: it names nothing that this program opens");
        if (onRefusedLink) onRefusedLink(unknownLinkRefusal());
    };
    if (!url) return refuse();

    if (url->scheme == signInScheme) {
        if (!isSignInPending || !isSignInPending() || !onSignInCallback) {
            Log::info("account: sign-in link ignored, no sign-in is waiting for one");
            return;
        }
        onSignInCallback(text);
        return;
    }
    if (const auto link = parseRecordingLink(*url)) {
        if (!isListedRecording || !isListedRecording(link->id, link->team)) {
            Log::info("recordings: open link ignored, the library lists no such recording");
            if (onRefusedLink) onRefusedLink(unlistedRecordingRefusal());
            return;
        }
        if (onOpen) onOpen(link->id, link->time, link->team);
        return;
    }
    if (isJoinURL(*url)) {
        if (onJoin) onJoin(text);
        return;
    }
    if (isUpdateURL(*url)) {
        Log::info("updates: install from URL");
        if (onInstallUpdate) onInstallUpdate();
        return;
    }
    const auto found = command(*url);
    if (!found) return refuse();
    if (isDeveloperPicture(*found) && !m_designHooks) {
        Log::info("recording: " + std::string(rawValue(*found)) + " from URL ignored (a developer hook; set " +
                  std::string(designSwitch) + "=1 to use it)");
        return;
    }
    Log::info("recording: " + std::string(rawValue(*found)) + " from " +
              (origin == Origin::launcher ? "the launcher" : "URL"));
    handle(*found, origin);
}

} // namespace tovrin
