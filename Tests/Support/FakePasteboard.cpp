#include "Support/FakePasteboard.hpp"

#include <unicode/unistr.h>

namespace tovrin {

std::string FakeKeyboardSynthesis::typed() const {
    std::string text;
    icu::UnicodeString(typedUnits.data(), static_cast<int32_t>(typedUnits.size())).toUTF8String(text);
    return text;
}

} // namespace tovrin
