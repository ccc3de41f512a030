#include "OrvelCore/Dictation/GlobeKeyUsage.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin::GlobeKeyUsages {

GlobeKeyUsage current() {
    return GlobeKeyUsage::doNothing;
}

std::string notice(GlobeKeyUsage usage) {
    const char* sentence = nullptr;
    switch (usage) {
    case GlobeKeyUsage::doNothing: return {};
    case GlobeKeyUsage::inputSource: sentence = "Pressing fn also switches the input source."; break;
    case GlobeKeyUsage::emoji: sentence = "Pressing fn also opens Emoji & Symbols."; break;
    case GlobeKeyUsage::appleDictation: sentence = "Pressing fn also starts the system's dictation."; break;
    case GlobeKeyUsage::systemDefault:
        sentence = "Pressing fn may also open Emoji & Symbols or switch the input source.";
        break;
    }
    return localized(sentence) + " " + localized("In Keyboard settings, set the fn key to Do Nothing.");
}

void openKeyboardSettings() {}

} // namespace tovrin::GlobeKeyUsages
