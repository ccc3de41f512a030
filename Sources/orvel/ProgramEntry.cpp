#include "orvel/ProgramEntry.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "OrvelCore/App/RecordingURLHandler.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "orvel/CommandTable.hpp"
#include "orvel/Commands.hpp"

namespace tovrin {
namespace {

// The interface language, from the "-AppleLanguages" value (which the parser never sees)
// or the locale variables.
void chooseLanguage(const std::vector<std::string>& arguments) {
    std::optional<std::string_view> appleLanguages;
    const auto found = std::find(arguments.begin(), arguments.end(), "-AppleLanguages");
    if (found != arguments.end() && std::next(found) != arguments.end()) appleLanguages = *std::next(found);
    useInterfaceLanguage(chooseInterfaceLanguage(appleLanguages, [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }));
}

bool isUnknownLink(const std::optional<std::string>& url) {
    return url && !RecordingURLHandler::isKnownLink(*url);
}

void tellUnknownLink(const std::string& url) {
    Log::error("Tovrin has no link " + url + ". It opens tovrin://record/start, stop, toggle, pick and audio, "
               "tovrin://recordings and tovrin://recordings/open?id=<recording>.");
}

// A link that names nothing is refused here, where the one who typed it still hears of it,
// rather than dropped by the running program.
void refuseUnknownLink(const std::optional<std::string>& url) {
    if (!isUnknownLink(url)) return;
    tellUnknownLink(*url);
    throw SilentExit(64);
}

// A link to a recording of this computer's library that the library does not list is refused
// here too, when it was typed: the one who typed it hears why nothing opened. A team recording
// is looked for by the running program, which has the team's list.
void refuseUnlistedRecording(const std::string& url) {
    const auto components = URLComponents::parse(RecordingURLHandler::withSpacesEncoded(url));
    const auto link = components ? RecordingURLHandler::parseRecordingLink(*components) : std::nullopt;
    if (!link || link->team) return;
    try {
        const RecordingLibrary library{Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::recordings)};
        if (library.load(link->id)) return;
    } catch (const PathError&) {
        // An id that is not one folder's name is no recording of the library.
    }
    Log::error(RecordingURLHandler::unlistedRecordingText());
    throw SilentExit(1);
}

// The arguments for the parser, after the launch road has been taken; none when the launch
// is already over (its URL reached the running instance).
std::optional<std::vector<std::string>> takeLaunchRoad(const std::vector<std::string>& arguments) {
    if (AppLaunch::launchedAsApp(arguments)) {
        auto launch = *AppLaunch::desktopLaunchArguments(arguments);
        // Whoever opened the link from the desktop sees no terminal: it still goes to the
        // program, which says in an alert why it opens nothing.
        const bool unknown = isUnknownLink(launch.url);
        if (unknown) tellUnknownLink(*launch.url);
        if (launch.url && AppLaunch::handOff(AppLaunch::handOffRequest(launch))) {
            if (unknown) throw SilentExit(64);
            return std::nullopt;
        }
        AppLaunch::noteLaunchArguments(std::move(launch));
        AppLaunch::prepare();
        return applicationRoadArguments();
    }
    auto list = withoutAppleLanguages(arguments);
    if (auto url = AppLaunch::terminalLaunchURL(list)) {
        refuseUnknownLink(url);
        refuseUnlistedRecording(*url);
        if (AppLaunch::handOff(*url)) return std::nullopt;
        // Nothing runs yet: this launch starts the application, which handles the URL.
        AppLaunch::noteLaunchArguments({.atLogin = false, .url = std::move(url)});
        list.clear();
    }
    return list;
}

} // namespace

const std::vector<std::string>& applicationRoadArguments() {
    static const std::vector<std::string> arguments{"run", "--skip-doctor"};
    return arguments;
}

std::vector<std::string> withoutAppleLanguages(std::vector<std::string> arguments) {
    const auto found = std::find(arguments.begin(), arguments.end(), "-AppleLanguages");
    if (found == arguments.end() || std::next(found) == arguments.end()) return arguments;
    arguments.erase(found, std::next(found, 2));
    return arguments;
}

int programEntry(int argumentCount, char** argumentValues) {
    try {
        AppBundle::resolveSymlinkedLaunch();
        const std::vector<std::string> arguments(argumentValues + std::min(argumentCount, 1),
                                                 argumentValues + argumentCount);
        chooseLanguage(arguments);
        std::optional<std::vector<std::string>> parserArguments;
        try {
            parserArguments = takeLaunchRoad(arguments);
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        if (!parserArguments) return 0;
        CommandTable table(AppBundle::version());
        addCommands(table);
        return table.run(*parserArguments, std::cout, std::cerr);
    } catch (...) {
        std::cerr << "Error: " << Log::redact(describeError(std::current_exception())) << "\n";
        return 1;
    }
}

} // namespace tovrin
