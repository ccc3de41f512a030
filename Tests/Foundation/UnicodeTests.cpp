#include "OrvelCore/Foundation/Unicode.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

using Pieces = std::vector<std::string>;

TEST(Unicode, foldingRemovesCaseAndAccentsWhileLowerCasingKeepsCaseFoldedLetters) {
    struct Case {
        const char* name;
        const char* text;
        const char* folded;
        const char* withoutDiacritics;
    };
    const Case cases[] = {
        {"accents and capitals", "Café CRÈME", "cafe creme", "cafe creme"},
        {"decomposed accent", "Pro\xCC\x81ximos", "proximos", "proximos"},
        {"sharp s folds to ss only when folding", "Straße", "strasse", "straße"},
        {"final sigma", "ΟΔΟΣ", "οδοσ", "οδος"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::folded(c.text), c.folded);
        EXPECT_EQ(Unicode::lowercasedWithoutDiacritics(c.text), c.withoutDiacritics);
    }
    EXPECT_EQ(Unicode::lowercased("İSTANBUL Ünal"), "i\xCC\x87stanbul ünal"); // the same in every locale
    EXPECT_EQ(Unicode::composed("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(Unicode::capitalizedFirst("ßa"), "SSa");
    EXPECT_EQ(Unicode::capitalizedWords("hAUTE\ncouture  paris"), "Haute\nCouture  Paris");
}

// Plain ASCII takes a quicker road than other text; both must give what the Unicode rules give,
// wherever the first character outside ASCII stands.
TEST(Unicode, lowerCasesAndComposesASCIIAndOtherTextAlike) {
    struct Case {
        std::string text;
        std::string lowered;
        std::string composed;
    };
    const std::vector<Case> cases{
        {"", "", ""},
        {"Owner: ANA @[`{ 09 \x01\x7f", "owner: ana @[`{ 09 \x01\x7f", "Owner: ANA @[`{ 09 \x01\x7f"},
        {std::string("A\0Z", 3), std::string("a\0z", 3), std::string("A\0Z", 3)},
        {"ÉMILE", "émile", "ÉMILE"},
        {"Emile E\xCC\x81", "emile e\xCC\x81", "Emile \xC3\x89"}, // the accent last, after seven ASCII bytes
        {"NEXT STEPS\xCC\x81", "next steps\xCC\x81", "NEXT STEP\xC5\x9A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Unicode::lowercased(c.text), c.lowered);
        EXPECT_EQ(Unicode::composed(c.text), c.composed);
    }
}

TEST(Unicode, charactersAreUserPerceivedCharacters) {
    const std::string flag = "\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8"; // two regional indicators: one character
    const std::string accented = "e\xCC\x81";
    const std::string text = flag + accented + "x";
    EXPECT_EQ(Unicode::characterCount(text), 3u);
    EXPECT_EQ(Unicode::characters(text), (Pieces{flag, accented, "x"}));
    EXPECT_EQ(Unicode::prefixCharacters(text, 2), flag + accented);
    EXPECT_EQ(Unicode::prefixCharacters(text, 9), text);
    EXPECT_EQ(Unicode::droppingCharacters(text, 1), accented + "x");
    EXPECT_EQ(Unicode::droppingCharacters(text, 3), "");
    EXPECT_EQ(Unicode::characterCount(""), 0u);
    EXPECT_TRUE(Unicode::characters("").empty());
}

TEST(Unicode, countsUTF16UnitsAndMapsTheirOffsetsBack) {
    const std::string text = "a\xF0\x9F\x98\x80"
                             "b"; // a, an emoji outside the basic plane, b
    EXPECT_EQ(Unicode::utf16Length(text), 4u);
    EXPECT_EQ(Unicode::toUTF16(text).size(), 4u);
    EXPECT_EQ(Unicode::fromUTF16(Unicode::toUTF16(text)), text);
    EXPECT_EQ(Unicode::utf8Offset(text, 1), 1u);
    EXPECT_EQ(Unicode::utf8Offset(text, 3), 5u);
    EXPECT_EQ(Unicode::utf8Offset(text, 40), text.size());
    EXPECT_EQ(Unicode::codePoints(text), (std::u32string{U'a', U'\U0001F600', U'b'}));
    EXPECT_EQ(Unicode::fromCodePoints(Unicode::codePoints(text)), text);
    EXPECT_EQ(Unicode::fromCodePoints(std::u32string{U'a', char32_t(0xD800), char32_t(0x110000)}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"); // a lone surrogate and a value past the last code point
    EXPECT_EQ(Unicode::firstCodePoint(""), U'\0');
}

TEST(Unicode, comparesIgnoringCaseButNotAccents) {
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    const Case cases[] = {
        {"Word", "WORD", true},
        {"stra\xC3\x9F"
         "e",
         "STRASSE", true}, // full case folding: ß is ss
        {"W\xC3\xB6rd", "Word", false},
        {"", "", true},
        {"Word", "Words", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unicode::equalIgnoringCase(c.left, c.right), c.equal) << c.left << " / " << c.right;
}

TEST(Unicode, acceptsOnlyWellFormedUTF8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII and accents", "caf\xC3\xA9", true},      {"four bytes", "\xF0\x9F\x98\x80", true},
        {"stray continuation byte", "\x80", false},      {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false}, {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},   {"cut sequence", "caf\xC3", false},
        {"lead byte then ASCII", "\xC3\x28", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::isValidUTF8(c.bytes), c.valid);
        EXPECT_EQ(Unicode::decodedOrEmpty(c.bytes), c.valid ? c.bytes : "");
    }
    // ASCII goes a word at a time: a sequence anywhere in a word, or after the last whole
    // word, is still looked at.
    const std::pair<std::string, bool> pieces[] = {{"\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\x7f", true},
                                                   {"\xFF", false},     {"\xC3", false},            {"\x80", false}};
    for (const auto& [piece, valid] : pieces) {
        for (std::size_t length = 1; length <= 25; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'q');
                text.replace(at, 1, piece);
                ASSERT_EQ(Unicode::isValidUTF8(text), valid) << "length " << length << " at " << at;
            }
        }
    }
    EXPECT_EQ(Unicode::sequenceLength("a\xE2\x82\xAC", 1), 3u);
    EXPECT_EQ(Unicode::sequenceLength("a", 1), 0u);
}

TEST(Unicode, trimsWhiteSpaceApartFromLineBreaks) {
    EXPECT_EQ(Unicode::trimmedWhitespace("\t\xC2\xA0 Ana \xE2\x80\x83"), "Ana"); // tab, no-break and em space
    EXPECT_EQ(Unicode::trimmedWhitespace("\n Ana \n"), "\n Ana \n");
    EXPECT_EQ(trimmed("\n Ana \xE2\x80\xA8"), "Ana");
    EXPECT_EQ(Unicode::trimmedLeadingWhitespaceAndLineBreaks(" \n\tAna \n"), "Ana \n");
    EXPECT_EQ(Unicode::leadingWhitespace("  \tAna "), "  \t");
    EXPECT_EQ(Unicode::trimmedCharacters("..Ana.", "."), "Ana");
    EXPECT_EQ(Unicode::trimmedCharacters("...", "."), "");
}

TEST(Unicode, splitsIntoPiecesLinesAndWords) {
    EXPECT_EQ(Unicode::split("a;;b", ";"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(Unicode::split("a--b", "--"), (Pieces{"a", "b"}));
    EXPECT_EQ(Unicode::split("a;b", ""), (Pieces{"a;b"}));
    EXPECT_EQ(Unicode::nonEmptyPieces(" Ana  Ruiz ", " "), (Pieces{"Ana", "Ruiz"}));
    EXPECT_EQ(Unicode::splitLines("one\r\n\ntwo\xE2\x80\xA8three"), (Pieces{"one", "two", "three"}));
    EXPECT_EQ(Unicode::words(" one\ttwo\nthree\xC2\xA0"
                             "four "),
              (Pieces{"one", "two", "three", "four"}));
    EXPECT_EQ(Unicode::collapsedWhitespace(" one \t two\nthree "), "one two\nthree");
    EXPECT_EQ(Unicode::joined({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Unicode::replacingAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(Unicode::replacingAll("abc", "", "x"), "abc");
}

TEST(Unicode, piecesKeepTheBytesOfIllFormedText) {
    const std::string broken = "caf\xC3 bar\xFF";
    EXPECT_EQ(Unicode::words(broken), (Pieces{"caf\xC3", "bar\xFF"}));
    EXPECT_EQ(Unicode::trimmedWhitespace(" " + broken + " "), broken);
    EXPECT_EQ(Unicode::codePoints("\xFF"
                                  "a"),
              (std::u32string{U'\uFFFD', U'a'}));
}

TEST(Unicode, knowsTheKindsOfCharacters) {
    EXPECT_TRUE(Unicode::isWhitespace(U'\u3000'));
    EXPECT_FALSE(Unicode::isWhitespace(U'\n'));
    EXPECT_TRUE(Unicode::isLineBreak(U'\u0085'));
    EXPECT_TRUE(Unicode::isWhitespaceOrLineBreak(U'\u2029'));
    EXPECT_TRUE(Unicode::isLetter(U'ñ'));
    EXPECT_FALSE(Unicode::isLetter(U'1'));
    EXPECT_TRUE(Unicode::isUppercase(U'Ñ'));
    EXPECT_TRUE(Unicode::isNumber(U'\u0663')); // Arabic-Indic three
    EXPECT_FALSE(Unicode::isNumber(U'x'));
}

// Text from elsewhere, printed on a terminal, must neither break its line nor reach the
// terminal's control sequences.
TEST(Unicode, replacesWhatATerminalWouldObey) {
    const std::string replaced = "\uFFFD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, é and 山田", "plain text, é and 山田"},
        {"a\x1b[2Jb", "a" + replaced + "[2Jb"},
        {std::string("nul\0tab\tline\nend\r", 17), "nul" + replaced + "tab" + replaced + "line" + replaced + "end" + replaced},
        {"del\x7f c1\u0085\u009b", "del" + replaced + " c1" + replaced + replaced},
        {"separators\u2028\u2029", "separators" + replaced + replaced},
        {"ill-formed \xff", "ill-formed " + replaced},
        // A name that would make the rest of its line read backwards, or isolate a part of it.
        {"Eve\u202Egnp.exe", "Eve" + replaced + "gnp.exe"},
        {"\u2066a\u2067b\u2068c\u2069 \u202Ad\u202Be\u202Cf\u202D", replaced + "a" + replaced + "b" + replaced + "c" +
                                                                     replaced + " " + replaced + "d" + replaced + "e" +
                                                                     replaced + "f" + replaced},
        {"marks\u200E\u200F\u061C", "marks" + replaced + replaced + replaced},
        {"joiners stay: \u200D\u200C", "joiners stay: \u200D\u200C"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Unicode::printable(text), expected);
    }
}

// Names and texts from elsewhere shown in a window: nothing in them may turn the order of
// what is shown, while the text itself, its marks and its right-to-left script stay.
TEST(Unicode, takesOutTheControlsThatTurnTheDirectionOfShownText) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain text", "plain text, é and \u5C71\u7530", "plain text, é and \u5C71\u7530"},
        {"an override reversing a file name", "gnp\u202E.exe", "gnp.exe"},
        {"an override inside a name", "Big \u202Eevil\u202C Tracker", "Big evil Tracker"},
        {"every embedding and override", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"},
        {"every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"},
        {"controls alone", "\u202E\u202E\u2069", ""},
        {"marks stay", "\u05E9\u05DC\u05D5\u05DD\u200F (1)\u200E\u061C", "\u05E9\u05DC\u05D5\u05DD\u200F (1)\u200E\u061C"},
        {"neighbours of the same lead byte stay", "\u2026\u2030\u2065\u206A\u20AC", "\u2026\u2030\u2065\u206A\u20AC"},
        {"a control cut short at the end", "end\xE2\x80", "end\xE2\x80"},
        {"bytes that are not UTF-8 pass", "caf\xE9\xE2\x80\xAE!", "caf\xE9!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::withoutDirectionControls(c.text), c.expected);
    }
}

// A name or title from elsewhere: nothing in it may hide the rest of it, or make two names
// that read the same differ, while the joiners that scripts and emoji draw with stay.
TEST(Unicode, takesOutWhatAShownNameHidesAndKeepsWhatItDraws) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain text", "plain text, \u00e9 and \u5C71\u7530", "plain text, \u00e9 and \u5C71\u7530"},
        {"a line separator", "Budget\u2028Approved by the board", "Budget Approved by the board"},
        {"a paragraph separator and a soft hyphen", "Plan\u00adning\u2029next", "Planning next"},
        {"zero-width space, word joiner, invisible operators", "a\u200Bb\u2060c\u2061d\u2064e", "abcde"},
        {"byte-order marks anywhere", "\uFEFFcreate\uFEFF_issue", "create_issue"},
        {"tag characters spelling hidden text", "Note\U000E0001\U000E0069\U000E0067\U000E006E\U000E007F", "Note"},
        {"deprecated format controls and the Mongolian vowel separator", "x\u206Ay\u206Fz\u180E", "xyz"},
        {"direction controls", "Bravo \u202Eevil\u202C and \u2066x\u2069", "Bravo evil and x"},
        {"the direction marks stay", "\u05E9\u05DC\u05D5\u05DD\u200F (1)\u200E", "\u05E9\u05DC\u05D5\u05DD\u200F (1)\u200E"},
        {"joiners between Latin letters", "create\u200D_is\u200Csue", "create_issue"},
        {"joiners at the ends", "\u200Dname\u200C", "name"},
        {"an emoji family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"an emoji with a skin tone and a selector", "\U0001F469\U0001F3FD\u200D\U0001F4BB \U0001F3F3\uFE0F\u200D\U0001F308",
         "\U0001F469\U0001F3FD\u200D\U0001F4BB \U0001F3F3\uFE0F\u200D\U0001F308"},
        {"a joiner after a picture, before a letter", "\U0001F468\u200Da", "\U0001F468a"},
        {"a Persian non-joiner between joining letters", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
        {"a non-joiner after a letter that never joins the next", "\u0627\u200C\u0628", "\u0627\u0628"},
        {"a Devanagari joiner after a virama", "\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},
        {"only hidden characters", "\u200B\uFEFF\u00AD", ""},
        {"bytes that are not UTF-8 pass", "caf\xE9\u200B!\xE2\x80", "caf\xE9!\xE2\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::withoutHiddenCharacters(c.text), c.expected);
    }
}

} // namespace
} // namespace tovrin
