#include "OrvelCore/Dictations/KeptLabel.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

namespace {

std::string joined(const std::optional<std::string>& app, const std::string& second) {
    return app ? *app + " · " + second : second;
}

} // namespace

std::string keptLabel(const DictationHistory::Entry& entry) {
    // A reason outranks how the text was kept: it says why it was not pasted.
    if (entry.reason) {
        if (*entry.reason == SaveReason::recovered) return label(*entry.reason);
        return joined(entry.app, label(*entry.reason));
    }
    switch (entry.kept) {
    case FinishedDictation::Kept::pasted: return entry.app.value_or(localized("Pasted"));
    case FinishedDictation::Kept::copied: return joined(entry.app, localized("Copied"));
    case FinishedDictation::Kept::voiceNote: return localized("Voice note");
    }
    return {};
}

} // namespace tovrin
