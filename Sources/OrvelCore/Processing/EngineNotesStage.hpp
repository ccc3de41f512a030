#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/Notes/VideoVisualContext.hpp"
#include "OrvelCore/Processing/NotesStage.hpp"

namespace tovrin {

// The notes stage on the notes engines: chooses the note template, builds the instructions
// and the engine's input from the transcript, the speakers and the recording's context, keeps
// the notes written live, runs the final pass, and writes summary.md with the title rules.
// When no engine writes notes, the notes the user had stay and the record says why.
// Main thread; the engines report back on the main queue.
class EngineNotesStage final : public NotesStage {
public:
    using FinalPass = std::function<void(SummaryEngine::FinalPassRequest request, std::stop_token stop,
                                         Completion<std::optional<SummaryEngine::Summary>> completion)>;

    struct Services {
        MainQueue& mainQueue;
        RecordingLibrary library;
        RecordingLive& live;
        FinalPass finalPass;                                     // SummaryEngine::finalPass with the engines' services
        std::function<bool()> hasSession;                        // the account holds a session token
        std::optional<VideoVisualContext::Readers> readers;      // none: no screen text is read
        std::function<std::optional<std::string>()> accountName; // the full name of the user's account
        std::function<bool()> serviceConfigured = nullptr;       // this build has the hosted service
    };

    explicit EngineNotesStage(Services services);
    ~EngineNotesStage() override;

    bool canWrite(const Settings& settings) override;
    Unavailable unavailable(const Settings& settings) override;
    std::shared_ptr<VisualContext> startVisualContext(const std::filesystem::path& media,
                                                      const std::filesystem::path& cache) override;
    void run(Job job, Host host, Completion<void> completion) override;

    // The engines can write notes for this plan: one is chosen and, with the hosted AI first,
    // the account holds a session.
    static bool canRun(const SummaryEngine::RunPlan& plan, bool hasSession);
    // Why the hosted AI cannot write (an English text key): signed out where this build has the
    // service, else not in this build; with what to choose instead.
    static std::string_view includedAIUnavailableReason(bool serviceConfigured);

    // The notes instructions for a recording and its transcript.
    static std::string instructions(const RecordingInfo& record, const RecordingSettings& settings,
                                    std::string_view transcript);

    // "RECORDED BY ..." and the context block that go before the transcript.
    static std::string promptHead(const RecordingInfo& record, const TeamSettings& team,
                                  const std::optional<std::string>& accountName);

private:
    struct Run;
    void afterPass(const std::shared_ptr<Run>& run, std::optional<SummaryEngine::Summary> summary);

    Services m_services;
    std::stop_source m_stop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ReplyGate m_replies; // the screen text read on its own thread answers through it
    VisualContextReadings m_readings; // last: the readings stop and end before anything else goes
};

} // namespace tovrin
