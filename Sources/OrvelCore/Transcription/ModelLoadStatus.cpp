#include "OrvelCore/Transcription/ModelLoadStatus.hpp"

#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

// A catalogue name as the model picker shows it, in the interface language: "Whisper Base
// (English)" reads "Base (English)", "Base (inglés)" in Spanish.
std::string shownName(std::string name) {
    constexpr std::string_view family = "Whisper ", englishOnly = " (English)";
    if (name.starts_with(family)) name.erase(0, family.size());
    if (!name.ends_with(englishOnly)) return name;
    name.erase(name.size() - englishOnly.size());
    return localizedFormat("%@ (English)", {name});
}

} // namespace

std::string ModelLoadStatus::State::text() const {
    const std::string name = modelName.empty() ? modelID : shownName(modelName);
    switch (phase.kind) {
    case Phase::Case::downloading:
        if (!phase.fraction) return localizedFormat("Downloading %@…", {name});
        return localizedFormat("Downloading %@… %@",
                               {name, std::to_string(static_cast<long long>(std::floor(100 * *phase.fraction))) + "%"});
    case Phase::Case::loading: return localizedFormat("Loading %@…", {name});
    case Phase::Case::failed:
        if (phase.reason) return localizedFormat("Couldn’t load %@: %@", {name, *phase.reason});
        return localizedFormat("Couldn’t load %@", {name});
    }
    return name;
}

std::string ModelLoadStatus::State::sentence() const {
    std::string words = text();
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') words[0] = char(words[0] - 'a' + 'A');
    return words;
}

std::string ModelLoadStatus::State::headline() const {
    State withoutReason = *this;
    withoutReason.phase.reason.reset();
    return withoutReason.sentence();
}

std::string ModelLoadStatus::State::retryName() const {
    return localizedFormat("Load %@ Again", {modelName.empty() ? modelID : shownName(modelName)});
}

void ModelLoadStatus::setCurrent(std::optional<State> state) {
    if (state == m_current) return;
    m_current = std::move(state);
    changed.emit();
}

} // namespace tovrin
