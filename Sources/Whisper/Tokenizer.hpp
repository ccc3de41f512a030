#pragma once

// Whisper's byte-level BPE tokenizer. The vocabulary in the model file lists each token's bytes
// in id order, and that order is also the merge rank: a piece of text is split into bytes, and
// the adjacent pair whose joined bytes have the lowest id is merged first, until no joined pair
// is a token. Text is first cut into pieces by GPT-2's pattern
//   's|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+
// which is matched here by hand. The special tokens follow the regular ones in the Whisper
// layout, which the vocabulary size alone decides.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrin::whisper {

using Token = std::int32_t;

struct SpecialTokens {
    Token endOfText = 0;         // <|endoftext|>, also the first special token
    Token startOfTranscript = 0; // <|startoftranscript|>
    Token firstLanguage = 0;     // <|en|>; the languages follow in Whisper's order
    int languageCount = 0;       // 99, or 100 for large-v3 shapes
    Token translate = 0;         // <|translate|>
    Token transcribe = 0;        // <|transcribe|>
    Token startOfLm = 0;         // <|startoflm|>
    Token startOfPrevious = 0;   // <|startofprev|>
    Token noSpeech = 0;          // <|nospeech|>
    Token noTimestamps = 0;      // <|notimestamps|>
    Token timestampBegin = 0;    // <|0.00|>; one token per 0.02 s up to <|30.00|>
};

// Whisper's language codes in token order (100; models with 99 languages lack the last).
std::span<const std::string_view> whisperLanguageCodes();

class Tokenizer {
public:
    // `words` are the bytes of the tokens in id order as the model file lists them (they may stop
    // before the special tokens); `vocabularySize` is the model's, at least 51864. Throws
    // std::invalid_argument when the size is too small or a single byte has no token.
    Tokenizer(std::vector<std::string> words, int vocabularySize);

    int size() const { return m_size; }
    bool isMultilingual() const { return m_multilingual; }
    const SpecialTokens& special() const { return m_special; }

    // Ordinary text to tokens. Text that looks like a special token ("<|en|>") is ordinary text.
    std::vector<Token> encode(std::string_view text) const;

    // The bytes of the tokens; special tokens give their "<|…|>" text. Throws std::out_of_range
    // for an id outside the vocabulary. The bytes may end inside a UTF-8 character.
    std::string decode(std::span<const Token> tokens) const;
    // Like decode, but leaves out special tokens and replaces broken UTF-8 with U+FFFD.
    std::string decodeText(std::span<const Token> tokens) const;

    // A token's text: its bytes, or the "<|…|>" text of a special token.
    std::string tokenText(Token token) const;
    // The id of a token given by its bytes or by the text of a special token ("<|en|>").
    std::optional<Token> tokenId(std::string_view text) const;

    bool isSpecial(Token token) const { return token >= m_special.endOfText; }
    bool isTimestamp(Token token) const { return token >= m_special.timestampBegin && token < m_size; }
    // Seconds of a timestamp token.
    double timestampSeconds(Token token) const { return 0.02 * (token - m_special.timestampBegin); }

    std::optional<Token> languageToken(std::string_view code) const;
    // The code of a language token, empty for any other token.
    std::string_view languageCode(Token token) const;
    std::span<const std::string_view> languageCodes() const;

    // The GPT-2 pre-tokenising pieces of the text, in order; exposed for tests.
    std::vector<std::string_view> pieces(std::string_view text) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };

    void bytePairMerge(std::string_view piece, std::vector<Token>& out) const;
    std::optional<Token> rank(std::string_view bytes) const;

    int m_size = 0;
    bool m_multilingual = false;
    SpecialTokens m_special;
    std::vector<std::string> m_words;
    std::unordered_map<std::string, Token, Hash, Equal> m_ranks;
    std::unordered_map<std::string, Token, Hash, Equal> m_specialIds;
};

} // namespace tovrin::whisper
