// The tokenizer against GPT-2's real byte-level BPE (fixtures/gpt2-tokens.txt, derived from
// the js-tiktoken package as its header says), and the Whisper special-token layout.

#include "Whisper/Tokenizer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tovrin::whisper::test {
namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    if (hex == "-") return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct Gpt2Case {
    std::string text;
    std::vector<Token> ids;
};

struct Gpt2Fixture {
    std::vector<std::string> words; // 50256 regular tokens; those the table cannot reach are fillers
    std::vector<Gpt2Case> cases;
};

const Gpt2Fixture& gpt2() {
    static const Gpt2Fixture fixture = [] {
        Gpt2Fixture f;
        f.words.resize(50256);
        // Fillers hold a NUL, which no string of the table has, so no merge can reach them.
        for (std::size_t id = 0; id < f.words.size(); ++id)
            f.words[id] = std::string("\0\0", 2) + std::to_string(id);
        std::ifstream in(std::filesystem::path(TOVRIN_SOURCE_DIR) / "Tests/Whisper/fixtures/gpt2-tokens.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "vocab") {
                std::size_t id;
                std::string hex;
                fields >> id >> hex;
                f.words.at(id) = fromHex(hex);
            } else if (kind == "case") {
                std::string hex;
                fields >> hex;
                Gpt2Case c{fromHex(hex), {}};
                Token id;
                while (fields >> id)
                    c.ids.push_back(id);
                f.cases.push_back(std::move(c));
            }
        }
        return f;
    }();
    return fixture;
}

TEST(Tokenizer, encodesAndDecodesLikeGpt2) {
    const Gpt2Fixture& fixture = gpt2();
    ASSERT_GE(fixture.cases.size(), 20u) << "fixture missing";
    const Tokenizer tokenizer(fixture.words, 51864);
    for (const Gpt2Case& c : fixture.cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(tokenizer.encode(c.text), c.ids);
        EXPECT_EQ(tokenizer.decode(c.ids), c.text);
    }
}

TEST(Tokenizer, cutsPiecesByTheGpt2Pattern) {
    const Tokenizer tokenizer(gpt2().words, 51864);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string_view> pieces;
    };
    const Case cases[] = {
        {"contractions", "it's we'll", {"it", "'s", " we", "'ll"}},
        {"space before a run", "a  b", {"a", " ", " b"}},
        {"trailing spaces", "a   ", {"a", "   "}},
        {"newline is not the optional space", "a\nb", {"a", "\n", "b"}},
        {"numbers apart from letters", "abc123", {"abc", "123"}},
        {"punctuation run", " ?!x", {" ?!", "x"}},
        {"special-token text", "<|en|>", {"<|", "en", "|>"}},
        {"stray byte", std::string("a\xff") + "b", {"a", "\xff", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> pieces = tokenizer.pieces(c.text);
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(Tokenizer, specialTokensFollowTheVocabularySize) {
    struct Case {
        const char* name;
        int size;
        Token endOfText, startOfTranscript, translate, transcribe, startOfPrevious, noSpeech, noTimestamps, begin;
        int languages;
    };
    const Case cases[] = {
        {"English-only", 51864, 50256, 50257, 50357, 50358, 50360, 50361, 50362, 50363, 99},
        {"multilingual", 51865, 50257, 50258, 50358, 50359, 50361, 50362, 50363, 50364, 99},
        {"large-v3", 51866, 50257, 50258, 50359, 50360, 50362, 50363, 50364, 50365, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tokenizer tokenizer(gpt2().words, c.size);
        const SpecialTokens& s = tokenizer.special();
        EXPECT_EQ(s.endOfText, c.endOfText);
        EXPECT_EQ(s.startOfTranscript, c.startOfTranscript);
        EXPECT_EQ(s.translate, c.translate);
        EXPECT_EQ(s.transcribe, c.transcribe);
        EXPECT_EQ(s.startOfPrevious, c.startOfPrevious);
        EXPECT_EQ(s.noSpeech, c.noSpeech);
        EXPECT_EQ(s.noTimestamps, c.noTimestamps);
        EXPECT_EQ(s.timestampBegin, c.begin);
        EXPECT_EQ(s.languageCount, c.languages);
        EXPECT_EQ(s.timestampBegin + 1501, c.size) << "timestamps run to the end of the vocabulary";
        EXPECT_EQ(tokenizer.tokenId("<|en|>"), c.startOfTranscript + 1);
        EXPECT_EQ(tokenizer.tokenId("<|notimestamps|>"), c.noTimestamps);
        EXPECT_EQ(tokenizer.tokenText(c.begin + 150), "<|3.00|>");
        EXPECT_EQ(tokenizer.tokenText(c.size - 1), "<|30.00|>");
        EXPECT_EQ(tokenizer.languageToken("yue").has_value(), c.languages == 100);
        EXPECT_EQ(tokenizer.languageCode(c.startOfTranscript + 3), "de");
        EXPECT_EQ(tokenizer.isMultilingual(), c.size > 51864);
    }
}

TEST(Tokenizer, refusesWhatIsNotAWhisperVocabulary) {
    EXPECT_THROW(Tokenizer(gpt2().words, 50000), std::invalid_argument);
    EXPECT_THROW(Tokenizer(gpt2().words, 51867), std::invalid_argument);
    std::vector<std::string> missingByte = gpt2().words;
    for (std::string& word : missingByte) {
        if (word == "A") word = std::string("\0\0A", 3);
    }
    try {
        Tokenizer tokenizer(missingByte, 51864);
        FAIL() << "a vocabulary without the byte 'A' was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("0x41"), std::string::npos) << error.what();
    }
}

TEST(Tokenizer, decodeTextLeavesOutSpecialTokensAndRepairsBrokenCharacters) {
    const Tokenizer tokenizer(gpt2().words, 51864);
    const SpecialTokens& s = tokenizer.special();
    std::vector<Token> tokens = tokenizer.encode(" héllo");
    tokens.insert(tokens.begin(), s.timestampBegin);
    tokens.push_back(s.endOfText);
    EXPECT_EQ(tokenizer.decodeText(tokens), " héllo");
    EXPECT_EQ(tokenizer.decode(tokens), "<|0.00|> héllo<|endoftext|>");
    // The first byte of "é" alone is not a character.
    const std::vector<Token> half{*tokenizer.tokenId("\xc3")};
    EXPECT_EQ(tokenizer.decodeText(half), "\xef\xbf\xbd");
    EXPECT_THROW(tokenizer.tokenText(51864), std::out_of_range);
    EXPECT_THROW(tokenizer.tokenText(-1), std::out_of_range);
}

} // namespace
} // namespace tovrin::whisper::test
