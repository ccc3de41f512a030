#include "OrvelCore/Dictations/DictationHistory.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <unordered_set>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

namespace fs = std::filesystem;
using Entry = DictationHistory::Entry;

namespace {

constexpr std::string_view encodingPrefix = ".encoding-";
constexpr std::string_view deletingPrefix = ".deleting-";

// As large as any history a person dictates; a larger file (a sparse one, say) is refused
// unread instead of filling memory at launch.
constexpr std::uintmax_t largestHistory = 64u << 20;

// A history behind a symbolic link is not ours to read or replace.
std::optional<std::string> readBytes(const fs::path& file) {
    return readFile(file, {.followLinks = false, .largest = largestHistory});
}

} // namespace

std::string newUpperCaseUUID() {
    std::random_device device;
    std::array<unsigned char, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device() & 0xff);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    std::array<char, 3> hex{};
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        std::snprintf(hex.data(), hex.size(), "%02X", bytes[index]);
        text += hex.data();
    }
    return text;
}

namespace {

// The shortest decimal form that reads back to the same double, always with a fraction.
std::string shortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

template <class T>
std::optional<T> strictOptional(const Json& object, std::string_view key) {
    std::optional<T> value;
    json::read(object, key, value);
    return value;
}

Entry decodeEntry(const Json& object) {
    if (!object.is_object()) throw DecodingError("a dictation is not an object");
    Entry entry;
    const auto date = object.find("date");
    if (date == object.end() || date->is_null()) throw DecodingError("a dictation has no date");
    entry.date = json::decode<Date>(*date, "date");
    const auto text = object.find("text");
    if (text == object.end() || text->is_null()) throw DecodingError("a dictation has no text");
    entry.text = json::decode<std::string>(*text, "text");
    if (auto id = strictOptional<std::string>(object, "id")) {
        entry.id = std::move(*id);
    } else {
        entry.id = Entry::legacyID(entry.date, entry.text);
    }
    // An unknown "kept" or "reason" (a newer version's) is not worth losing the history over.
    if (const auto kept = object.find("kept"); kept != object.end() && kept->is_string()) {
        entry.kept = fromRawValue<FinishedDictation::Kept>(kept->get<std::string>()).value_or(FinishedDictation::Kept::pasted);
    }
    if (const auto reason = object.find("reason"); reason != object.end() && reason->is_string()) {
        entry.reason = fromRawValue<SaveReason>(reason->get<std::string>());
    }
    entry.app = strictOptional<std::string>(object, "app");
    entry.noteID = strictOptional<std::string>(object, "noteID");
    entry.audioFile = strictOptional<std::string>(object, "audioFile");
    if (entry.audioFile && entry.audioFile->empty()) entry.audioFile.reset();
    return entry;
}

} // namespace

std::string Entry::legacyID(Date date, std::string_view text) {
    const std::string source = shortestDecimal(secondsSince1970(date)) + "|" + std::string(text);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(source.data(), source.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string id = "legacy-";
    std::array<char, 3> hex{};
    for (std::size_t index = 0; index < 8; ++index) {
        std::snprintf(hex.data(), hex.size(), "%02x", digest[index]);
        id += hex.data();
    }
    return id;
}

std::vector<Entry> uniquingIDs(std::vector<Entry> entries) {
    std::map<std::string, int> seen;
    for (auto& entry : entries) {
        const int count = ++seen[entry.id];
        if (count >= 2) entry.id += "-" + std::to_string(count);
    }
    return entries;
}

std::vector<Entry> retained(const std::vector<Entry>& entries, Date moment, HistoryRetention retention) {
    std::vector<Entry> kept;
    const auto limit = window(retention);
    for (const auto& entry : entries) {
        if (!limit || moment - entry.date < *limit) kept.push_back(entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    if (kept.size() > dictationHistoryCap) kept.resize(dictationHistoryCap);
    return kept;
}

std::string encodeDictationHistory(const std::vector<Entry>& entries) {
    OrderedJson array = OrderedJson::array();
    for (const auto& entry : entries) {
        OrderedJson object = OrderedJson::object();
        object["id"] = entry.id;
        object["date"] = iso8601String(entry.date);
        object["text"] = entry.text;
        object["kept"] = std::string(rawValue(entry.kept));
        if (entry.app) object["app"] = *entry.app;
        if (entry.noteID) object["noteID"] = *entry.noteID;
        if (entry.audioFile && !entry.audioFile->empty()) object["audioFile"] = *entry.audioFile;
        if (entry.reason) object["reason"] = std::string(rawValue(*entry.reason));
        array.push_back(std::move(object));
    }
    return writeJson(array, JsonFormat::compact());
}

std::vector<Entry> decodeDictationHistory(std::string_view bytes) {
    const Json document = json::parse(bytes);
    if (!document.is_array()) throw DecodingError("the dictation history is not an array");
    std::vector<Entry> entries;
    entries.reserve(document.size());
    for (const auto& object : document) entries.push_back(decodeEntry(object));
    return uniquingIDs(std::move(entries));
}

std::unique_lock<std::recursive_mutex> DictationHistory::changing() {
    static std::recursive_mutex changes;
    return std::unique_lock(changes);
}

DictationHistory::DictationHistory(fs::path file, fs::path audioFolder, Retention retention, Now now)
    : m_file(std::move(file)), m_audioFolder(std::move(audioFolder)), m_retention(std::move(retention)),
      m_now(now ? std::move(now) : Now([] { return std::chrono::system_clock::now(); })) {}

std::vector<Entry> DictationHistory::load() const {
    try {
        const auto bytes = readBytes(m_file);
        if (!bytes) return {};
        return decodeDictationHistory(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::vector<Entry>> DictationHistory::loadIfReadable() const {
    try {
        const auto bytes = readBytes(m_file);
        if (!bytes) return std::vector<Entry>{};
        return decodeDictationHistory(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<Entry> DictationHistory::entries(Date moment) const {
    return retained(load(), moment, m_retention());
}

DictationHistory::FileState DictationHistory::fileState() const {
    try {
        const auto bytes = readBytes(m_file);
        if (!bytes) return FileState::missing;
        decodeDictationHistory(*bytes);
        return FileState::readable;
    } catch (const std::exception&) {
        return FileState::unreadable;
    }
}

std::vector<fs::path> DictationHistory::unreadableCopies() const {
    const auto folder = m_file.parent_path();
    const std::string prefix = m_file.stem().string() + ".unreadable";
    std::vector<fs::path> copies;
    for (const auto& name : namesInFolder(folder)) {
        if (name.starts_with(prefix) && name.ends_with(".json")) copies.push_back(folder / name);
    }
    return copies;
}

bool DictationHistory::setAsideIfUnreadable() {
    if (fileState() != FileState::unreadable) return true;
    // Never over an earlier copy: a second unreadable file within the same second gets
    // "-2", "-3"… after the seconds.
    const auto freeCopyPath = [this] {
        auto copy = unreadableCopyPath(m_file, m_now());
        const auto base = copy.stem().string();
        for (int suffix = 2; Paths::fileType(copy); ++suffix) {
            copy = copy.parent_path() / (base + "-" + std::to_string(suffix) + ".json");
        }
        return copy;
    };
    std::optional<std::string> bytes;
    try {
        bytes = readBytes(m_file);
    } catch (const FileTooLarge&) {
        // Too large to copy: the file itself moves aside.
        std::error_code error;
        fs::rename(m_file, freeCopyPath(), error);
        if (error) {
            Log::info("dictation history: larger than 64 MiB and can't be set aside; left as it is");
            return false;
        }
        Log::info("dictation history: larger than 64 MiB; set aside, audio left alone");
        return true;
    } catch (const std::exception&) {
    }
    if (!bytes) {
        Log::info("dictation history: unreadable and can't be read to copy; left as it is");
        return false;
    }
    for (const auto& copy : unreadableCopies()) {
        try {
            if (readBytes(copy) == bytes) return true;
        } catch (const std::exception&) {
        }
    }
    try {
        const auto copy = freeCopyPath();
        writeFileInFolder(copy.parent_path(), copy.filename().string(), *bytes);
    } catch (const std::exception&) {
        Log::info("dictation history: unreadable and can't be copied aside; left as it is");
        return false;
    }
    Log::info("dictation history: unreadable; kept a copy, audio left alone");
    return true;
}

bool DictationHistory::save(const std::vector<Entry>& entries) {
    const auto lock = changing();
    if (!setAsideIfUnreadable()) return false;
    return saveOverReadable(entries);
}

bool DictationHistory::saveOverReadable(const std::vector<Entry>& entries) {
    const auto lock = changing();
    if (entries.empty()) return removeDictationAudio(m_file);
    try {
        Paths::prepareDirectory(m_file.parent_path());
        Paths::preparePrivateFile(m_file);
        writeFileInFolder(m_file.parent_path(), m_file.filename().string(), encodeDictationHistory(entries), 0600);
        return true;
    } catch (const std::exception& error) {
        Log::info(std::string("dictation history: cannot save: ") + error.what());
        return false;
    }
}

std::optional<fs::path> DictationHistory::audioItem(std::string_view name) const {
    if (!Paths::isSingleComponent(name)) {
        Log::info("dictation history: an audio name that is not a plain file name was left alone");
        return std::nullopt;
    }
    return m_audioFolder / std::string(name);
}

void DictationHistory::removeDroppedAudio(const std::vector<Entry>& earlier, const std::vector<Entry>& later) {
    const auto lock = changing();
    std::unordered_set<std::string> kept;
    for (const auto& entry : later) kept.insert(entry.id);
    for (const auto& entry : earlier) {
        if (kept.contains(entry.id) || !entry.audioFile) continue;
        if (const auto item = audioItem(*entry.audioFile)) removeDictationAudio(*item);
    }
}

bool DictationHistory::remove(std::string_view id) {
    const auto lock = changing();
    const auto stored = load();
    std::vector<Entry> remaining;
    for (const auto& entry : stored) {
        if (entry.id != id) remaining.push_back(entry);
    }
    if (remaining == stored) return true;
    if (!save(remaining)) return false;
    removeDroppedAudio(stored, remaining);
    if (onChange) onChange();
    return true;
}

void DictationHistory::removeOrphanedAudio(const std::vector<Entry>& entries) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(m_audioFolder, error))) return;
    const auto names = namesInFolder(m_audioFolder);
    std::set<std::string> referenced;
    for (const auto& entry : entries) {
        if (entry.audioFile) referenced.insert(*entry.audioFile);
    }
    const std::set<std::string> present(names.begin(), names.end());
    for (const auto& name : names) {
        if (!name.starts_with(deletingPrefix)) continue;
        const auto staging = m_audioFolder / name;
        if (!fs::is_directory(fs::symlink_status(staging, error))) continue;
        for (const auto& inner : namesInFolder(staging)) {
            if (referenced.contains(inner) && !present.contains(inner)) {
                error = moveDictationAudio(staging / inner, m_audioFolder / inner);
            }
        }
    }
    const auto now = m_now();
    for (const auto& name : names) {
        if (referenced.contains(name)) continue;
        const auto item = m_audioFolder / name;
        if (name.starts_with(encodingPrefix)) {
            const auto modified = fs::last_write_time(item, error);
            if (!error) {
                const auto written = std::chrono::file_clock::to_sys(modified);
                if (now - written < std::chrono::seconds(3600)) continue;
            }
        }
        removeDictationAudio(item);
    }
}

void DictationHistory::prune(Date moment) {
    const auto lock = changing();
    const auto stored = load();
    const auto surviving = retained(stored, moment, m_retention());
    if (fileState() != FileState::unreadable && unreadableCopies().empty()) removeOrphanedAudio(stored);
    if (surviving == stored) return;
    if (save(surviving)) removeDroppedAudio(stored, surviving);
    if (onChange) onChange();
}

void DictationHistory::eraseAll() {
    const auto lock = changing();
    std::error_code error;
    fs::remove(m_file, error);
    fs::remove_all(m_audioFolder, error);
    for (const auto& copy : unreadableCopies()) fs::remove(copy, error);
    if (onChange) onChange();
}

void DictationHistory::nameUnnamedAudio(bool keep) {
    const auto lock = changing();
    if (fileState() != FileState::readable) return;
    auto stored = load();
    bool named = false;
    for (auto& entry : stored) {
        if (entry.audioFile) continue;
        const auto candidate = audioItem(entry.id + ".m4a");
        if (!candidate || !Paths::fileType(*candidate)) continue;
        if (keep) {
            entry.audioFile = candidate->filename().string();
            named = true;
        } else {
            removeDictationAudio(*candidate);
        }
    }
    if (named && !save(stored)) Log::info("dictation history: found unnamed audio; can't name it");
}

void DictationHistory::removeEncodingLeftovers() {
    const auto lock = changing();
    for (const auto& name : namesInFolder(m_audioFolder)) {
        if (name.starts_with(encodingPrefix)) removeDictationAudio(m_audioFolder / name);
    }
}

std::vector<fs::path> DictationHistory::audioFolderFiles() const {
    std::vector<fs::path> files;
    for (const auto& name : namesInFolder(m_audioFolder)) {
        if (!name.starts_with('.')) files.push_back(m_audioFolder / name);
    }
    return files;
}

void DictationHistory::removeAllAudio() {
    const auto lock = changing();
    if (fileState() == FileState::unreadable) {
        // The entries cannot be trusted to name what is kept, so everything visible goes.
        for (const auto& item : audioFolderFiles()) removeDictationAudio(item);
        if (onChange) onChange();
        return;
    }
    auto entries = load();
    if (std::none_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.audioFile.has_value(); })) {
        return;
    }
    const auto staging = m_audioFolder / (std::string(deletingPrefix) + newUpperCaseUUID());
    std::error_code error;
    fs::create_directories(staging, error);
    if (error) return;
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (auto& entry : entries) {
        if (!entry.audioFile) continue;
        const auto item = audioItem(*entry.audioFile);
        if (!item) continue;
        if (Paths::fileType(*item)) {
            const auto aside = staging / item->filename();
            error = moveDictationAudio(*item, aside);
            if (error) continue;
            moved.emplace_back(*item, aside);
        }
        entry.audioFile.reset();
    }
    if (save(entries)) {
        fs::remove_all(staging, error);
    } else {
        for (const auto& [place, aside] : moved) error = moveDictationAudio(aside, place);
        fs::remove_all(staging, error);
        Log::info("dictation audio: history not saved; audio kept");
    }
    if (onChange) onChange();
}

std::size_t DictationHistory::keptAudioCount() const {
    if (fileState() == FileState::unreadable) return audioFolderFiles().size();
    const auto shown = entries(m_now());
    return static_cast<std::size_t>(
        std::count_if(shown.begin(), shown.end(), [](const Entry& entry) { return entry.audioFile.has_value(); }));
}

} // namespace tovrin
