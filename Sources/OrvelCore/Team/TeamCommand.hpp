#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin {

// The bodies of the `team` commands. Each prints its own result lines on `output`; a failure
// is one error line on standard error and SilentExit(1). Main thread of the command process.
namespace TeamCommand {

struct Context {
    MainQueue& queue;
    const Clock& clock;
    HttpSession& session;
    Keychain& keychain;
    std::filesystem::path settingsFile;
    std::filesystem::path recordingsFolder;
    std::istream& input;
    std::ostream& output;
    // The full name of the user's account, the default member name.
    std::function<std::optional<std::string>()> fullName;
    // The length a media file holds, for a record whose own length is not plausible.
    std::function<std::optional<double>(const std::filesystem::path& media)> mediaLength;
};

struct SetupOptions {
    std::string endpoint;
    std::string bucket;
    std::optional<std::string> prefix;
    std::optional<std::string> name;
    std::string accessKey;
    bool uploadAll = false;
};

// Tests the bucket with the secret key read from `input`, then saves the keys and settings.
void setup(const Context& context, const SetupOptions& options);
// Joins a hosted workspace with an invite link; `service` replaces the service address.
void join(const Context& context, const std::string& link, const std::optional<std::string>& name,
          const std::optional<std::string>& service);
// Prints an invite link of the workspace and what it allows.
void invite(const Context& context, bool owner, std::optional<int> uses, std::optional<int> days);
// One line per member of the workspace, in the service's order.
void members(const Context& context);
// Removes the member whose folder (slug) or id is `member`.
void remove(const Context& context, const std::string& member);
// Leaves the hosted workspace; a bucket stays.
void leave(const Context& context);
// One line of the member list.
std::string memberLine(const std::string& slug, const std::string& name, const std::string& role,
                       const std::string& joinedAt);

// The workspace settings and its session token, or the failure of a computer in no workspace.
std::pair<TeamSettings, std::string> requireWorkspace(const Context& context);

// One line about the team storage in use; never fails.
void status(const Context& context);
// Removes the keys, the session and the team settings from this computer.
void forget(const Context& context);
// Shares the recording `id` with the team (uploading it when needed), or stops sharing it.
void share(const Context& context, const std::string& id, bool shared);
// The team's shared recordings, newest first; a list that could not be read is an "error: "
// line on `output` and SilentExit(1).
void list(const Context& context);
// One line of the list: the local date and short time, the length, the member and the title.
std::string listLine(const SharedEntry& entry);

TeamSettings loadTeamSettings(const std::filesystem::path& settingsFile);
// None when saved, else why not.
std::optional<std::string> saveTeamSettings(const std::filesystem::path& settingsFile, const TeamSettings& team);

// Logs `message` as an error line and ends the command with code 1.
[[noreturn]] void fail(const std::string& message);

} // namespace TeamCommand
} // namespace tovrin
