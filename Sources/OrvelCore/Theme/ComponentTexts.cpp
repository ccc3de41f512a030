#include "OrvelCore/Theme/ComponentTexts.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

std::string avatarInitial(std::string_view name) {
    const auto characters = Unicode::characters(name);
    if (characters.empty()) return {};
    icu::UnicodeString first = Unicode::toICU(characters.front());
    first.toUpper(icu::Locale::getRoot());
    return Unicode::fromICU(first);
}

std::string timeMarkHelp(double seconds) { return localizedFormat("Go to %@", {clockText(seconds)}); }

std::string doneCheckHelp(bool done) { return localized(done ? "Mark as Open" : "Mark as Done"); }

std::string doneCheckLabel(bool done) { return done ? localized("Done") : localizedInContext("Open", "task state"); }

std::string playButtonLabel(bool playing, double seconds) {
    return localized(playing ? "Pause" : "Play") + ", " + clockText(seconds);
}

} // namespace tovrin
