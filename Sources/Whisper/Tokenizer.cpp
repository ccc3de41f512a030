#include "Whisper/Tokenizer.hpp"

#include "Whisper/UnicodeTables.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace tovrin::whisper {

namespace {

constexpr std::string_view languageCodeTable[] = {
    "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt",  "tr", "pl", "ca", "nl", "ar", "sv",  "it", "id",
    "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro",  "da", "hu", "ta", "no", "th", "ur",  "hr", "bg",
    "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv",  "bn", "sr", "az", "sl", "kn", "et",  "mk", "br",
    "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",  "gl", "mr", "pa", "si", "km", "sn",  "yo", "so",
    "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi",  "lo", "uz", "fo", "ht", "ps", "tk",  "nn", "mt",
    "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue",
};
static_assert(std::size(languageCodeTable) == 100);

// The smallest vocabulary with Whisper's special tokens: 50256 regular tokens, end of text, start
// of transcript, 99 languages, six task and marker tokens and 1501 timestamps.
constexpr int englishVocabularySize = 51864;

// ---- UTF-8 and character classes ----------------------------------------------------------

enum class CharacterClass { letter, number, space, other };

struct CodePoint {
    std::uint32_t offset;
    std::uint32_t length;
    CharacterClass kind;
    char32_t value;
};

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself as "other".
std::vector<CodePoint> codePoints(std::string_view text) {
    std::vector<CodePoint> result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t value = lead;
        std::size_t length = 1;
        if (lead >= 0xc2 && lead <= 0xf4) {
            const std::size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
            if (i + need <= text.size()) {
                char32_t code = lead & (need == 2 ? 0x1f : need == 3 ? 0x0f : 0x07);
                bool valid = true;
                for (std::size_t k = 1; k < need; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xc0) != 0x80) {
                        valid = false;
                        break;
                    }
                    code = (code << 6) | (next & 0x3f);
                }
                const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (valid && code >= minimum && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
                    value = code;
                    length = need;
                }
            }
        }
        CharacterClass kind = CharacterClass::other;
        if (length == 1 && lead >= 0x80) {
            value = 0xfffd; // a stray byte: neither letter, number nor space
        } else if (unicode::isLetter(value)) {
            kind = CharacterClass::letter;
        } else if (unicode::isNumber(value)) {
            kind = CharacterClass::number;
        } else if (unicode::isWhiteSpace(value)) {
            kind = CharacterClass::space;
        }
        result.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(length), kind, value});
        i += length;
    }
    return result;
}

bool inRanges(std::span<const unicode::CodePointRange> ranges, char32_t code) {
    auto it =
        std::upper_bound(ranges.begin(), ranges.end(), code,
                         [](char32_t value, const unicode::CodePointRange& range) { return value < range.first; });
    return it != ranges.begin() && code <= std::prev(it)->last;
}

void appendCodePoint(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Valid UTF-8 stays; every byte of a broken sequence becomes U+FFFD.
std::string repairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const CodePoint& point : codePoints(bytes)) {
        if (point.length == 1 && static_cast<unsigned char>(bytes[point.offset]) >= 0x80) {
            appendCodePoint(out, 0xfffd);
        } else {
            out.append(bytes.substr(point.offset, point.length));
        }
    }
    return out;
}

} // namespace

namespace unicode {

bool isLetter(char32_t code) {
    if (code < 0x80) return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    return inRanges(letters(), code);
}

bool isNumber(char32_t code) {
    if (code < 0x80) return code >= '0' && code <= '9';
    return inRanges(numbers(), code);
}

bool isWhiteSpace(char32_t code) {
    // The White_Space property.
    return (code >= 0x09 && code <= 0x0d) || code == 0x20 || code == 0x85 || code == 0xa0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200a) || code == 0x2028 || code == 0x2029 || code == 0x202f || code == 0x205f ||
           code == 0x3000;
}

} // namespace unicode

std::span<const std::string_view> whisperLanguageCodes() {
    return languageCodeTable;
}

Tokenizer::Tokenizer(std::vector<std::string> words, int vocabularySize)
    : m_size(vocabularySize)
    , m_words(std::move(words)) {
    if (vocabularySize < englishVocabularySize) {
        throw std::invalid_argument("vocabulary size " + std::to_string(vocabularySize) +
                                    " is below the 51864 that Whisper's special tokens need");
    }
    m_multilingual = vocabularySize > englishVocabularySize;
    const int languages = vocabularySize - 51765 - (m_multilingual ? 1 : 0);
    if (languages > static_cast<int>(std::size(languageCodeTable))) {
        throw std::invalid_argument("vocabulary size " + std::to_string(vocabularySize) + " has more languages (" +
                                    std::to_string(languages) + ") than Whisper knows");
    }
    m_special.endOfText = m_multilingual ? 50257 : 50256;
    m_special.startOfTranscript = m_special.endOfText + 1;
    m_special.firstLanguage = m_special.startOfTranscript + 1;
    m_special.languageCount = languages;
    m_special.translate = m_special.firstLanguage + languages;
    m_special.transcribe = m_special.translate + 1;
    m_special.startOfLm = m_special.translate + 2;
    m_special.startOfPrevious = m_special.translate + 3;
    m_special.noSpeech = m_special.translate + 4;
    m_special.noTimestamps = m_special.translate + 5;
    m_special.timestampBegin = m_special.translate + 6;

    const int regular = std::min<int>(static_cast<int>(m_words.size()), m_special.endOfText);
    m_ranks.reserve(static_cast<std::size_t>(regular));
    for (int id = 0; id < regular; ++id)
        m_ranks.emplace(m_words[static_cast<std::size_t>(id)], id); // first id wins
    for (int byte = 0; byte < 256; ++byte) {
        if (!m_ranks.contains(std::string_view(std::string(1, static_cast<char>(byte))))) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", byte);
            throw std::invalid_argument(std::string("the vocabulary has no token for the byte ") + hex);
        }
    }
    for (Token token = m_special.endOfText; token < m_size; ++token)
        m_specialIds.emplace(tokenText(token), token);
}

std::optional<Token> Tokenizer::rank(std::string_view bytes) const {
    auto it = m_ranks.find(bytes);
    if (it == m_ranks.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string_view> Tokenizer::pieces(std::string_view text) const {
    const std::vector<CodePoint> points = codePoints(text);
    std::vector<std::string_view> result;
    const std::size_t count = points.size();
    auto emit = [&](std::size_t first, std::size_t end) {
        const std::size_t begin = points[first].offset;
        const std::size_t stop = end < count ? points[end].offset : text.size();
        result.push_back(text.substr(begin, stop - begin));
    };
    auto runOf = [&](std::size_t from, CharacterClass kind) {
        std::size_t end = from;
        while (end < count && points[end].kind == kind)
            ++end;
        return end;
    };
    std::size_t i = 0;
    while (i < count) {
        const char32_t c = points[i].value;
        // 's 't 're 've 'm 'll 'd
        if (c == U'\'' && i + 1 < count) {
            const char32_t next = points[i + 1].value;
            if (next == U's' || next == U't' || next == U'm' || next == U'd') {
                emit(i, i + 2);
                i += 2;
                continue;
            }
            if (i + 2 < count) {
                const char32_t third = points[i + 2].value;
                if ((next == U'r' && third == U'e') || (next == U'v' && third == U'e') ||
                    (next == U'l' && third == U'l')) {
                    emit(i, i + 3);
                    i += 3;
                    continue;
                }
            }
        }
        // ' ?\p{L}+', ' ?\p{N}+', ' ?[^\s\p{L}\p{N}]+'
        std::size_t start = i;
        if (c == U' ' && i + 1 < count && points[i + 1].kind != CharacterClass::space) start = i + 1;
        const CharacterClass kind = points[start].kind;
        if (kind != CharacterClass::space) {
            const std::size_t end = runOf(start, kind);
            emit(i, end);
            i = end;
            continue;
        }
        // '\s+(?!\S)', then '\s+'
        const std::size_t end = runOf(i, CharacterClass::space);
        if (end == count || end - i == 1) {
            emit(i, end);
            i = end;
        } else {
            emit(i, end - 1);
            i = end - 1;
        }
    }
    return result;
}

void Tokenizer::bytePairMerge(std::string_view piece, std::vector<Token>& out) const {
    if (auto whole = rank(piece)) {
        out.push_back(*whole);
        return;
    }
    // Part boundaries; the merge of the adjacent pair with the lowest rank comes first, the
    // leftmost among equals.
    std::vector<std::size_t> bounds(piece.size() + 1);
    for (std::size_t i = 0; i < bounds.size(); ++i)
        bounds[i] = i;
    std::vector<Token> pairRanks(piece.size(), std::numeric_limits<Token>::max());
    auto pairRank = [&](std::size_t index) {
        if (index + 2 >= bounds.size()) return std::numeric_limits<Token>::max();
        return rank(piece.substr(bounds[index], bounds[index + 2] - bounds[index]))
            .value_or(std::numeric_limits<Token>::max());
    };
    for (std::size_t i = 0; i + 2 < bounds.size(); ++i)
        pairRanks[i] = pairRank(i);
    pairRanks.resize(bounds.size() - 1);
    for (;;) {
        auto best = std::min_element(pairRanks.begin(), pairRanks.end());
        if (best == pairRanks.end() || *best == std::numeric_limits<Token>::max()) break;
        const std::size_t index = static_cast<std::size_t>(best - pairRanks.begin());
        bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        pairRanks.erase(pairRanks.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        pairRanks[index] = pairRank(index);
        if (index > 0) pairRanks[index - 1] = pairRank(index - 1);
    }
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        out.push_back(*rank(piece.substr(bounds[i], bounds[i + 1] - bounds[i])));
    }
}

std::vector<Token> Tokenizer::encode(std::string_view text) const {
    std::vector<Token> tokens;
    for (std::string_view piece : pieces(text))
        bytePairMerge(piece, tokens);
    return tokens;
}

std::string Tokenizer::tokenText(Token token) const {
    if (token < 0 || token >= m_size)
        throw std::out_of_range("token " + std::to_string(token) + " is outside the vocabulary");
    if (token < m_special.endOfText) {
        return static_cast<std::size_t>(token) < m_words.size() ? m_words[static_cast<std::size_t>(token)]
                                                                : std::string();
    }
    const SpecialTokens& s = m_special;
    if (token == s.endOfText) return "<|endoftext|>";
    if (token == s.startOfTranscript) return "<|startoftranscript|>";
    if (token >= s.firstLanguage && token < s.firstLanguage + s.languageCount) {
        return "<|" + std::string(languageCodeTable[token - s.firstLanguage]) + "|>";
    }
    if (token == s.translate) return "<|translate|>";
    if (token == s.transcribe) return "<|transcribe|>";
    if (token == s.startOfLm) return "<|startoflm|>";
    if (token == s.startOfPrevious) return "<|startofprev|>";
    if (token == s.noSpeech) return "<|nospeech|>";
    if (token == s.noTimestamps) return "<|notimestamps|>";
    char text[32];
    std::snprintf(text, sizeof text, "<|%.2f|>", timestampSeconds(token));
    return text;
}

std::string Tokenizer::decode(std::span<const Token> tokens) const {
    std::string out;
    for (Token token : tokens)
        out += tokenText(token);
    return out;
}

std::string Tokenizer::decodeText(std::span<const Token> tokens) const {
    std::string bytes;
    for (Token token : tokens) {
        if (!isSpecial(token)) bytes += tokenText(token);
    }
    return repairUtf8(bytes);
}

std::optional<Token> Tokenizer::tokenId(std::string_view text) const {
    if (auto special = m_specialIds.find(text); special != m_specialIds.end()) return special->second;
    return rank(text);
}

std::optional<Token> Tokenizer::languageToken(std::string_view code) const {
    for (int index = 0; index < m_special.languageCount; ++index) {
        if (languageCodeTable[index] == code) return m_special.firstLanguage + index;
    }
    return std::nullopt;
}

std::string_view Tokenizer::languageCode(Token token) const {
    if (token < m_special.firstLanguage || token >= m_special.firstLanguage + m_special.languageCount) return {};
    return languageCodeTable[token - m_special.firstLanguage];
}

std::span<const std::string_view> Tokenizer::languageCodes() const {
    return std::span<const std::string_view>(languageCodeTable)
        .first(static_cast<std::size_t>(m_special.languageCount));
}

} // namespace tovrin::whisper
