#include "OrvelCore/Ask/AskModel.hpp"

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {
namespace {

// The recordings part of an engine input, built one recording at a time so that the caller
// can stop reading files once it is full.
class RecordingsBlock {
public:
    bool full() const { return m_characters > AskModel::recordingsLimit; }

    void add(const AskModel::Source& source) {
        ++m_number;
        if (full()) return;
        std::string entry = "[R" + std::to_string(m_number) + "] " + source.title + " \u00B7 " + dateTimeLabel(source.date) + "\n";
        if (source.summary) entry += *source.summary + "\n";
        if (source.transcript) entry += *source.transcript;
        std::size_t characters = Unicode::characterCount(entry);
        if (characters > AskModel::entryLimit) {
            entry = Unicode::prefixCharacters(entry, AskModel::entryLimit);
            characters = AskModel::entryLimit;
        }
        // The two line breaks are two more characters, or one when a carriage return before
        // them joins the first.
        characters += entry.ends_with('\r') ? 1 : 2;
        entry += "\n\n";
        m_characters += characters;
        m_text += entry;
    }

    std::string text() const {
        return full() ? Unicode::prefixCharacters(m_text, AskModel::recordingsLimit) : m_text;
    }

private:
    std::string m_text;
    std::size_t m_characters = 0;
    std::size_t m_number = 0;
};

std::optional<std::string> readText(const std::filesystem::path& file) {
    try {
        const auto bytes = readFile(file, {.largest = RecordingLibrary::largestText(file.filename().native())});
        if (!bytes || !Unicode::isValidUTF8(*bytes)) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// What an accepted question carries until its answer comes.
struct AskModel::Pending {
    std::string turnID;
    std::string question;
    bool scoped = false;
    RecordingsBlock block;
    std::vector<SharedEntry> teamEntries;
    std::optional<Team> team;
    std::string dictations;
};

AskModel::AskModel(RecordingLibrary library, const Clock& clock, Engine engine)
    : m_library(std::move(library))
    , m_clock(clock)
    , m_engine(std::move(engine)) {}

AskModel::~AskModel() {
    *m_alive = false;
}

bool AskModel::isAnswering() const {
    return !m_turns.empty() && !m_turns.back().answer && !m_turns.back().failed && !m_turns.back().tooLong;
}

void AskModel::clear() {
    m_turns.clear();
    changed.emit();
}

void AskModel::replaceTurns(Turn turn) {
    m_turns = {std::move(turn)};
    changed.emit();
}

bool AskModel::reads(const RecordingInfo& record) {
    // Words dictated into a password field are a secret.
    return record.transcript == RecordingInfo::Stage::done && !record.secureField;
}

std::string AskModel::sourcesBlock(const std::vector<Source>& sources) {
    RecordingsBlock block;
    for (const Source& source : sources) {
        if (block.full()) break;
        block.add(source);
    }
    return block.text();
}

std::string AskModel::dictationsBlock(const std::vector<DictationHistory::Entry>& entries) {
    if (entries.empty()) return {};
    std::string block = "DICTATIONS (what the user dictated into apps):\n\n";
    std::size_t characters = Unicode::characterCount(block);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const DictationHistory::Entry& entry = entries[index];
        const std::string text = "[D" + std::to_string(index + 1) + "] " + entry.app.value_or(localized("Dictation")) + " \u00B7 " +
                                 dateTimeLabel(entry.date) + "\n" + entry.text + "\n\n";
        block += text;
        characters += Unicode::characterCount(text);
        if (characters > dictationsLimit) break;
    }
    return characters > dictationsLimit ? Unicode::prefixCharacters(block, dictationsLimit) : block;
}

void AskModel::ask(std::optional<std::string> question, std::optional<std::string> scope, bool includesTeam) {
    const std::string asked = trimmed(question ? *question : draft);
    if (asked.empty() || isAnswering()) return;
    draft.clear();

    auto pending = std::make_shared<Pending>();
    pending->turnID = randomUUID();
    pending->question = asked;
    pending->scoped = scope.has_value();
    Turn turn{.id = pending->turnID, .question = asked, .scope = scope, .includesTeam = includesTeam};

    // Own recordings: every transcribed one is numbered, but files are read only while the
    // input has room for them.
    for (const RecordingInfo& record : m_library.all()) {
        if (!reads(record) || (scope && record.id != *scope)) continue;
        turn.sources.push_back(OpenRecording::mine(record.id));
        Source source{.id = OpenRecording::mine(record.id), .title = record.displayTitle(), .date = record.createdAt};
        if (!pending->block.full()) {
            const auto folder = m_library.folder(record.id);
            source.summary = readNotes ? readNotes(folder / "summary.md") : readText(folder / "summary.md");
            source.transcript = readText(folder / "transcript.md");
        }
        pending->block.add(source);
    }
    if (includesTeam && !scope && team) {
        if (auto current = team()) {
            for (const SharedEntry& entry : current->shared) {
                if ((current->isOwn && current->isOwn(entry)) || !(entry.hasSummary || entry.hasTranscript)) continue;
                turn.sources.push_back(OpenRecording::ofTeam(entry.id()));
                pending->teamEntries.push_back(entry);
            }
            pending->team = std::move(current);
        }
    }
    if (!scope && dictations) {
        std::vector<DictationHistory::Entry> recent;
        const auto now = m_clock.now();
        for (DictationHistory::Entry& entry : dictations()) {
            if (entry.kept == FinishedDictation::Kept::voiceNote) continue;
            // A dictation typed into a password field is a secret: it never reaches an engine.
            if (entry.reason == SaveReason::secureField) continue;
            if (now - entry.date >= dictationAge) continue;
            recent.push_back(std::move(entry));
        }
        pending->dictations = dictationsBlock(recent);
    }
    m_turns.push_back(std::move(turn));
    changed.emit();
    readTeam(std::move(pending), 0);
}

void AskModel::readTeam(std::shared_ptr<Pending> pending, std::size_t index) {
    // Team texts are fetched one after another, and only while the input has room for them.
    while (index < pending->teamEntries.size() && pending->block.full()) {
        pending->block.add({});
        ++index;
    }
    if (index >= pending->teamEntries.size()) {
        answer(std::move(pending));
        return;
    }
    const SharedEntry entry = pending->teamEntries[index];
    auto source = std::make_shared<Source>(Source{.id = OpenRecording::ofTeam(entry.id()), .title = entry.title, .date = entry.createdAt});
    const std::weak_ptr<bool> alive = m_alive;
    const auto next = [this, alive, pending, index, source]() {
        if (alive.expired()) return;
        pending->block.add(*source);
        readTeam(pending, index + 1);
    };
    const auto readTranscript = [pending, entry, source, next]() {
        if (!entry.hasTranscript || !pending->team->read) return next();
        pending->team->read(entry, "transcript.md", [source, next](std::optional<std::string> text) {
            source->transcript = std::move(text);
            next();
        });
    };
    if (!entry.hasSummary || !pending->team->read) return readTranscript();
    pending->team->read(entry, "summary.md", [source, readTranscript](std::optional<std::string> text) {
        source->summary = std::move(text);
        readTranscript();
    });
}

void AskModel::answer(std::shared_ptr<Pending> pending) {
    std::string input = pending->block.text();
    if (!pending->scoped) input += pending->dictations;
    if (input.empty() || !m_engine) {
        finish(pending->turnID, std::nullopt);
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_engine(pending->question, input, [this, alive, id = pending->turnID](std::optional<SummaryEngine::Answer> answer) {
        if (alive.expired()) return;
        const bool unanswered = !answer;
        finish(id, std::move(answer));
        if (!unanswered || !unavailableReason) return;
        // An engine that cannot be used says so, rather than a guess among the causes.
        for (Turn& turn : m_turns) {
            if (turn.id != id) continue;
            turn.failure = unavailableReason();
            if (turn.failure) changed.emit();
        }
    });
}

void AskModel::finish(const std::string& turnID, std::optional<SummaryEngine::Answer> answer) {
    for (Turn& turn : m_turns) {
        if (turn.id != turnID) continue;
        if (answer && (answer->tooLong || answer->text.size() > shownLimit)) {
            turn.tooLong = true;
            turn.author = displayName(answer->engine, answer->model);
        } else if (answer) {
            turn.answer = answer->text;
            turn.author = displayName(answer->engine, answer->model);
        } else {
            turn.failed = true;
        }
        changed.emit();
        return;
    }
}

} // namespace tovrin
