#include "OrvelCore/Transcription/SpokenLanguage.hpp"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin::SpokenLanguage {
namespace {

// The language part of one identifier in its two-letter form; none when it names no language.
std::optional<std::string> languageCode(std::string identifier) {
    // A POSIX locale name carries a code set and a modifier that are no part of the language.
    identifier = identifier.substr(0, identifier.find_first_of(".@"));
    if (identifier.empty() || identifier == "C" || identifier == "POSIX") return std::nullopt;
    std::replace(identifier.begin(), identifier.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(identifier, status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    std::string language = asciiLowercased(locale.getLanguage());
    if (language.empty() || language == "und") return std::nullopt;
    if (language.size() == 3) {
        // A three-letter code that has a two-letter form ("deu" → "de") is written in that form.
        for (const char* const* candidate = icu::Locale::getISOLanguages(); *candidate; ++candidate) {
            if (language == uloc_getISO3Language(*candidate)) return std::string(*candidate);
        }
    }
    return language;
}

} // namespace

const std::vector<TableEntry>& languageTable() {
    static const std::vector<TableEntry> table{
        {"english", "en"},        {"chinese", "zh"},     {"german", "de"},        {"spanish", "es"},
        {"russian", "ru"},        {"korean", "ko"},      {"french", "fr"},        {"japanese", "ja"},
        {"portuguese", "pt"},     {"turkish", "tr"},     {"polish", "pl"},        {"catalan", "ca"},
        {"dutch", "nl"},          {"arabic", "ar"},      {"swedish", "sv"},       {"italian", "it"},
        {"indonesian", "id"},     {"hindi", "hi"},       {"finnish", "fi"},       {"vietnamese", "vi"},
        {"hebrew", "he"},         {"ukrainian", "uk"},   {"greek", "el"},         {"malay", "ms"},
        {"czech", "cs"},          {"romanian", "ro"},    {"danish", "da"},        {"hungarian", "hu"},
        {"tamil", "ta"},          {"norwegian", "no"},   {"thai", "th"},          {"urdu", "ur"},
        {"croatian", "hr"},       {"bulgarian", "bg"},   {"lithuanian", "lt"},    {"latin", "la"},
        {"maori", "mi"},          {"malayalam", "ml"},   {"welsh", "cy"},         {"slovak", "sk"},
        {"telugu", "te"},         {"persian", "fa"},     {"latvian", "lv"},       {"bengali", "bn"},
        {"serbian", "sr"},        {"azerbaijani", "az"}, {"slovenian", "sl"},     {"kannada", "kn"},
        {"estonian", "et"},       {"macedonian", "mk"},  {"breton", "br"},        {"basque", "eu"},
        {"icelandic", "is"},      {"armenian", "hy"},    {"nepali", "ne"},        {"mongolian", "mn"},
        {"bosnian", "bs"},        {"kazakh", "kk"},      {"albanian", "sq"},      {"swahili", "sw"},
        {"galician", "gl"},       {"marathi", "mr"},     {"punjabi", "pa"},       {"sinhala", "si"},
        {"khmer", "km"},          {"shona", "sn"},       {"yoruba", "yo"},        {"somali", "so"},
        {"afrikaans", "af"},      {"occitan", "oc"},     {"georgian", "ka"},      {"belarusian", "be"},
        {"tajik", "tg"},          {"sindhi", "sd"},      {"gujarati", "gu"},      {"amharic", "am"},
        {"yiddish", "yi"},        {"lao", "lo"},         {"uzbek", "uz"},         {"faroese", "fo"},
        {"haitian creole", "ht"}, {"pashto", "ps"},      {"turkmen", "tk"},       {"nynorsk", "nn"},
        {"maltese", "mt"},        {"sanskrit", "sa"},    {"luxembourgish", "lb"}, {"myanmar", "my"},
        {"tibetan", "bo"},        {"tagalog", "tl"},     {"malagasy", "mg"},      {"assamese", "as"},
        {"tatar", "tt"},          {"hawaiian", "haw"},   {"lingala", "ln"},       {"hausa", "ha"},
        {"bashkir", "ba"},        {"javanese", "jw"},    {"sundanese", "su"},     {"cantonese", "yue"},
        {"burmese", "my"},        {"valencian", "ca"},   {"flemish", "nl"},       {"haitian", "ht"},
        {"letzeburgesch", "lb"},  {"pushto", "ps"},      {"panjabi", "pa"},       {"moldavian", "ro"},
        {"moldovan", "ro"},       {"sinhalese", "si"},   {"castilian", "es"},     {"mandarin", "zh"},
    };
    return table;
}

const std::set<std::string>& whisperLanguages() {
    static const std::set<std::string> codes = [] {
        std::set<std::string> result;
        for (const TableEntry& entry : languageTable())
            result.emplace(entry.code);
        return result;
    }();
    return codes;
}

Plan plan(const std::optional<std::string>& setting, const std::vector<std::string>& spoken,
          const TranscriptionModel& model) {
    const bool multi = std::find(model.languages.begin(), model.languages.end(), "multi") != model.languages.end();
    if (!multi && model.languages.size() < 2) return None{};
    const std::set<std::string> supported = model.supportedLanguages();
    if (setting) {
        std::string code = Unicode::lowercased(*setting);
        if (supported.contains(code)) return Fixed{std::move(code)};
    }
    std::vector<std::string> kept;
    for (const std::string& entry : spoken) {
        std::string code = Unicode::lowercased(entry);
        if (!supported.contains(code)) continue;
        if (std::find(kept.begin(), kept.end(), code) != kept.end()) continue;
        kept.push_back(std::move(code));
    }
    if (kept.size() == 1) return Fixed{std::move(kept.front())};
    return Detect{std::move(kept)};
}

std::vector<Probability> probabilities(const std::vector<std::pair<std::string, float>>& scores) {
    if (scores.empty()) return {};
    float largest = scores.front().second;
    for (const auto& [code, score] : scores)
        largest = std::max(largest, score);
    std::vector<float> exponentials;
    exponentials.reserve(scores.size());
    float sum = 0;
    for (const auto& [code, score] : scores) {
        const float value = std::exp(score - largest);
        exponentials.push_back(value);
        sum += value;
    }
    std::vector<Probability> result;
    result.reserve(scores.size());
    for (std::size_t index = 0; index < scores.size(); ++index)
        result.push_back({scores[index].first, exponentials[index] / sum});
    std::stable_sort(result.begin(), result.end(), [](const Probability& left, const Probability& right) {
        return left.probability > right.probability;
    });
    return result;
}

std::vector<std::string> preferredLanguages(const Paths::Environment& environment) {
    std::vector<std::string> identifiers;
    if (auto list = environment("LANGUAGE"); list && !list->empty()) {
        std::size_t start = 0;
        while (start <= list->size()) {
            const std::size_t end = std::min(list->find(':', start), list->size());
            if (end > start) identifiers.push_back(list->substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment(name); value && !value->empty()) identifiers.push_back(*value);
    }
    return identifiers;
}

std::vector<std::string> preferredCodes(const std::vector<std::string>& identifiers) {
    std::vector<std::string> codes;
    for (const std::string& identifier : identifiers) {
        const auto code = languageCode(identifier);
        if (!code) continue;
        const std::string lower = Unicode::lowercased(*code);
        if (std::find(codes.begin(), codes.end(), lower) == codes.end()) codes.push_back(lower);
    }
    return codes;
}

std::vector<std::string> preferredCodes() {
    return preferredCodes(preferredLanguages());
}

std::string displayName(std::string_view code, const std::optional<std::string>& locale) {
    const std::string text(code);
    const icu::Locale displayLocale = locale ? icu::Locale(locale->c_str()) : icu::Locale::getDefault();
    icu::UnicodeString name;
    icu::Locale(text.c_str()).getDisplayLanguage(displayLocale, name);
    const std::string localized = Unicode::fromICU(name);
    if (!localized.empty() && localized != text) return Unicode::capitalizedFirst(localized);

    std::optional<std::string_view> smallest;
    for (const TableEntry& entry : languageTable()) {
        if (entry.code == code && (!smallest || entry.name < *smallest)) smallest = entry.name;
    }
    return Unicode::capitalizedWords(smallest ? *smallest : code);
}

} // namespace tovrin::SpokenLanguage
