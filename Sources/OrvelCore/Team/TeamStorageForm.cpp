#include "OrvelCore/Team/TeamStorageForm.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

TeamStorageForm::TeamStorageForm(TeamSettings settings, std::optional<TeamKeychain::Keys> keys,
                                 const std::optional<std::string>& accountFullName)
    : team(std::move(settings)), m_startingKeys(std::move(keys)) {
    if (team.memberName.empty()) team.memberName = accountFullName.value_or("");
    if (m_startingKeys) {
        accessKey = m_startingKeys->accessKey;
        secretKey = m_startingKeys->secretKey;
    }
}

std::optional<TeamKeychain::Keys> TeamStorageForm::keys() const {
    // Spaces and tabs, Unicode's among them, but not line breaks.
    TeamKeychain::Keys trimmed{Unicode::trimmedWhitespace(accessKey), Unicode::trimmedWhitespace(secretKey)};
    if (trimmed.accessKey.empty() || trimmed.secretKey.empty()) return std::nullopt;
    return trimmed;
}

TeamStorageForm::Status TeamStorageForm::status() const {
    if (ok) return Status::success;
    if (testing) return Status::testing;
    return Status::failure;
}

void TeamStorageForm::test(const Check& check) {
    const auto pair = keys();
    if (!pair) return;
    testing = true;
    result = localized("Testing…");
    ok = false;
    changed.emit();
    check(team, *pair, [this, life = std::weak_ptr<bool>(m_life)](std::optional<std::string> failure) {
        if (life.expired()) return;
        testing = false;
        ok = !failure;
        result = failure ? localizedFormat("Can’t connect: %@", {*failure})
                         : localized("Connected. It can upload, list and delete in this bucket.");
        changed.emit();
    });
}

std::optional<std::string> TeamStorageForm::save(SettingsStore& store, Keychain* keychain) {
    const auto pair = keys();
    const auto formerKeys = m_startingKeys;
    const bool newKeys = pair && keychain && pair != m_startingKeys;
    if (newKeys) {
        try {
            TeamKeychain(*keychain).saveKeys(*pair);
            m_startingKeys = pair;
        } catch (const std::exception& error) {
            ok = false;
            result = localizedFormat("Couldn’t keep the keys in the keyring: %@", {error.what()});
            changed.emit();
            return result;
        }
    }
    Settings settings = store.current();
    settings.team.endpoint = team.endpoint;
    settings.team.bucket = team.bucket;
    settings.team.prefix = team.prefix;
    settings.team.memberName = team.memberName;
    settings.team.uploadAll = team.uploadAll;
    if (const auto why = store.save(settings)) {
        // Keys whose bucket the settings do not name would stay behind alone: the keyring
        // goes back to what it held.
        if (newKeys) {
            try {
                if (formerKeys) TeamKeychain(*keychain).saveKeys(*formerKeys);
                else TeamKeychain(*keychain).deleteKeys();
                m_startingKeys = formerKeys;
            } catch (const std::exception&) {
            }
        }
        ok = false;
        result = localizedFormat("Couldn’t save the settings: %@", {*why});
        changed.emit();
        return result;
    }
    return std::nullopt;
}

} // namespace tovrin
