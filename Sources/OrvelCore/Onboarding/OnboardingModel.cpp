#include "OrvelCore/Onboarding/OnboardingModel.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {

namespace {

std::vector<std::string> knownCodes(const std::vector<std::string>& codes) {
    const auto& known = SpokenLanguage::whisperLanguages();
    std::vector<std::string> kept;
    for (const auto& code : codes) {
        if (known.contains(code) && std::find(kept.begin(), kept.end(), code) == kept.end()) kept.push_back(code);
    }
    return kept;
}

} // namespace

OnboardingAccountHeading OnboardingAccountHeading::of(bool returning, bool signedIn) {
    OnboardingAccountHeading heading{returning ? localized("Welcome back") : localized("Welcome to Tovrin"),
                                     localized("Sign in to record your screen and dictate into any application.")};
    if (signedIn) heading.subtitle = localized("You’re signed in. Continue to set up recording and dictation.");
    else if (returning) heading.subtitle = localized("Sign in again to record your screen and dictate into any application.");
    return heading;
}

OnboardingModel::OnboardingModel(const Settings& settings, std::vector<std::string> preferredSpokenCodes,
                                 OnboardingPermissions permissions)
    : m_permissions(permissions)
    , m_preferred(knownCodes(preferredSpokenCodes))
    , m_dictationKey(settings.hotkey) {
    m_spoken = settings.language.spoken ? knownCodes(*settings.language.spoken) : m_preferred;
    requestAccountStep();
}

void OnboardingModel::requestAccountStep() {
    ++m_accountRequestID;
    m_step = OnboardingStep::account;
    changed.emit();
}

void OnboardingModel::accessChanged(bool allowsCapture) {
    if (m_step != OnboardingStep::account || !allowsCapture) return;
    setStep(OnboardingStep::setup);
}

void OnboardingModel::setStep(OnboardingStep step) {
    m_step = step;
    changed.emit();
}

void OnboardingModel::setPermissions(OnboardingPermissions permissions) {
    if (permissions == m_permissions) return;
    m_permissions = permissions;
    changed.emit();
}

const std::vector<std::string>& OnboardingModel::toggleLanguage(const std::string& code) {
    const auto found = std::find(m_spoken.begin(), m_spoken.end(), code);
    if (found != m_spoken.end()) {
        m_spoken.erase(found);
    } else if (SpokenLanguage::whisperLanguages().contains(code)) {
        m_spoken.push_back(code);
    } else {
        return m_spoken;
    }
    changed.emit();
    return m_spoken;
}

void OnboardingModel::setDictationKey(HotkeySettings key) {
    m_dictationKey = std::move(key);
    changed.emit();
}

Settings OnboardingModel::finished(Settings base) const {
    // With nothing chosen and nothing stored, the languages stay automatic rather than an
    // explicit empty list.
    if (!m_spoken.empty() || base.language.spoken) base.language.spoken = m_spoken;
    base.onboarding.completed = true;
    return base;
}

bool OnboardingModel::isNeeded(const Settings& settings, const OnboardingPermissions& permissions) {
    return !settings.onboarding.completed || permissions.missing();
}

} // namespace tovrin
