// Search in the recordings model and its text cache: which files a query looks at, when a
// change to them is seen, and the cache's narrowing of one query from the last.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Recordings/SearchTextCache.hpp"
#include "Recordings/RecordingsFixture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST_F(RecordingsModelTest, searchLooksAtTitleSourceNotesAndTranscriptInThatOrder) {
    addRecording("r1", [](RecordingInfo& r) {
        r.title = "Weekly Budget";
        r.source = "Firefox";
    });
    writeFile("r1", "summary.md", "# Notes\n- Hiring plan\n");
    writeFile("r1", "transcript.md", "**[00:01]** We talked about Óscar's roadmap\n");
    addRecording("bare", [](RecordingInfo& r) { r.title = "Nothing"; }); // no notes, no transcript
    addRecording("binary", [](RecordingInfo& r) { r.title = "Binary"; });
    writeFile("binary", "summary.md", "\xff\xfe roadmap");
    writeFile("binary", "transcript.md", "roadmap");
    addRecording("secret", [](RecordingInfo& r) {
        r.kind = RecordingInfo::Kind::voiceNote;
        r.title = "Password field: not pasted";
        r.secureField = true;
    });
    writeFile("secret", "transcript.md", "hunter2 is the password\n");
    model.reload();
    auto find = [&](const std::string& id) {
        for (const auto& r : model.recordings) {
            if (r.id == id) return r;
        }
        ADD_FAILURE() << id;
        return RecordingInfo{};
    };
    struct Case {
        std::string query;
        std::string id;
        bool matches;
    };
    const std::vector<Case> cases{
        {"", "bare", true},          {"   ", "bare", true}, {"  budget\t", "r1", true}, // trimmed, any case
        {"FIREFOX", "r1", true},                                                        // the source
        {"hiring", "r1", true},                                                         // the notes
        {"óscar", "r1", true},       // the transcript, lower-cased as written
        {"oscar", "r1", false},      // no accent folding
        {"roadmap", "bare", false},  // no files: only the title counts
        {"roadmap", "binary", true}, // notes that are not UTF-8 are skipped, the transcript read
        {"\nbudget", "r1", false},   // line breaks are not trimmed
        {"hunter2", "secret", false},  // a password field's words are never found
        {"password field", "secret", true},
    };
    for (const auto& c : cases) {
        model.search = c.query;
        EXPECT_EQ(model.matchesSearch(find(c.id)), c.matches) << "query \"" << c.query << "\" on " << c.id;
    }
}

// The search checks its files on the disk once a round: a change the program makes (a text
// written, a record saved, the records read again) is found by the next search, one made by
// another program once the round has run its time, and never later.
TEST_F(RecordingsModelTest, searchSeesTheProgramsChangesAtOnceAndOthersWithinTheBound) {
    const auto transcript = library.root / "r1" / "transcript.md";
    struct Case {
        std::string name;
        std::function<void()> change;
        bool byProgram;
        bool matches; // "gamma", once seen
    };
    const std::vector<Case> cases{
        {"written by the program", [&] { RecordingLibrary::writePrivate("gamma", transcript); }, true, true},
        {"a record saved by the program, the text by another",
         [&] {
             writeFile("r1", "transcript.md", "gamma gamma");
             library.save(*library.load("r1"));
         },
         true, true},
        {"the records read again",
         [&] {
             writeFile("r1", "transcript.md", "gamma gamma");
             model.reload();
         },
         true, true},
        {"rewritten by another program with the same size",
         [&] {
             const auto before = modified("r1", "transcript.md");
             writeFile("r1", "transcript.md", "gamma");
             std::filesystem::last_write_time(transcript, before + 1ns);
         },
         false, true},
        {"removed by another program", [&] { std::filesystem::remove(transcript); }, false, false},
    };
    addRecording("r1");
    for (const auto& c : cases) {
        writeFile("r1", "transcript.md", "alpha");
        model.reload();
        model.search = "alpha";
        EXPECT_TRUE(model.matchesSearch(model.recordings[0])) << c.name;
        model.search = "gamma";
        EXPECT_FALSE(model.matchesSearch(model.recordings[0])) << c.name;
        queue.advanceBy(SearchTextCache::trustedFor / 2);
        c.change();
        if (!c.byProgram) {
            // Within the round the text checked at its start still answers: no keystroke checks a file.
            EXPECT_FALSE(model.matchesSearch(model.recordings[0])) << c.name;
            queue.advanceBy(SearchTextCache::trustedFor / 2);
        }
        EXPECT_EQ(model.matchesSearch(model.recordings[0]), c.matches) << c.name;
        model.search = "alpha";
        EXPECT_FALSE(model.matchesSearch(model.recordings[0])) << c.name;
    }
    // A file that was missing is looked for again too.
    queue.advanceBy(SearchTextCache::trustedFor);
    EXPECT_FALSE(model.matchesSearch(model.recordings[0]));
    writeFile("r1", "transcript.md", "alpha");
    queue.advanceBy(SearchTextCache::trustedFor);
    EXPECT_TRUE(model.matchesSearch(model.recordings[0]));
}

// Each listed recording keeps where the search found its files; the answers follow the record
// asked about wherever it now stands, and whatever the cache has forgotten since.
TEST_F(RecordingsModelTest, searchAnswersForTheRecordAskedAboutWhereverItStands) {
    addRecording("r1");
    writeFile("r1", "summary.md", "alpha");
    addRecording("r2");
    writeFile("r2", "transcript.md", "beta");
    model.reload();
    model.search = "alpha";
    const auto answers = [&] {
        std::map<std::string, bool> found;
        const auto pass = model.searchPass();
        for (const auto& info : model.recordings) found[info.id] = model.matchesSearch(info);
        return found;
    };
    const std::map<std::string, bool> expected{{"r1", true}, {"r2", false}};
    ASSERT_EQ(answers(), expected);
    struct Case {
        std::string name;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"the list in another order", [&] { std::reverse(model.recordings.begin(), model.recordings.end()); }},
        {"the texts forgotten", [&] { model.releaseSearchTexts(); }},
        {"a notes file found missing by another reader", [&] {
             const auto notes = library.root / "r2" / "summary.md";
             EXPECT_EQ(model.searchTexts().originalText(notes), nullptr);
         }},
        {"one recording left", [&] { model.recordings.erase(model.recordings.begin()); }},
    };
    for (const auto& c : cases) {
        c.change();
        std::map<std::string, bool> now = expected;
        std::erase_if(now, [&](const auto& pair) {
            return std::none_of(model.recordings.begin(), model.recordings.end(),
                                [&](const RecordingInfo& info) { return info.id == pair.first; });
        });
        EXPECT_EQ(answers(), now) << c.name;
        for (const auto& info : model.recordings) {
            const RecordingInfo copy = info; // a record that is none of the list's
            EXPECT_EQ(model.matchesSearch(copy), now[info.id]) << c.name << ", a copy of " << info.id;
        }
    }
    // An id that names no single folder has no files, though a path made of it reaches r1's:
    // asked of a record of its own, and of a place of the list whose recording took that id.
    ASSERT_FALSE(model.recordings.empty());
    RecordingInfo stray = model.recordings.front();
    stray.id = "r2/../r1";
    EXPECT_FALSE(model.matchesSearch(stray));
    EXPECT_TRUE(model.matchesSearch(model.recordings.front()) == (model.recordings.front().id == "r1"));
    model.recordings.front().id = "r2/../r1";
    EXPECT_FALSE(model.matchesSearch(model.recordings.front()));
}

// A search pass looks the files up from a descriptor of the library taken when it began; what
// a pass in the next round of checks answers must still equal reading each file then.
TEST_F(RecordingsModelTest, aSearchPassAnswersAsReadingTheFilesAgain) {
    struct Case {
        std::string name;
        std::function<void()> change; // made while the pass is open, after a first answer
        bool matches;
    };
    const auto transcript = library.root / "r1" / "transcript.md";
    const std::vector<Case> cases{
        {"unchanged", [] {}, true},
        {"rewritten with the same size",
         [&] {
             const auto before = modified("r1", "transcript.md");
             writeFile("r1", "transcript.md", "gamma");
             std::filesystem::last_write_time(transcript, before + 1ns);
         },
         false},
        {"removed", [&] { std::filesystem::remove(transcript); }, false},
        {"replaced by a folder", [&] {
             std::filesystem::remove(transcript);
             std::filesystem::create_directory(transcript);
         },
         false},
        {"replaced by a link to a match elsewhere", [&] {
             std::ofstream(folder / "elsewhere.md") << "alpha";
             std::filesystem::remove(transcript);
             std::filesystem::create_symlink(folder / "elsewhere.md", transcript);
         },
         true},
    };
    addRecording("r1");
    model.reload();
    model.search = "alpha";
    for (const auto& c : cases) {
        std::filesystem::remove_all(transcript);
        writeFile("r1", "transcript.md", "alpha");
        queue.advanceBy(SearchTextCache::trustedFor);
        {
            const auto pass = model.searchPass();
            EXPECT_TRUE(model.matchesSearch(model.recordings[0])) << c.name;
            c.change();
            queue.advanceBy(SearchTextCache::trustedFor);
        }
        const auto pass = model.searchPass();
        EXPECT_EQ(model.matchesSearch(model.recordings[0]), c.matches) << c.name;
    }
}

TEST_F(RecordingsModelTest, aSearchPassAfterTheLibraryIsReplacedReadsTheNewOne) {
    addRecording("r1");
    writeFile("r1", "transcript.md", "alpha");
    model.reload();
    model.search = "alpha";
    {
        const auto pass = model.searchPass();
        EXPECT_TRUE(model.matchesSearch(model.recordings[0]));
    }
    // The same names, size and time in a new folder put where the library was.
    const auto stamp = modified("r1", "transcript.md");
    std::filesystem::rename(library.root, folder / "Old");
    std::filesystem::create_directories(library.root / "r1");
    std::ofstream(library.root / "r1" / "transcript.md") << "gamma";
    std::filesystem::last_write_time(library.root / "r1" / "transcript.md", stamp);
    queue.advanceBy(SearchTextCache::trustedFor);
    for (const bool inPass : {true, false}) {
        std::optional<SearchTextCache::Pass> pass;
        if (inPass) pass.emplace(model.searchTexts(), library.root.native());
        EXPECT_FALSE(model.matchesSearch(model.recordings[0])) << (inPass ? "in a pass" : "outside");
    }
    // A pass over a library that is gone answers from the whole paths.
    std::filesystem::remove_all(library.root);
    queue.advanceBy(SearchTextCache::trustedFor);
    std::optional<SearchTextCache::Pass> pass;
    pass.emplace(model.searchTexts(), library.root.native());
    std::filesystem::rename(folder / "Old", library.root);
    EXPECT_TRUE(model.matchesSearch(model.recordings[0]));
}

TEST_F(RecordingsModelTest, aTeamEntryMatchesByTitleOrMember) {
    const auto shared = entry("ana", "x", "Roadmap review", "Ana Ruiz");
    for (const auto& [query, matches] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"ROADMAP", true}, {" ruiz ", true}, {"budget", false}}) {
        model.search = query;
        EXPECT_EQ(model.matchesSearch(shared), matches) << query;
    }
}

// Only files under the pass's folder are looked up from it: a folder whose name merely starts
// the same, a nested pass over another folder, and a folder given with a trailing "/".
TEST(SearchTextCachePass, looksUpFromItsFolderOnlyWhatLiesUnderIt) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "lib" / "a");
    std::filesystem::create_directories(folder / "lib2");
    std::ofstream(folder / "lib" / "a" / "x.md") << "Inside";
    std::ofstream(folder / "lib2" / "x.md") << "Beside";
    const std::string lib = (folder / "lib").native();
    const std::string inside = lib + "/a/x.md";
    const std::string beside = (folder / "lib2" / "x.md").native();
    for (const std::string& given : {lib, lib + "/", lib + "//"}) {
        SearchTextCache cache;
        const SearchTextCache::Pass pass(cache, given);
        const SearchTextCache::Pass nested(cache, (folder / "lib2").native());
        ASSERT_NE(cache.text(inside), nullptr) << given;
        EXPECT_EQ(*cache.text(inside), "inside") << given;
        ASSERT_NE(cache.text(beside), nullptr) << given;
        EXPECT_EQ(*cache.text(beside), "beside") << given;
        EXPECT_EQ(cache.text(lib + "/a/missing.md"), nullptr) << given;
    }
}

// Each text's answers to the queries asked before decide a query they tell of, and a query
// holding one found in a text is searched there only from where that one first stood: at
// every step of typing, taking back, pasting and jumping, and past the queries remembered, the
// answers are those of searching each text afresh.
TEST(SearchTextCacheNarrowing, answersAsAFreshSearchAtEveryStep) {
    TemporaryFolder folder;
    const std::vector<std::string> texts{
        "We review the roadmap",
        "Reviews of the budget",
        "preview only",
        "Óscar revisa el presupuesto",
        "nothing here",
        "",
        "view review reviewx",
        "w",
        "el pwx wx",
        "xxxxaab",           // "ab" first stands past where "aab" does
        "ab aab aaab",
        "view, then preview", // "preview" stands after a "view" of its own
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        files.push_back((folder / ("t" + std::to_string(i) + ".md")).native());
        std::ofstream(files.back()) << texts[i];
    }
    const std::vector<std::vector<std::string>> sequences{
        {"r", "re", "rev", "revi", "review", "reviewx", "review", "revi", "r"}, // typed, then taken back
        {"view", "review", "preview", "eview", "view"},                        // letters added in front
        {"review", "budget", "review", "óscar", "ósca", "óscar r"},            // jumps and pasted words
        {"x", "reviewx", "x", "eviewx", "e"},
        {"the", "the roadmap", "the", "he", "the budget"},
        {"w", "w r", "view review reviewx", "xx", "wx", "o", "el p"}, // rare bytes at either end, twice
        {"a", "ab", "aab", "aaab", "aab", "ab", "b", "xaab", "xxaab"},  // grown in front from a later first place
        {"view", "preview", "review", "eview", "w, then p", "then preview"},
    };
    // More queries than are remembered, and then the first ones again: their answers were forgotten.
    std::vector<std::string> many{"review", "re", "view"};
    for (int i = 0; i < SearchTextCache::rememberedQueries + 10; ++i) {
        many.push_back("q" + std::to_string(i));
        if (i % 5 == 0) many.push_back("r" + std::string(static_cast<std::size_t>(i / 5 % 4), 'e'));
    }
    for (const char* again : {"review", "re", "view", "reviewx", "eview"}) many.push_back(again);
    const auto withMany = [&] {
        auto all = sequences;
        all.push_back(many);
        return all;
    }();
    for (const auto& sequence : withMany) {
        SearchTextCache cache;
        std::string steps;
        for (const std::string& query : sequence) {
            steps += "/" + query;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const bool fresh = searchLowercased(texts[i]).find(query) != std::string::npos;
                EXPECT_EQ(cache.contains(files[i], query), std::optional(fresh)) << steps << " in \"" << texts[i] << "\"";
            }
        }
    }
}

// A text is searched as its lower-cased copy would be, in place when it is ASCII.
TEST(SearchHolds, answersAsTheLowerCasedText) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Weekly BUDGET review", "budget"}, {"Weekly BUDGET review", "weekly budget r"},
        {"Weekly", "weeklyx"},              {"Weekly", ""},
        {"", "a"},                          {"Cafe", "café"},   // an ASCII text, a query past ASCII
        {"CAFÉ Óscar", "café ó"},           {"CAFÉ", "cafe"},   // no accent folding
        {"[Z@A]", "[z@a]"},                 {"[Z@A]", "z@a"},   // the bytes beside the capitals
        {"ab", "abc"},                      {"aab", "ab"},      // longer than the text, a restart
    };
    for (const auto& [text, query] : cases)
        EXPECT_EQ(searchHolds(text, query), searchLowercased(text).find(query) != std::string::npos)
            << "\"" << query << "\" in \"" << text << "\"";
}

// The lower-casing goes a word at a time: every byte at every place in and past a word, the
// bytes next to "A" and "Z", and a non-ASCII letter anywhere sending the text to the Unicode rules.
TEST(SearchLowercased, lowersOnlyCapitalsWhereverTheyStand) {
    const std::string around = "@AMZ[`amz{\x01\x7f" "09";
    for (std::size_t length = 1; length <= 41; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const char c : around) {
                std::string text(length, 'Q');
                text[at] = c;
                std::string expected(length, 'q');
                expected[at] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
                ASSERT_EQ(searchLowercased(text), expected) << "length " << length << " at " << at << " byte " << int(c);
            }
            std::string accented(length, 'Q');
            accented.replace(at, 1, "\xc3\x89"); // É
            std::string expected(length, 'q');
            expected.replace(at, 1, "\xc3\xa9"); // é
            ASSERT_EQ(searchLowercased(accented), expected) << "length " << length << " at " << at;
        }
    }
}

} // namespace
} // namespace tovrin
