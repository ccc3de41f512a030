#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/Foundation/OpenRecording.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin {

// The Ask conversation: a question goes to the notes engines' ask run together with the text
// of the transcribed recordings in reach, the team's shared ones and the recent dictations,
// each recording numbered so that the answer can cite it. The conversation lives in memory
// only. Main thread only.
class AskModel {
public:
    struct Turn {
        std::string id;
        std::string question;
        std::optional<std::string> answer; // none while answering and when no answer came
        bool failed = false;
        std::vector<OpenRecording> sources; // [R<n>] is element n-1
        std::optional<std::string> scope;   // the one own recording asked about
        bool includesTeam = false;
        std::optional<std::string> author; // the engine and model that wrote the answer
        // Why the engines gave no answer, in the words the notes give for the same engine, when
        // that is known (the chosen engine cannot be used); none otherwise.
        std::optional<std::string> failure;
        // The engine answered with more than the page shows: nothing of it is kept.
        bool tooLong = false;
        bool operator==(const Turn&) const = default;
    };

    // The material of one recording while a question is answered.
    struct Source {
        OpenRecording id;
        std::string title;
        Date date{};
        std::optional<std::string> summary;
        std::optional<std::string> transcript;
    };

    // The team's shared recordings as the model reads them.
    struct Team {
        std::vector<SharedEntry> shared; // newest first
        // Whether an entry is one of this computer's recordings, which are left out.
        std::function<bool(const SharedEntry&)> isOwn;
        // Reads one text file ("summary.md", "transcript.md") of a shared recording; none
        // without storage, on an error or for bytes that are not UTF-8. Completes on the main queue.
        std::function<void(const SharedEntry& entry, const std::string& file,
                           std::function<void(std::optional<std::string>)>)>
            read;
    };

    // Asks the engines (the notes engines' ask run with the plan of the current settings);
    // none when no engine answered. Completes on the main queue.
    using Engine = std::function<void(const std::string& question, const std::string& input,
                                      std::function<void(std::optional<SummaryEngine::Answer>)>)>;

    static constexpr std::size_t entryLimit = 8000;
    static constexpr std::size_t recordingsLimit = 60000;
    static constexpr std::size_t dictationsLimit = 12000;
    static constexpr std::chrono::seconds dictationAge{604800};
    // The longest answer shown, in bytes: the page lays out one this long in about a quarter
    // of a second, and a longer one would hold up the window (and the tray) for seconds. The
    // engines read no answer past the notes' bound at all.
    static constexpr std::size_t shownLimit = 20000;

    AskModel(RecordingLibrary library, const Clock& clock, Engine engine);
    ~AskModel();
    AskModel(const AskModel&) = delete;
    AskModel& operator=(const AskModel&) = delete;

    // Asks the question (the draft when none is given), trimmed; nothing happens for an empty
    // question or while the last turn is being answered.
    void ask(std::optional<std::string> question = std::nullopt, std::optional<std::string> scope = std::nullopt,
             bool includesTeam = true);
    bool isAnswering() const;
    void clear();
    void replaceTurns(Turn turn);

    const std::vector<Turn>& turns() const { return m_turns; }
    std::string draft;

    // The team model's view, none while there is no team; the dictation history's entries,
    // newest first.
    std::function<std::optional<Team>()> team;
    std::function<std::vector<DictationHistory::Entry>()> dictations;
    // The notes ("summary.md") of an own recording, none when they are missing, unreadable or
    // over their limit. The owner hands in the reader its task list and search share, so that
    // one read of the notes serves them all; without one, the file is read here.
    std::function<std::optional<std::string>(const std::filesystem::path& file)> readNotes;
    // Why the chosen engine cannot answer now, asked when the engines gave no answer; none
    // when it could, or when that is not known.
    std::function<std::optional<std::string>()> unavailableReason;

    // Whether a question gives the engine this own recording's words: it is transcribed, and
    // not a password field's words, which never reach an engine.
    static bool reads(const RecordingInfo& record);

    // "[R<n>] title · date", notes and transcript per recording, each cut to 8000 characters,
    // the whole to 60000; sources after the one that passes the limit are not taken.
    static std::string sourcesBlock(const std::vector<Source>& sources);
    static std::string dictationsBlock(const std::vector<DictationHistory::Entry>& entries);

    Signal<> changed;

private:
    struct Pending;

    void finish(const std::string& turnID, std::optional<SummaryEngine::Answer> answer);
    void readTeam(std::shared_ptr<Pending> pending, std::size_t index);
    void answer(std::shared_ptr<Pending> pending);

    RecordingLibrary m_library;
    const Clock& m_clock;
    Engine m_engine;
    std::vector<Turn> m_turns;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
