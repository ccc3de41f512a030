#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin {

// The lower-cased texts of the notes and transcripts that the recordings search reads, kept by
// path with the file's stamp (inode, size, times). `text` and `originalText` check the stamp
// against the file on every use, so what they give always equals reading the file again.
//
// The search (`contains`) asks for two files of every recording at each keystroke, and checking
// each file on the disk is most of a keystroke's cost at thousands of recordings, so it trusts a
// file checked in the current round of checks instead. A round lasts at most `trustedFor`, and
// ends at once when this process changes the library or writes one of its text files
// (`RecordingLibrary::changesMade`, `textsWritten`) or `recheck` is called. So while a person
// types no file is checked again, a change the program makes is seen by the next search, and a
// file changed by another program is seen within `trustedFor` of the change. Without a clock
// every use is a round of its own and the search checks each file too.
//
// The last `rememberedQueries` queries are remembered with each file's answer to them and, where
// the file held one, where in the text it first stood. So a query asked before (a letter taken
// back, the same word typed again) searches nothing; a query that holds one the file lacked is
// not searched in it, one held by a query the file held is not searched either; and a query
// that holds one the file held (a letter typed) is searched only from where that one first
// stood, less its place in the query. Main thread only.
class SearchTextCache {
public:
    // How long the search trusts a file checked on the disk: well over the pause between two
    // keystrokes, and short beside the time a person takes to edit a file in another program
    // and come back to search for it.
    static constexpr std::chrono::milliseconds trustedFor{2000};
    // How many of the last queries each file's answers are kept for: more than a person types
    // and takes back in one search.
    static constexpr int rememberedQueries = 64;

    explicit SearchTextCache(const Clock* clock = nullptr) : m_clock(clock) {}
    SearchTextCache(const SearchTextCache&) = delete;
    SearchTextCache& operator=(const SearchTextCache&) = delete;

    // While a pass is open, the files under `folder` are looked up from a descriptor of the
    // folder taken when the pass began, so the kernel walks only the part of each path below
    // it: a search asks for two files of every recording at each keystroke, and walking the
    // library's own path again for each costs as much as the rest of the check. A file
    // checked is still checked when it is asked for, with the folder as it stood when the pass
    // began, and the whole pass asks in the round of checks current when it began; a pass is
    // meant to last one loop over a list, on the main thread. A pass opened inside another
    // does nothing; a folder that cannot be opened leaves every path looked up whole.
    class Pass {
    public:
        Pass(SearchTextCache& cache, const std::string& folder);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        SearchTextCache* m_cache = nullptr; // none when another pass was open
    };

    // The lower-cased text of `file`; none when it is missing, unreadable, not UTF-8 or over
    // the limit of its kind (`RecordingLibrary::largestText`).
    // Files are named by their paths' native strings: a search asks for a thousand files at
    // each keystroke, and building a `path` for each costs more than the lookup.
    const std::string* text(const std::string& file);

    // The text of `file` as written, under the same checks; none when it is missing,
    // unreadable or not UTF-8. A file asked for this way keeps its text as written from then on.
    // `version`, when given, receives a number that changes whenever the file is read again,
    // so a reader may keep what it made of the text until then.
    const std::string* originalText(const std::filesystem::path& file, std::uint64_t* version = nullptr);

    // Whether the lower-cased text of `file` holds `loweredQuery`; none when there is no text.
    // The file is checked on the disk only when it was not in the current round (see above).
    std::optional<bool> contains(const std::string& file, const std::string& loweredQuery);

    // Ends the current round of checks: the search checks each file again at its next use.
    void recheck() { m_roundOpen = false; }

    // Where the cache keeps a file, for a search that asks for the same files at every
    // keystroke: filled by `contains`, it lets the next ask skip building and hashing the path.
    // It stands until the cache forgets a file (`clear`, or a file found missing by `text` or
    // `originalText`); `holds` says whether it still does.
    class Place {
    private:
        friend class SearchTextCache;
        void* node = nullptr;
        std::uint64_t generation = 0;
    };
    bool holds(const Place& place) const { return place.node && place.generation == m_generation; }
    // `contains` for the file of `place`, which the cache `holds`.
    std::optional<bool> contains(const Place& place, const std::string& loweredQuery);
    // `contains`, and `place` then names where `file` is kept.
    std::optional<bool> contains(const std::string& file, const std::string& loweredQuery, Place& place);

    // Forgets every text, the memory of the table included, and hands the freed pages back to
    // the system; the versions handed out go on counting, so a reader's kept work is made
    // again from the next read.
    void clear();
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        FileStamp stamp;
        std::optional<std::string> text;     // lower-cased; made on demand when `original` is kept
        std::optional<std::string> original; // kept only for files asked for as written
        bool keepsOriginal = false;
        std::uint64_t version = 0;
        // One bit for each remembered query: the ones this text was searched for (or its answer
        // worked out), and of those the ones it holds; and where each held one first stands,
        // or a place before it.
        std::uint64_t answered = 0;
        std::uint64_t held = 0;
        std::array<std::uint32_t, rememberedQueries> firstAt{};
        bool present = false;      // a regular file when last checked
        std::uint64_t checkedIn = 0; // the round of checks it was last checked in
    };

    // Where `file` is looked up from: the open pass's folder when the file lies under it.
    struct Location {
        int directory;
        const char* name;
    };
    Location locate(const std::string& file) const;
    // The entry of `file`, checked on the disk unless `trusting` and checked in this round;
    // none when the file is missing or not a regular file.
    using Node = std::pair<const std::string, Entry>;
    Entry* entry(const std::string& file, bool wantsOriginal = false, bool trusting = false, Node** node = nullptr);
    std::optional<bool> answer(Entry* cached, const std::string& loweredQuery);
    // Makes `loweredQuery` the current query, remembered in a place of its own, and works out
    // what the other remembered queries tell of it.
    void prepare(const std::string& loweredQuery);
    void forget(const std::string& file);
    // The entry with its lower-cased text made.
    Entry* lowered(const std::string& file, bool trusting = false, Node** node = nullptr);
    // The round of checks now, a new one when the last one ended.
    std::uint64_t round();

    std::unordered_map<std::string, Entry> m_entries;
    struct Remembered {
        std::optional<std::string> query;
        std::uint64_t used = 0; // when it was last the current query
    };
    std::array<Remembered, rememberedQueries> m_remembered;
    std::uint64_t m_queriesAsked = 0;
    int m_current = -1; // the current query's place
    // The remembered queries that hold the current one (a text holding one holds it), and the
    // ones it holds (a text lacking one lacks it), with where each of those first stands in it.
    std::uint64_t m_holdingCurrent = 0;
    std::uint64_t m_heldByCurrent = 0;
    std::array<std::uint32_t, rememberedQueries> m_placeInCurrent{};
    std::uint64_t m_reads = 0;
    std::uint64_t m_generation = 1; // moves whenever an entry goes, and every `Place` with it
    const Clock* m_clock;
    std::uint64_t m_round = 0;
    bool m_roundOpen = false;
    Clock::Uptime m_roundStarted{};
    std::uint64_t m_roundChanges = 0; // the library's changes and text writes when it began
    std::uint64_t m_passRound = 0;    // the round an open pass asks in; none outside a pass
    bool m_inPass = false;
    int m_passDescriptor = -1;
    std::string m_passFolder; // without a trailing "/"
};

// Lower case by the Unicode rules, with a quick path for ASCII text.
std::string searchLowercased(std::string_view text);

// Whether `searchLowercased(text)` holds `loweredQuery`; an ASCII text is compared in place,
// without a lower-cased copy (a title is asked for at every keystroke).
bool searchHolds(std::string_view text, std::string_view loweredQuery);

} // namespace tovrin
