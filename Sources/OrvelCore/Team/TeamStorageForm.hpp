#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"

namespace tovrin {

// What the Team Storage window edits: the own bucket (server, bucket, folder), its key pair,
// the name teammates see and whether every recording is uploaded, with the state of the last
// bucket test. Plain state and rules; the window draws it. Main thread only.
class TeamStorageForm {
public:
    // Tests a bucket: completes with none when it can upload, list and delete, else the failure.
    using Check = std::function<void(const TeamSettings& team, const TeamKeychain::Keys& keys,
                                     std::function<void(std::optional<std::string> failure)> completion)>;
    enum class Status { success, testing, failure };

    // An empty member name starts as `accountFullName`, which Save then stores.
    TeamStorageForm(TeamSettings team, std::optional<TeamKeychain::Keys> keys,
                    const std::optional<std::string>& accountFullName);

    TeamSettings team;
    std::string accessKey;
    std::string secretKey;
    bool testing = false;
    std::optional<std::string> result; // the status line; none until the first test
    bool ok = false;

    // The two keys with spaces and tabs trimmed; none when either is empty then.
    std::optional<TeamKeychain::Keys> keys() const;
    bool canTest() const { return !testing && canSave(); }
    bool canSave() const { return team.hasBucket() && keys().has_value(); }
    Status status() const;

    // Runs the check on what the form holds now; a check of a form that is gone lands nowhere.
    void test(const Check& check);

    // Writes the five fields the form shows into the `team` section as it is now (so that a
    // workspace joined meanwhile stays), and the keys only when they were changed, unless
    // `keychain` is none (preview keys). None when all was saved, else what failed; the form
    // then shows it on its status line.
    std::optional<std::string> save(SettingsStore& store, Keychain* keychain);

    // The keys the form started with, to tell whether they were edited.
    const std::optional<TeamKeychain::Keys>& startingKeys() const { return m_startingKeys; }

    Signal<> changed;

private:
    std::optional<TeamKeychain::Keys> m_startingKeys;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

} // namespace tovrin
