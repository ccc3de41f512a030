#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvelCore/Dictation/DictionaryReplacer.hpp"
#include "OrvelCore/Transcription/UserDictionary.hpp"

namespace tovrin {

// What the conversion of the former "dictionary.json" did.
struct DictionaryMigrationOutcome {
    enum class Kind {
        nothingToConvert, // the text file exists already, or there is no former file
        notConverted,     // a former file exists but was not converted; a warning was written
        converted,        // the text file was written
    };
    Kind kind = Kind::nothingToConvert;
    std::map<std::string, std::string> examples; // the non-blank example sentences, when converted

    bool operator==(const DictionaryMigrationOutcome&) const = default;
};

// The owner of the user dictionary file for the life of the process. It creates the file
// with an example row when it is missing and, before every use, checks whether the file
// changed and reads it again; there is no file watching. A file that cannot be read safely
// (not a regular file, someone else's, over 1024 KB, a link to nothing) or does not parse
// never replaces the dictionary in force, and each problem is logged once. A removed file
// empties the dictionary.
//
// Safe from any thread: every check runs under the store's lock, and callers get copies.
class DictionaryStore {
public:
    using LogFunction = std::function<void(const std::string& text)>;

    struct Loaded {
        UserDictionary dictionary;
        DictionaryReplacer replacer; // always built from `dictionary`
    };

    // What the store last saw at the file.
    struct Refused {
        std::string reason;
        bool operator==(const Refused&) const = default;
    };
    struct FileStamp {
        std::string resolvedPath;
        std::int32_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Missing {
        bool operator==(const Missing&) const = default;
    };
    using Stamp = std::variant<Refused, FileStamp, Missing>;

    static constexpr std::int64_t largestFile = 1048576;

    // Touches no file. `log` takes the warnings (default: Log::warning).
    explicit DictionaryStore(std::filesystem::path file, LogFunction log = defaultLog());

    // "dictionary" in the config folder in use (the former product's while it stays in use).
    static std::filesystem::path defaultFile();
    static LogFunction defaultLog();

    const std::filesystem::path& file() const { return m_file; }

    // Creates the file with the default text when nothing is at its path (a dangling link
    // counts as something). True when it created the file; an empty file left by a failed
    // write is removed.
    bool createIfMissing();

    // Checks the file and gives the dictionary in force, with its replacer.
    Loaded current();

    // The refusal text for a file's status, named by `path`, or none.
    static std::optional<std::string> fileProblem(const struct stat& status, const std::string& path);

    // Converts a former "dictionary.json" into the text file when there is no text file yet;
    // the former file is moved aside as "<name>.bak".
    static DictionaryMigrationOutcome migrateLegacy(const std::filesystem::path& textFile,
                                                    const std::filesystem::path& formerFile);

    // Writes a new file (through an owner-only staging file and a rename that never replaces
    // an existing file). Throws std::system_error.
    static void writeExclusively(std::string_view bytes, const std::filesystem::path& destination);

private:
    void reloadIfChanged(); // with m_lock held
    void refuse(const std::string& reason);

    std::filesystem::path m_file;
    LogFunction m_log;
    std::mutex m_lock; // guards m_loaded and m_seen
    Loaded m_loaded;
    std::optional<Stamp> m_seen;
};

} // namespace tovrin
