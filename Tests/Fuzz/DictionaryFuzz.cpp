// The user dictionary: the text file and the former JSON form are read or refused with their
// own errors, and the position of any offset lies inside the text.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Transcription/UserDictionary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    const std::string_view bytes = fuzz::text(data, size);
    try {
        const UserDictionary dictionary = UserDictionary::parse(bytes);
        UserDictionary::fileText(dictionary.terms, dictionary.replacements);
    } catch (const DictionaryParseError&) {
    }
    try {
        UserDictionary::parseLegacy(bytes);
    } catch (const LegacyDictionaryError&) {
    }
    UserDictionary::position(bytes, static_cast<std::ptrdiff_t>(size / 2));
    UserDictionary::position(bytes, static_cast<std::ptrdiff_t>(size));
    return 0;
}
