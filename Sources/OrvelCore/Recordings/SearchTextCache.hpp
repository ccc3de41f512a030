#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin {

// The lower-cased texts of the notes and transcripts that the recordings search reads,
// kept by path and checked against the file's stamp (inode, size, times) on every use, so
// an answer always equals reading the file again. The last query asked of each file is
// remembered with its answer, so typing the same search over an unchanged library reads
// nothing. Main thread only.
class SearchTextCache {
public:
    // While a pass is open, the files under `folder` are looked up from a descriptor of the
    // folder taken when the pass began, so the kernel walks only the part of each path below
    // it: a search asks for two files of every recording at each keystroke, and walking the
    // library's own path again for each costs as much as the rest of the check. Each answer
    // still equals reading its file when it is asked for, with the folder as it stood when
    // the pass began; a pass is meant to last one loop over a list, on the main thread. A
    // pass opened inside another does nothing; a folder that cannot be opened leaves every
    // path looked up whole.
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
    std::optional<bool> contains(const std::string& file, const std::string& loweredQuery);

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
        std::optional<std::string> lastQuery;
        bool lastAnswer = false;
    };

    // Where `file` is looked up from: the open pass's folder when the file lies under it.
    struct Location {
        int directory;
        const char* name;
    };
    Location locate(const std::string& file) const;
    Entry* entry(const std::string& file, bool wantsOriginal = false);
    // The entry with its lower-cased text made.
    Entry* lowered(const std::string& file);

    std::unordered_map<std::string, Entry> m_entries;
    std::uint64_t m_reads = 0;
    bool m_inPass = false;
    int m_passDescriptor = -1;
    std::string m_passFolder; // without a trailing "/"
};

// Lower case by the Unicode rules, with a quick path for ASCII text.
std::string searchLowercased(std::string_view text);

} // namespace tovrin
