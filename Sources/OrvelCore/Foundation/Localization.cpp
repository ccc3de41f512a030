#include "OrvelCore/Foundation/Localization.hpp"

#include <mutex>

namespace tovrin {
namespace {

std::mutex& lookupMutex() {
    static std::mutex mutex;
    return mutex;
}

LocalizationLookup& installedLookup() {
    static LocalizationLookup lookup;
    return lookup;
}

} // namespace

std::string localized(std::string_view key) {
    LocalizationLookup lookup;
    {
        std::lock_guard lock(lookupMutex());
        lookup = installedLookup();
    }
    return lookup ? lookup(key) : std::string(key);
}

std::string localizedInContext(std::string_view key, std::string_view context) {
    const std::string withContext = std::string(key) + " [" + std::string(context) + "]";
    std::string text = localized(withContext);
    return text == withContext ? localized(key) : text;
}

std::string localizedFormat(std::string_view key, std::initializer_list<std::string_view> arguments) {
    return filledFormat(localized(key), arguments);
}

std::string filledFormat(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string result;
    auto next = arguments.begin();
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        if (pattern[index] == '%' && index + 1 < pattern.size()) {
            const char directive = pattern[index + 1];
            if (directive == '%') {
                result += '%';
                ++index;
                continue;
            }
            if ((directive == '@' || directive == 'd') && next != arguments.end()) {
                result += *next++;
                ++index;
                continue;
            }
        }
        result += pattern[index];
    }
    return result;
}

void setLocalizationLookup(LocalizationLookup lookup) {
    std::lock_guard lock(lookupMutex());
    installedLookup() = std::move(lookup);
}

} // namespace tovrin
