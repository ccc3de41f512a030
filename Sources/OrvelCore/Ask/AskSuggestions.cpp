#include "OrvelCore/Ask/AskSuggestions.hpp"

#include <algorithm>

#include "OrvelCore/Account/ProofKey.hpp"
#include "OrvelCore/Dictations/PlainTranscriptText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {
namespace {

constexpr std::size_t shortestQuestion = 8;
constexpr std::size_t longestQuestion = 120;
constexpr std::size_t questionCount = 4;
// Four short questions and their basis: far less than this.
constexpr std::uintmax_t largestSavedFile = 64 * 1024;

std::string readTextOrEmpty(const std::filesystem::path& file) {
    try {
        const auto bytes = readFile(file, {.largest = RecordingLibrary::largestText(file.filename().native())});
        return bytes && Unicode::isValidUTF8(*bytes) ? *bytes : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

bool isBasis(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isQuestionBreak(char32_t point) {
    return (point >= 0x0A && point <= 0x0D) || point == 0x85 || point == 0x2028 || point == 0x2029;
}

bool isQuote(char32_t point) {
    return point == U'"' || point == 0x201C || point == 0x201D || point == 0xAB || point == 0xBB;
}

std::string trimmedOfSpaceAndQuotes(std::string_view text) {
    std::u32string points = Unicode::codePoints(Unicode::trimmedWhitespace(text));
    while (true) {
        const std::size_t before = points.size();
        while (!points.empty() && isQuote(points.front())) points.erase(points.begin());
        while (!points.empty() && isQuote(points.back())) points.pop_back();
        const std::string again = Unicode::trimmedWhitespace(Unicode::fromCodePoints(points));
        points = Unicode::codePoints(again);
        if (points.size() == before) break;
    }
    return Unicode::fromCodePoints(points);
}

} // namespace

AskSuggestions::AskSuggestions(RecordingLibrary library, std::filesystem::path file, MainQueue& mainQueue, const Clock& clock,
                               Writer writer)
    : m_library(std::move(library))
    , m_file(std::move(file))
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_writer(std::move(writer)) {
    m_saved = load(m_file);
    if (m_saved) m_questions = m_saved->questions;
}

AskSuggestions::~AskSuggestions() {
    *m_alive = false;
    if (m_later) m_mainQueue.cancel(*m_later);
}

std::vector<AskSuggestions::Item> AskSuggestions::items(Date now) const {
    const Date start = now - window;
    const auto notesOf = [this](const std::filesystem::path& file) {
        return readNotes ? readNotes(file).value_or("") : readTextOrEmpty(file);
    };
    std::vector<Item> items;
    for (const RecordingInfo& record : m_library.all()) {
        if (record.createdAt < start || record.transcript != RecordingInfo::Stage::done) continue;
        // Words dictated into a password field are a secret: they never reach an engine.
        if (record.secureField) continue;
        const auto folder = m_library.folder(record.id);
        const std::string transcript = readTextOrEmpty(folder / "transcript.md");
        const std::string text = record.kind == RecordingInfo::Kind::voiceNote
                                     ? plainTranscriptText(transcript)
                                     : notesOf(folder / "summary.md") + "\n" + transcript;
        items.push_back({Item::Kind::recording, record.id, record.displayTitle(), record.createdAt, text});
    }
    if (dictations) {
        for (const DictationHistory::Entry& entry : dictations(now)) {
            if (entry.date < start || entry.kept == FinishedDictation::Kept::voiceNote) continue;
            // A dictation typed into a password field is a secret: it never reaches an engine.
            if (entry.reason == SaveReason::secureField) continue;
            items.push_back({Item::Kind::dictation, entry.id, entry.app.value_or(localized("Dictation")), entry.date, entry.text});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& left, const Item& right) { return left.date > right.date; });
    return items;
}

std::string AskSuggestions::basis(const std::vector<Item>& items) {
    std::string joined;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) joined += "\x1E";
        joined += items[index].id + "\x1F" + items[index].title + "\x1F" + items[index].text;
    }
    return ProofKey::sha256Hex(joined);
}

std::string AskSuggestions::engineInput(const std::vector<Item>& items) {
    std::string input;
    std::size_t characters = 0;
    int recordings = 0;
    int dictations = 0;
    for (const Item& item : items) {
        const bool dictation = item.kind == Item::Kind::dictation;
        std::string block = (dictation ? "[D" + std::to_string(++dictations) : "[R" + std::to_string(++recordings)) + "] " +
                            item.title + " \u00B7 " + dateTimeLabel(item.date) + "\n" + item.text;
        if (Unicode::characterCount(block) > blockLimit) block = Unicode::prefixCharacters(block, blockLimit);
        block += "\n\n";
        characters += Unicode::characterCount(block);
        input += block;
        if (characters > inputLimit) break;
    }
    return characters > inputLimit ? Unicode::prefixCharacters(input, inputLimit) : input;
}

std::vector<std::string> AskSuggestions::parseQuestions(std::string_view answer) {
    static const Regex marker(R"(^(\d+[.)]|[-*\x{2022}])\s+)");
    std::vector<std::string> lines{std::string()};
    for (const char32_t point : Unicode::codePoints(answer)) {
        if (isQuestionBreak(point)) {
            lines.emplace_back();
        } else {
            lines.back() += Unicode::fromCodePoints(std::u32string(1, point));
        }
    }
    std::vector<std::string> questions;
    for (const std::string& raw : lines) {
        std::string line = Unicode::trimmedWhitespace(raw);
        if (const auto match = marker.firstMatch(line)) line.erase(0, Unicode::utf8Offset(line, match->start + match->length));
        line = trimmedOfSpaceAndQuotes(line);
        const std::size_t length = Unicode::characterCount(line);
        if (length < shortestQuestion || length > longestQuestion) continue;
        questions.push_back(std::move(line));
        if (questions.size() == questionCount) break;
    }
    return questions;
}

std::optional<AskSuggestions::Saved> AskSuggestions::load(const std::filesystem::path& file) {
    std::optional<std::string> bytes;
    try {
        bytes = readFile(file, {.largest = largestSavedFile});
    } catch (const FileTooLarge& error) {
        // Written again, whole, with the next questions.
        Log::warning(std::string("ask: the saved questions are not read: ") + error.what());
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    const Json object = json::parseOrDiscarded(*bytes);
    if (!object.is_object()) return std::nullopt;
    const auto questions = object.find("questions");
    const auto written = object.find("written");
    const auto basis = object.find("basis");
    if (questions == object.end() || !questions->is_array() || written == object.end() || !written->is_string() ||
        basis == object.end() || !basis->is_string() || !isBasis(basis->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    Saved saved;
    for (const Json& question : *questions) {
        if (!question.is_string()) return std::nullopt;
        saved.questions.push_back(question.get<std::string>());
    }
    const auto date = parseISO8601(written->get_ref<const std::string&>());
    if (!date) return std::nullopt;
    saved.written = *date;
    saved.basis = basis->get<std::string>();
    return saved;
}

void AskSuggestions::save(const Saved& saved, const std::filesystem::path& file) {
    Paths::prepareDirectory(file.parent_path());
    Paths::preparePrivateFile(file);
    const Json object{{"basis", saved.basis}, {"questions", saved.questions}, {"written", iso8601String(saved.written)}};
    writeFileAtomically(file, writeJson(object, JsonFormat::compact()), 0600);
}

void AskSuggestions::refresh(Date now, bool force) {
    if (m_writing) {
        m_again = true;
        return;
    }
    const std::vector<Item> found = items(now);
    std::string fingerprint = basis(found);
    if (found.empty()) {
        if (m_saved || !m_questions.empty()) {
            m_saved.reset();
            m_questions.clear();
            std::error_code ignored;
            std::filesystem::remove(m_file, ignored);
            changed.emit();
        }
        return;
    }
    if (m_saved && m_saved->basis == fingerprint) return;
    // Engines that cannot run are neither asked now nor waited for.
    if (canRun && !canRun()) return;
    // The last run counts from what it wrote, or from a run that wrote nothing, whichever is later.
    std::optional<Date> last = m_saved ? std::optional(m_saved->written) : std::nullopt;
    if (m_quietSince && (!last || *m_quietSince > *last)) last = m_quietSince;
    if (last && !force) {
        const auto elapsed = now - *last;
        if (elapsed < interval) {
            scheduleLater(interval - elapsed);
            return;
        }
    }
    start(now, std::move(fingerprint), found.size(), engineInput(found));
}

void AskSuggestions::pageShown() {
    m_mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired()) return;
        refresh(m_clock.now(), true);
    });
}

void AskSuggestions::materialChanged() { refresh(m_clock.now(), false); }

void AskSuggestions::start(Date now, std::string fingerprint, std::size_t itemCount, std::string input) {
    if (canRun && !canRun()) return;
    if (!m_writer) return;
    m_writing = true;
    changed.emit();
    const std::weak_ptr<bool> alive = m_alive;
    m_writer(input, [this, alive, now, fingerprint = std::move(fingerprint), itemCount](std::optional<std::string> answer) {
        if (alive.expired()) return;
        const std::vector<std::string> questions = answer ? parseQuestions(*answer) : std::vector<std::string>{};
        if (!answer) Log::info("ask: no engine wrote questions");
        if (questions.empty()) {
            m_quietSince = now;
        } else {
            m_saved = Saved{questions, now, fingerprint};
            m_questions = questions;
            try {
                save(*m_saved, m_file);
            } catch (const std::exception& error) {
                Log::info(std::string("ask: cannot save questions: ") + error.what());
            }
            Log::info("ask: " + std::to_string(questions.size()) + " questions written from " + std::to_string(itemCount) + " items");
        }
        m_writing = false;
        changed.emit();
        if (m_again) {
            m_again = false;
            refresh(m_clock.now(), true);
        }
    });
}

void AskSuggestions::scheduleLater(std::chrono::nanoseconds delay) {
    if (m_later) return;
    const std::weak_ptr<bool> alive = m_alive;
    m_later = m_mainQueue.after(std::max<std::chrono::nanoseconds>(delay, std::chrono::seconds(1)), [this, alive] {
        if (alive.expired()) return;
        m_later.reset();
        refresh(m_clock.now(), false);
    });
}

} // namespace tovrin
