#include "orvel/NotesCommands.hpp"

#include "orvel/CommandProgram.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <limits>
#include <memory>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Commands/LiveNotesBench.hpp"
#include "OrvelCore/Commands/NotesCommand.hpp"
#include "OrvelCore/Commands/SpeakersCommand.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/LocalCalendarAttendees.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/Processing/LiveNotesWriter.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"
#include "Platform/Linux/EdsLocalCalendars.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/FFmpegVideoFrameSource.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Platform/Linux/TesseractTextRecognizer.hpp"

// Qt last: its keyword macros (emit, slots) would break the headers above.
#include <QCoreApplication>

#include "Platform/Linux/QtMainQueue.hpp"

namespace tovrin {
namespace {

std::filesystem::path configFolder() {
    return Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::config);
}

// The saved account session, while it is valid: the token of the Keychain's "session" item
// when its "context" item says it has not expired and the user has not signed out.
std::optional<std::string> savedSession(Keychain& keychain) {
    try {
        UserDefaults defaults(configFolder() / UserDefaults::fileName);
        if (const auto signedOut = defaults.value(AccountStore::signedOutKey);
            signedOut && signedOut->is_boolean() && signedOut->get<bool>()) {
            return std::nullopt;
        }
        const std::string service = Keychain::serviceName(AccountStore::keychainArea);
        const auto token = keychain.read(service, AccountStore::sessionAccount);
        const auto context = keychain.read(service, AccountStore::contextAccount);
        if (!token || token->empty() || !context) return std::nullopt;
        const Json decoded = json::parse(*context);
        const auto expiresAt = decoded.value("expiresAt", std::int64_t(0));
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        if (expiresAt <= now) return std::nullopt;
        return token;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The parts one notes command needs, made when the command runs.
//
// The keyring is read only for a run that may reach the hosted engine, so that the others run
// without a keyring (or a session bus) and say nothing of one.
struct NotesProgram {
    explicit NotesProgram(bool readsAccount)
        : application(argc, argv)
        , account(AccountStore::Options{
              .keychain = readsAccount ? &keychain : nullptr, .userDefaults = &defaults, .queue = &queue}) {
        if (readsAccount) account.setSessionToken(savedSession(keychain));
    }

    static inline int argc = 1;
    static inline char name[] = "tovrin";
    static inline char* argv[] = {name, nullptr};

    QCoreApplication application;
    QtMainQueue queue;
    SystemClock clock;
    EngineHost host = EngineHost::current(queue);
    SecretServiceKeychain keychain;
    UserDefaults defaults{AppLaunch::configFolderInUse() / UserDefaults::fileName};
    AccountStore account;
    SummaryEngine::ReadinessCache readiness{queue, clock, SummaryEngine::ReadinessCache::Probes::live(host, account)};
    SummaryEngine::Services services = SummaryEngine::Services::make(queue, clock, host, account, readiness);
    VideoVisualContext::Readers readers{std::make_shared<FFmpegVideoFrameSource>(),
                                        std::make_shared<TesseractTextRecognizer>()};
    ReplyGate replies; // workers that finish after the command answer post nothing
    VisualContextReadings readings; // goes first: a reading still under way stops and ends

    ~NotesProgram() {
        replies.close();
        settleBackgroundWork(queue);
    }

    // Turns the main queue until the operation is done, then prints its text or throws its error.
    void print(const std::function<void(Completion<std::string>)>& start) {
        std::optional<Result<std::string>> outcome;
        start([&](Result<std::string> result) { outcome = std::move(result); });
        queue.runUntil([&] { return outcome.has_value(); });
        std::cout << outcome->value() << std::flush;
    }
};

void addNotes(CommandTable& table) {
    auto options = std::make_shared<NotesCommand::Options>();
    auto& command = table.add("notes", "Write notes for a transcript with the app's prompt and print them.",
                              CommandTable::Visibility::hidden, [options] {
                                  const auto box = NotesCommand::settings(configFolder() / "settings.json");
                                  NotesProgram program(NotesCommand::mayUseHostedEngine(box.value, *options));
                                  const NotesCommand::Context context{program.services, program.readers, program.readings,
                                                                      program.replies.pass()};
                                  program.print([&](Completion<std::string> done) {
                                      NotesCommand::run(context, *options, box, {}, std::move(done));
                                  });
                              });
    command.add_option("transcript", options->transcript, "A transcript.md.")->required()->option_text("<transcript>");
    command
        .add_option("--template", options->template_,
                    "meeting, note, review, bug, walkthrough or custom; automatic when left out.")
        ->option_text("<template>");
    command.add_option("--engine", options->engine, "included, claude or codex.")->option_text("<engine>");
    command
        .add_option("--draft-notes", options->draftNotes,
                    "Deprecated compatibility option; final notes always use original sources without draft "
                    "grounding.")
        ->option_text("<draft-notes>");
    command
        .add_option("--part-minutes", options->partMinutes,
                    "Deprecated compatibility option; final notes use byte-bounded evidence planning.")
        ->option_text("<part-minutes>");
    command.add_flag("--visual-context,!--no-visual-context", options->visualContext,
                     "Include locally recognized screen text from the recording's video.");
    command.add_flag("--visual-context-only", options->visualContextOnly,
                     "Print only timestamped visual evidence, without running a summary model or writing files.");
    command.add_flag("--prompt-only", options->promptOnly, "Print the exact notes prompt without calling any model.");
}

void addLiveNotes(CommandTable& table) {
    struct LiveNotesOptions {
        std::string recording;
        std::optional<std::string> engine;
        std::int64_t minutes = 5;
    };
    auto options = std::make_shared<LiveNotesOptions>();
    auto& command = table.add("live-notes",
                              "Time the notes after a recording's stop, written whole and merged into notes written "
                              "during it.",
                              CommandTable::Visibility::hidden, [options] {
                                  const auto box = NotesCommand::settings(configFolder() / "settings.json");
                                  NotesProgram program(
                                      NotesCommand::mayUseHostedEngine(box.value, {.engine = options->engine}));
                                  program.print([&](Completion<std::string> done) {
                                      const LiveNotesBench::WriterFactory writers =
                                          [&program](const RecordingInfo& info, const RecordingSettings& settings,
                                                     const TeamSettings& team) {
                                              return LiveNotesWriter::make(program.services, info, settings, team,
                                                                           SpeakerIdentification::accountFullName());
                                          };
                                      LiveNotesBench::run(program.services, options->recording, options->engine,
                                                          options->minutes, box, writers, {}, std::move(done));
                                  });
                              });
    command.add_option("recording", options->recording, "A recording's folder, with its transcript.md.")
        ->required()
        ->option_text("<recording>");
    command.add_option("--engine", options->engine, "included, claude or codex.")->option_text("<engine>");
    // The minutes become seconds in 64-bit arithmetic: a negative or overflowing value is refused.
    command.add_option("--minutes", options->minutes, "Minutes of new transcript between notes runs.")
        ->option_text("<minutes>")
        ->check(CLI::Range(std::int64_t(0), std::numeric_limits<std::int64_t>::max() / 60));
}

void addSpeakers(CommandTable& table) {
    struct SpeakersOptions {
        std::string recording;
        std::optional<std::string> language;
        bool tiles = false;
    };
    auto options = std::make_shared<SpeakersOptions>();
    auto& command =
        table.add("speakers", "Transcribe a recording again with its speakers and print the transcript.",
                  CommandTable::Visibility::hidden, [options] {
                      // Speakers are found on this computer; no engine is asked.
                      NotesProgram program(false);
                      const auto team = SpeakersCommand::team(configFolder() / "settings.json");
                      // The tools outlive the run, which uses them off the main thread.
                      FFmpegMediaReader media;
                      ClusteringDiarizationEngineFactory diarization;
                      WhisperSpeechEngine speech;
                      // The calendars on this computer name a call's people, as they do for the daemon.
                      std::optional<EdsLocalCalendars> calendars;
                      if (!options->tiles) calendars.emplace(program.queue);
                      const SpeakersCommand::Tools tools{
                          .media = media,
                          .diarization = diarization,
                          .speech = speech,
                          .text = *program.readers.text,
                          .attendees = [&calendars, &defaults = program.defaults](Date start, double duration) {
                              // The store's first start may still be under way: wait for it.
                              calendars->calendarCount();
                              return LocalCalendarAttendees::names(*calendars, defaults, start, duration);
                          }};
                      program.print([&](Completion<std::string> done) {
                          if (options->tiles)
                              return TilesCommand::run(program.queue, program.replies.pass(), tools,
                                                       options->recording, std::move(done));
                          SpeakersCommand::run(program.queue, program.replies.pass(), tools, options->recording,
                                               options->language, team, std::move(done));
                      });
                  });
    command.add_option("recording", options->recording, "A recording's folder.")
        ->required()
        ->option_text("<recording>");
    command.add_option("--language", options->language, "The spoken language; the recording's when left out.")
        ->option_text("<language>");
    command.add_flag("--tiles", options->tiles, "Only read the call's tiles: names and who is marked as speaking.");
}

} // namespace

void NotesCommands::add(CommandTable& table) {
    addNotes(table);
    addLiveNotes(table);
    addSpeakers(table);
}

} // namespace tovrin
