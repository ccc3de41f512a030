#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Foundation/WorkerThreads.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/HandoffActions/HandoffAction.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"
#include "OrvelCore/Tasks/MCPTaskValues.hpp"
#include "OrvelCore/Tasks/TaskDraft.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

// Performs the hand-offs of a recording's notes and tasks and keeps the one status line the
// hand-off toast shows. Tasks go to a task system strictly one after another; each created
// one is reported at once through `onSent`, so a run that fails half-way keeps what it made.
// Main thread only.
class HandoffController {
public:
    struct Status {
        std::string text;
        std::optional<std::string> url;
        bool working = false;  // under way: never cleared by time
        bool settings = false; // the toast offers to open the integrations settings
        bool operator==(const Status&) const = default;
    };

    // The evidence card of a task's moment, when the recording has one to make: the PNG and
    // its file name. Completes on the main queue; none when no card fits or it failed.
    using CardMaker = std::function<void(const HandoffTask& task, std::function<void(std::optional<TaskDraft::Evidence>)>)>;
    // The ready system of a target with the current settings and token; throws
    // TaskTargetError::notConnected when it has none.
    using SystemMaker = std::function<std::shared_ptr<TaskSystem>(TaskTarget target)>;
    // Creates tasks through an MCP server's create tool, one after another (the MCP create
    // flow): `onCreated` for each as it is made, then `completion`, both on the main queue.
    using MCPCreator = std::function<void(const MCPServerConfig& server, std::vector<MCPTaskValues> values,
                                          std::function<void(std::size_t, CreatedTask)> onCreated,
                                          std::function<void(std::optional<std::exception_ptr>)> completion)>;
    // Records one created task in its recording.
    using SentHandler = std::function<void(const HandoffContext& context, const std::vector<std::pair<HandoffTask, CreatedTask>>& sent,
                                           const std::string& key, const std::string& name)>;

    static constexpr std::chrono::milliseconds shortStatus{2800};
    static constexpr std::chrono::milliseconds longStatus{6000};

    HandoffController(MainQueue& mainQueue, SystemMaker systems, UserDefaults* defaults = nullptr);
    ~HandoffController();
    HandoffController(const HandoffController&) = delete;
    HandoffController& operator=(const HandoffController&) = delete;

    // Where "handoff.last" is kept, for an owner that gets its defaults after making the
    // controller; the stored action is read at once.
    void useDefaults(UserDefaults* defaults);

    const std::optional<Status>& status() const { return m_status; }
    bool sending() const { return m_sending; }

    // A transient status: 6 s with a link or the settings button, else 2.8 s; every newer
    // status cancels the clearing of the one before.
    void show(std::string text, std::optional<std::string> url = std::nullopt, bool settings = false);
    // A status that stays until the work replaces it.
    void showWorking(std::string text);
    // A failed hand-off: a "handoff: " diagnostic line and the error's sentence for the user.
    void fail(const std::exception_ptr& error);

    // Creates the tasks to send in the target's system (see `unsentTasks`).
    void sendTasks(TaskTarget target, const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                   CardMaker cards = {});

    // Starts a command-line agent in `folder` on the recording's prompt: the prompt goes to a
    // new file in the recording's "handoff" folder (or, without a recording folder, in the
    // hand-off's private scratch folder), the launch script beside the scratch folder's other
    // files, owner-only and executable, and the terminal runs it. A folder that is no
    // directory asks for another one through `askForFolder`. With an exporter, the card of
    // every timed task is written into the recording's evidence folder first and named in
    // the prompt.
    void launchAgent(Handoff::Agent agent, const std::string& folder, const HandoffContext& context,
                     const std::optional<std::vector<HandoffTask>>& tasks, const std::optional<std::filesystem::path>& recordingFolder,
                     const std::optional<EvidenceExporter>& exporter = std::nullopt);
    // A folder chosen in the panel: kept in the settings, then the agent starts there.
    void agentFolderChosen(Handoff::Agent agent, const std::string& folder, const HandoffContext& context,
                           const std::optional<std::vector<HandoffTask>>& tasks,
                           const std::optional<std::filesystem::path>& recordingFolder,
                           const std::optional<EvidenceExporter>& exporter = std::nullopt);
    // Writes the prompt file as `launchAgent` does and copies the command that starts the agent on it.
    void copyAgentCommand(Handoff::Agent agent, const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                          const std::optional<std::filesystem::path>& recordingFolder,
                          const std::optional<EvidenceExporter>& exporter = std::nullopt);

    // Creates the tasks to send through the create tool of the configured MCP server `id`;
    // a server that is no longer configured does nothing.
    // With an exporter, the card of every task with a timed item goes with it: written into
    // the recording's evidence folder before the first item is created.
    void sendToMCP(const std::string& id, const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                   const std::optional<EvidenceExporter>& exporter = std::nullopt);

    static constexpr std::string_view lastKey = "handoff.last";
    static constexpr std::string_view claudeWebPage = "https://claude.ai/new";
    static constexpr std::string_view chatGPTWebPage = "https://chatgpt.com/";

    // The last action chosen, kept in the user defaults; "copyEmail" until one is.
    HandoffAction last() const { return m_last; }
    void setLast(HandoffAction action);

    // Performs one action on the recording (the chosen tasks, or the whole notes without
    // them). Task and MCP actions are ignored while a send runs. With the recording's
    // exporter, web agents, task systems and MCP servers get the tasks' evidence cards.
    void perform(const HandoffAction& action, const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                 const std::optional<std::filesystem::path>& recordingFolder = std::nullopt,
                 const std::optional<EvidenceExporter>& exporter = std::nullopt);
    // The whole notes and the transcript after them on the pasteboard as Markdown; the last
    // action stays as it was.
    void copyMarkdownWithTranscript(const HandoffContext& context);
    // The task's evidence card on the pasteboard as a picture, made off the main thread.
    void copyCard(const EvidenceExporter& exporter, const EvidenceItem& item);
    // The task's card (or GIF) saved where the save panel says; it also stays in the
    // recording's evidence folder. A cancelled panel changes nothing.
    void saveEvidence(const EvidenceExporter& exporter, const EvidenceItem& item, bool gif);
    // The prompt on the pasteboard as plain text.
    void copyPrompt(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks);
    // The web agent's page with the prompt in its address; a prompt too long for an address
    // goes to the pasteboard and the bare page opens. With an exporter, once the page is
    // open, the cards of the first six timed tasks go to the pasteboard as files.
    void openWebAgent(bool chatGPT, const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                      const std::optional<EvidenceExporter>& exporter = std::nullopt);
    static constexpr std::size_t webCardLimit = 6;
    // The card maker of a task-system send: each task's card drawn off the main thread.
    CardMaker cardMaker(const EvidenceExporter& exporter);
    // A new e-mail of the notes through a mailto address.
    void sendEmail(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks);

    // The given tasks, or the recording's open ones.
    static std::vector<HandoffTask> tasksToSend(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks);
    // The candidates still to send to a target: a selection as it is; otherwise those whose
    // text or moment has no sending to `key` or `name` recorded.
    static std::vector<HandoffTask> unsentTasks(const std::vector<HandoffTask>& candidates, const HandoffContext& context,
                                                const std::string& key, const std::string& name, bool selected);
    // Takes the closest moment of the task's kind within 3 s of its time out of `moments`.
    static bool claimSentMoment(const HandoffTask& task, std::vector<HandoffContext::SentMoment>& moments);
    // "Created in Linear", "Created ENG-7" or "3 tasks created in Jira".
    static std::string createdText(const std::vector<CreatedTask>& created, const std::vector<HandoffTask>& tasks,
                                   const std::string& target);

    SentHandler onSent;
    // Where the hand-off's private scratch folder is made; the terminal that runs a launch
    // script (throws when it cannot start); the plain-text pasteboard; the folder panel; the clock.
    std::filesystem::path scratchParent = std::filesystem::temp_directory_path();
    std::function<void(const std::filesystem::path& script)> openTerminal;
    // Where the engines find an agent's command (through the login shell); none when they do
    // not. Unset, the launch script names the command bare.
    std::function<void(Handoff::Agent agent, std::function<void(std::optional<std::filesystem::path> program)> found)>
        findAgent;
    std::function<void(const std::string& text)> copyText;
    // The folder panel: answers the chosen folder, none when cancelled.
    std::function<void(Handoff::Agent agent, std::function<void(std::optional<std::string> folder)> chosen)> askForFolder;
    // The save panel: the suggested file name; answers the chosen file, none when cancelled.
    std::function<void(const std::string& name, std::function<void(std::optional<std::filesystem::path> file)> chosen)>
        askForSaveFile;
    // A PNG on the pasteboard as one picture.
    std::function<void(const std::string& png)> copyImage;
    // Card files on the pasteboard, one file address each.
    std::function<void(const std::vector<std::filesystem::path>& files)> copyFiles;
    // Keeps a chosen agent folder in the settings.
    std::function<void(const std::string& folder)> saveAgentFolder;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    // The configured MCP servers, read when a send starts, and their create flow.
    std::function<std::vector<MCPServerConfig>()> mcpServers;
    // Opens a web page or mail address (the workspace); false when nothing opened it.
    std::function<bool(const std::string& url)> openAddress;
    // The notes for e-mail on the pasteboard: plain text, HTML and rich text.
    std::function<void(const Handoff::Email& email)> copyEmailTexts;
    // The agent folder of the settings.
    std::function<std::string()> agentFolder;
    MCPCreator createOverMCP;
    std::function<void()> openIntegrations;
    Signal<> changed;

private:
    struct Run;

    void setStatus(std::optional<Status> status);
    void sendNext(std::shared_ptr<Run> run);
    void endRun(std::optional<std::exception_ptr> error, const std::shared_ptr<Run>& run);
    // Makes the cards of the timed tasks (with an exporter) and hands the context and task
    // list that name them to `then`; at once when there are none to make.
    void withAgentMaterial(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                           const std::optional<EvidenceExporter>& exporter,
                           std::function<void(const HandoffContext&, const std::optional<std::vector<HandoffTask>>&)> then);
    void copyWebEvidence(std::vector<HandoffTask> timed, const EvidenceExporter& exporter, const std::string& agent);
    void createMCPItems(const MCPServerConfig& server, const HandoffContext& context, const std::vector<HandoffTask>& unsent,
                        const std::string& key, std::vector<MCPTaskValues> values);
    std::filesystem::path writeAgentPrompt(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                                           const std::optional<std::filesystem::path>& recordingFolder);
    const ScratchFolder& scratch();

    MainQueue& m_mainQueue;
    SystemMaker m_systems;
    UserDefaults* m_defaults = nullptr;
    HandoffAction m_last;
    std::optional<Status> m_status;
    std::optional<MainQueue::TimerID> m_clearTimer;
    bool m_sending = false;
    std::optional<ScratchFolder> m_scratch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The threads that draw cards, stopped and waited for when the controller goes; shared
    // with the card makers it hands out, which start nothing once it has gone.
    std::shared_ptr<WorkerThreads> m_workers = std::make_shared<WorkerThreads>();
};

} // namespace tovrin
