#include "OrvelCore/HandoffActions/HandoffController.hpp"

#include <cmath>
#include <thread>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/HandoffActions/AgentHandoff.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Tasks/TaskSending.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {
namespace {

constexpr double momentTolerance = 3.0;

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "unknown error";
    }
}

bool asksToReconnect(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskTargetError& caught) {
        return caught.errorCase() == TaskTargetError::Case::notConnected || caught.errorCase() == TaskTargetError::Case::expired;
    } catch (...) {
        return false;
    }
}

bool isWebAddress(std::string_view url) {
    const std::string lower = asciiLowercased(url.substr(0, 8));
    return lower.starts_with("https://") || lower.starts_with("http://");
}

// The card of one task of a list: its PNG and, when it was kept, the file in the recording's
// evidence folder.
struct MadeCard {
    std::size_t task = 0;
    std::string png;
    std::string name;
    std::filesystem::path file;
};

// Draws the cards of `tasks` one after another on a worker thread (drawing blocks, and an
// audio card waits for the main queue to hand it the waveform), writing each into the
// evidence folder when `keep`, then hands them, in task order, to `done` on the main queue.
// A task without an item, or whose card cannot be drawn or written, gets none; nothing is
// reported for it. The thread is one of `workers`: when their owner goes, the cards not drawn
// yet are left out and nothing comes back.
void makeCards(WorkerThreads& workers, MainQueue& queue, std::shared_ptr<const EvidenceExporter> exporter,
               std::vector<HandoffTask> tasks, bool keep, std::function<void(std::vector<MadeCard>)> done) {
    workers.start([&queue, exporter = std::move(exporter), tasks = std::move(tasks), keep,
                   done = std::move(done)](std::stop_token stop) mutable {
        std::vector<MadeCard> made;
        try {
            const std::vector<EvidenceItem> items = exporter->items();
            for (std::size_t index = 0; index < tasks.size() && !stop.stop_requested(); ++index) {
                const auto item = EvidenceItem::matching(tasks[index].text, tasks[index].time, items);
                if (!item) continue;
                try {
                    MadeCard card{index, exporter->card(item->text, item->time, stop), item->fileName("png"), {}};
                    if (keep) card.file = exporter->write(card.png, card.name);
                    made.push_back(std::move(card));
                } catch (const std::exception& error) {
                    Log::info(std::string("handoff: no card for a task: ") + error.what());
                }
            }
        } catch (const std::exception& error) {
            Log::info(std::string("handoff: no cards: ") + error.what());
        }
        if (stop.stop_requested()) return;
        queue.post([made = std::move(made), done = std::move(done)]() mutable { done(std::move(made)); });
    });
}

} // namespace

// One send to a task system, from its first task to its result line.
struct HandoffController::Run {
    HandoffContext context;
    std::vector<HandoffTask> tasks;
    std::shared_ptr<TaskSystem> system;
    CardMaker cards;
    std::string key;
    std::string name;
    std::vector<CreatedTask> created;
};

HandoffController::HandoffController(MainQueue& mainQueue, SystemMaker systems, UserDefaults* defaults)
    : m_mainQueue(mainQueue)
    , m_systems(std::move(systems)) {
    useDefaults(defaults);
}

void HandoffController::useDefaults(UserDefaults* defaults) {
    m_defaults = defaults;
    if (!m_defaults) return;
    if (const auto stored = m_defaults->value(lastKey); stored && stored->is_string()) {
        if (const auto action = HandoffAction::fromRawName(stored->get<std::string>())) m_last = *action;
    }
}

HandoffController::~HandoffController() {
    *m_alive = false;
    m_workers->stopAll();
    if (m_clearTimer) m_mainQueue.cancel(*m_clearTimer);
}

void HandoffController::setStatus(std::optional<Status> status) {
    if (m_clearTimer) m_mainQueue.cancel(*m_clearTimer);
    m_clearTimer.reset();
    m_status = std::move(status);
    changed.emit();
}

void HandoffController::show(std::string text, std::optional<std::string> url, bool settings) {
    const auto delay = url || settings ? longStatus : shortStatus;
    setStatus(Status{std::move(text), std::move(url), false, settings});
    const std::weak_ptr<bool> alive = m_alive;
    m_clearTimer = m_mainQueue.after(delay, [this, alive] {
        if (alive.expired()) return;
        m_clearTimer.reset();
        m_status.reset();
        changed.emit();
    });
}

void HandoffController::showWorking(std::string text) {
    setStatus(Status{std::move(text), std::nullopt, true, false});
}

void HandoffController::fail(const std::exception_ptr& error) {
    Log::info("handoff: " + describe(error));
    show(userMessageOf(error).value_or(localized("Couldn\u2019t send it")), std::nullopt,
         asksToReconnect(error) && openIntegrations != nullptr);
}

std::vector<HandoffTask> HandoffController::tasksToSend(const HandoffContext& context,
                                                        const std::optional<std::vector<HandoffTask>>& tasks) {
    if (tasks) return *tasks;
    std::vector<HandoffTask> open;
    for (HandoffTask& task : context.tasks()) {
        if (!task.done) open.push_back(std::move(task));
    }
    return open;
}

bool HandoffController::claimSentMoment(const HandoffTask& task, std::vector<HandoffContext::SentMoment>& moments) {
    if (!task.time) return false;
    std::optional<std::size_t> best;
    double bestDifference = 0;
    for (std::size_t index = 0; index < moments.size(); ++index) {
        if (moments[index].kind != task.kind) continue;
        const double difference = std::fabs(moments[index].time - *task.time);
        if (difference > momentTolerance) continue;
        if (!best || difference < bestDifference) {
            best = index;
            bestDifference = difference;
        }
    }
    if (!best) return false;
    moments.erase(moments.begin() + static_cast<std::ptrdiff_t>(*best));
    return true;
}

std::vector<HandoffTask> HandoffController::unsentTasks(const std::vector<HandoffTask>& candidates, const HandoffContext& context,
                                                        const std::string& key, const std::string& name, bool selected) {
    if (selected) return candidates;
    std::vector<HandoffContext::SentMoment> moments;
    for (const auto& moment : context.sentMoments) {
        if (moment.key == key || moment.key == name) moments.push_back(moment);
    }
    std::map<std::string, int> textCounts;
    for (const HandoffTask& task : candidates) ++textCounts[task.text];
    const auto sentByText = [&](const HandoffTask& task) {
        if (textCounts[task.text] != 1) return false;
        const auto sent = context.sent.find(task.text);
        return sent != context.sent.end() && (sent->second.contains(key) || sent->second.contains(name));
    };
    for (const HandoffTask& task : candidates) {
        if (sentByText(task)) claimSentMoment(task, moments);
    }
    std::vector<HandoffTask> unsent;
    for (const HandoffTask& task : candidates) {
        if (sentByText(task) || claimSentMoment(task, moments)) continue;
        unsent.push_back(task);
    }
    return unsent;
}

std::string HandoffController::createdText(const std::vector<CreatedTask>& created, const std::vector<HandoffTask>& tasks,
                                           const std::string& target) {
    if (created.size() == 1) {
        if (!tasks.empty() && created.front().title == tasks.front().text) return localizedFormat("Created in %@", {target});
        return localizedFormat("Created %@", {created.front().title});
    }
    return localizedFormat("%d tasks created in %@", {std::to_string(created.size()), target});
}

void HandoffController::sendTasks(TaskTarget target, const HandoffContext& context,
                                  const std::optional<std::vector<HandoffTask>>& tasks, CardMaker cards) {
    const std::string key(rawValue(target));
    const std::string name(TaskTargets::title(target));
    const std::vector<HandoffTask> unsent = unsentTasks(tasksToSend(context, tasks), context, key, name, tasks.has_value());
    if (unsent.empty()) {
        const bool anyOpen = !tasksToSend(context, std::nullopt).empty();
        show(!tasks && anyOpen ? localizedFormat("Already in %@", {name}) : localized("No open tasks to send"));
        return;
    }
    if (m_sending) return;
    m_sending = true;
    showWorking(localizedFormat("Sending to %@\u2026", {name}));
    auto run = std::make_shared<Run>(Run{context, unsent, nullptr, std::move(cards), key, name, {}});
    try {
        run->system = m_systems(target);
    } catch (...) {
        endRun(std::current_exception(), run);
        return;
    }
    sendNext(std::move(run));
}

void HandoffController::sendNext(std::shared_ptr<Run> run) {
    const std::size_t index = run->created.size();
    if (index >= run->tasks.size()) {
        endRun(std::nullopt, run);
        return;
    }
    const HandoffTask task = run->tasks[index];
    const std::weak_ptr<bool> alive = m_alive;
    const auto create = [this, alive, run, task](std::optional<TaskDraft::Evidence> evidence) {
        if (alive.expired()) return;
        TaskDraft draft = TaskDraft::make(task, run->context);
        draft.evidence = std::move(evidence);
        tovrin::sendTasks(m_mainQueue, run->system, {std::move(draft)}, nullptr,
                          [this, alive, run, task](Result<std::vector<CreatedTask>> result) {
                              if (alive.expired()) return;
                              if (!result) {
                                  endRun(result.error(), run);
                                  return;
                              }
                              CreatedTask created = std::move(result).value().front();
                              // Only a web page is offered to open; any other address is not kept.
                              if (created.url && !isWebAddress(*created.url)) created.url.reset();
                              if (onSent) onSent(run->context, {{task, created}}, run->key, run->name);
                              run->created.push_back(created);
                              sendNext(run);
                          });
    };
    if (run->cards) {
        run->cards(task, create);
    } else {
        create(std::nullopt);
    }
}

void HandoffController::endRun(std::optional<std::exception_ptr> error, const std::shared_ptr<Run>& run) {
    m_sending = false;
    if (error) {
        fail(*error);
        return;
    }
    const auto link = run->created.size() == 1 ? run->created.front().url : std::nullopt;
    show(createdText(run->created, run->tasks, run->name), link);
}

const ScratchFolder& HandoffController::scratch() {
    if (!m_scratch) {
        m_scratch.emplace(scratchParent, "tovrin-handoff-");
        // Prompt files and scripts outlive the hand-off: the terminal reads them later.
        m_scratch->keep();
    }
    return *m_scratch;
}

std::filesystem::path HandoffController::writeAgentPrompt(const HandoffContext& context,
                                                          const std::optional<std::vector<HandoffTask>>& tasks,
                                                          const std::optional<std::filesystem::path>& recordingFolder) {
    const std::filesystem::path folder =
        recordingFolder ? Paths::prepareDirectory(*recordingFolder / "handoff") : scratch().path();
    return AgentHandoff::writePromptFile(folder, now(), Handoff::agentPrompt(context, tasks, true));
}

void HandoffController::agentFolderChosen(Handoff::Agent agent, const std::string& folder, const HandoffContext& context,
                                          const std::optional<std::vector<HandoffTask>>& tasks,
                                          const std::optional<std::filesystem::path>& recordingFolder,
                                          const std::optional<EvidenceExporter>& exporter) {
    if (saveAgentFolder) saveAgentFolder(folder);
    launchAgent(agent, folder, context, tasks, recordingFolder, exporter);
}

void HandoffController::withAgentMaterial(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks,
                                          const std::optional<EvidenceExporter>& exporter,
                                          std::function<void(const HandoffContext&, const std::optional<std::vector<HandoffTask>>&)> then) {
    std::vector<HandoffTask> timed;
    if (exporter) {
        for (const HandoffTask& task : tasksToSend(context, tasks))
            if (task.time) timed.push_back(task);
    }
    if (timed.empty()) {
        then(context, tasks);
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    auto shared = std::make_shared<EvidenceExporter>(*exporter);
    makeCards(*m_workers, m_mainQueue, shared, timed, true,
              [alive, timed, context = HandoffContext(context), tasks = std::optional<std::vector<HandoffTask>>(tasks),
               then = std::move(then)](std::vector<MadeCard> made) mutable {
                  const auto living = alive.lock();
                  if (!living || !*living) return;
                  for (const MadeCard& card : made) context.evidence[timed[card.task].text] = card.file;
                  if (tasks) {
                      for (HandoffTask& task : *tasks) {
                          const auto found = context.evidence.find(task.text);
                          task.evidence = found == context.evidence.end() ? std::nullopt : std::optional(found->second);
                      }
                  }
                  then(context, tasks);
              });
}

void HandoffController::launchAgent(Handoff::Agent agent, const std::string& folder, const HandoffContext& context,
                                    const std::optional<std::vector<HandoffTask>>& tasks,
                                    const std::optional<std::filesystem::path>& recordingFolder,
                                    const std::optional<EvidenceExporter>& exporter) {
    const std::string name(AgentHandoff::displayName(agent));
    if (!AgentHandoff::isUsableFolder(folder)) {
        if (!askForFolder) return;
        std::weak_ptr<bool> alive = m_alive;
        std::shared_ptr<EvidenceExporter> kept = exporter ? std::make_shared<EvidenceExporter>(*exporter) : nullptr;
        askForFolder(agent, [this, alive, agent, context, tasks, recordingFolder, kept](std::optional<std::string> chosen) {
            const auto living = alive.lock();
            // A cancelled panel changes nothing, not even the status.
            if (!living || !*living || !chosen) return;
            std::optional<EvidenceExporter> given;
            if (kept) given.emplace(*kept);
            agentFolderChosen(agent, *chosen, context, tasks, recordingFolder, given);
        });
        return;
    }
    showWorking(localizedFormat("Opening %@\u2026", {name}));
    withAgentMaterial(context, tasks, exporter,
                      [this, agent, folder, name, recordingFolder](const HandoffContext& material,
                                                                   const std::optional<std::vector<HandoffTask>>& chosen) {
                          std::filesystem::path prompt;
                          try {
                              prompt = writeAgentPrompt(material, chosen, recordingFolder);
                          } catch (...) {
                              fail(std::current_exception());
                              return;
                          }
                          // The terminal starts the command the engines use, not whatever its
                          // own search path finds first.
                          const std::weak_ptr<bool> alive = m_alive;
                          auto start = [this, alive, agent, folder, name, prompt](std::optional<std::filesystem::path> program) {
                              const auto living = alive.lock();
                              if (!living || !*living) return;
                              try {
                                  const std::filesystem::path script =
                                      scratch().writeFile(AgentHandoff::scriptName(agent, randomUUID()),
                                                          Handoff::launchScript(agent, prompt, folder, program), 0700);
                                  if (!openTerminal) throw std::runtime_error("no terminal to run " + script.string());
                                  openTerminal(script);
                              } catch (...) {
                                  fail(std::current_exception());
                                  return;
                              }
                              std::filesystem::path shown(folder);
                              if (!shown.has_filename()) shown = shown.parent_path();
                              show(localizedFormat("%@ opened in %@", {name, shown.filename().string()}));
                          };
                          if (findAgent) findAgent(agent, std::move(start));
                          else start(std::nullopt);
                      });
}

void HandoffController::copyAgentCommand(Handoff::Agent agent, const HandoffContext& context,
                                         const std::optional<std::vector<HandoffTask>>& tasks,
                                         const std::optional<std::filesystem::path>& recordingFolder,
                                         const std::optional<EvidenceExporter>& exporter) {
    withAgentMaterial(context, tasks, exporter,
                      [this, agent, recordingFolder](const HandoffContext& material,
                                                     const std::optional<std::vector<HandoffTask>>& chosen) {
                          try {
                              const std::filesystem::path prompt = writeAgentPrompt(material, chosen, recordingFolder);
                              if (copyText) copyText(AgentHandoff::copiedCommand(agent, prompt));
                          } catch (...) {
                              fail(std::current_exception());
                              return;
                          }
                          show(localizedFormat("%@ command copied", {std::string(AgentHandoff::displayName(agent))}));
                      });
}

void HandoffController::sendToMCP(const std::string& id, const HandoffContext& context,
                                  const std::optional<std::vector<HandoffTask>>& tasks,
                                  const std::optional<EvidenceExporter>& exporter) {
    std::optional<MCPServerConfig> server;
    for (const MCPServerConfig& candidate : mcpServers ? mcpServers() : std::vector<MCPServerConfig>{}) {
        if (candidate.id == id) {
            server = candidate;
            break;
        }
    }
    if (!server) return;
    const std::string key = "mcp:" + id;
    const std::vector<HandoffTask> unsent = unsentTasks(tasksToSend(context, tasks), context, key, server->name, tasks.has_value());
    if (unsent.empty()) {
        const bool anyOpen = !tasksToSend(context, std::nullopt).empty();
        show(!tasks && anyOpen ? localizedFormat("Already in %@", {server->name}) : localized("No open tasks to send"));
        return;
    }
    if (!server->isReady() || !createOverMCP) {
        show(localizedFormat("Connect %@ in Settings first", {server->name}));
        return;
    }
    if (m_sending) return;
    m_sending = true;
    showWorking(localizedFormat("Sending to %@\u2026", {server->name}));
    std::vector<MCPTaskValues> values;
    for (const HandoffTask& task : unsent) {
        TaskDraft draft = TaskDraft::make(task, context);
        draft.longText.reset();
        MCPTaskValues value;
        value.title = task.text;
        value.description = draft.markdown();
        value.link = Handoff::recordingLink(context.id, task.time, context.team);
        value.time = task.time;
        value.recording = context.title;
        values.push_back(std::move(value));
    }
    const std::weak_ptr<bool> alive = m_alive;
    if (exporter) {
        // Every card is made before the first item is created.
        makeCards(*m_workers, m_mainQueue, std::make_shared<EvidenceExporter>(*exporter), unsent, true,
                  [this, alive, server = *server, context, unsent, key, values = std::move(values)](std::vector<MadeCard> made) mutable {
                      const auto living = alive.lock();
                      if (!living || !*living) return;
                      for (const MadeCard& card : made) {
                          values[card.task].evidence = card.file;
                          values[card.task].evidencePNG = readFile(card.file);
                      }
                      createMCPItems(server, context, unsent, key, std::move(values));
                  });
        return;
    }
    createMCPItems(*server, context, unsent, key, std::move(values));
}

void HandoffController::createMCPItems(const MCPServerConfig& server, const HandoffContext& context,
                                       const std::vector<HandoffTask>& unsent, const std::string& key,
                                       std::vector<MCPTaskValues> values) {
    auto created = std::make_shared<std::vector<CreatedTask>>();
    const std::weak_ptr<bool> alive = m_alive;
    const std::string name = server.name;
    createOverMCP(
        server, std::move(values),
        [this, alive, context, unsent, key, name, created](std::size_t index, CreatedTask task) {
            if (alive.expired() || index >= unsent.size()) return;
            if (task.url && !isWebAddress(*task.url)) task.url.reset();
            if (onSent) onSent(context, {{unsent[index], task}}, key, name);
            created->push_back(std::move(task));
        },
        [this, alive, unsent, name, created](std::optional<std::exception_ptr> error) {
            if (alive.expired()) return;
            m_sending = false;
            if (error) {
                fail(*error);
                return;
            }
            const auto link = created->size() == 1 ? created->front().url : std::nullopt;
            show(createdText(*created, unsent, name), link);
        });
}

void HandoffController::setLast(HandoffAction action) {
    m_last = std::move(action);
    if (m_defaults) m_defaults->set(lastKey, m_last.rawName());
    changed.emit();
}

void HandoffController::copyCard(const EvidenceExporter& exporter, const EvidenceItem& item) {
    showWorking(localized("Making the card\u2026"));
    auto copy = std::make_shared<EvidenceExporter>(exporter);
    std::weak_ptr<bool> alive = m_alive;
    // Drawing blocks (an audio card waits for the main queue to hand it the waveform).
    m_workers->start([this, &queue = m_mainQueue, alive, copy, item](std::stop_token stop) {
        std::optional<std::string> png;
        std::exception_ptr error;
        try {
            png = copy->card(item.text, item.time, stop);
        } catch (...) {
            error = std::current_exception();
        }
        if (stop.stop_requested()) return;
        queue.post([this, alive, png = std::move(png), error] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            if (error) return fail(error);
            if (copyImage) copyImage(*png);
            show(localized("Image copied"));
        });
    });
}

void HandoffController::saveEvidence(const EvidenceExporter& exporter, const EvidenceItem& item, bool gif) {
    if (!askForSaveFile) return;
    auto copy = std::make_shared<EvidenceExporter>(exporter);
    std::weak_ptr<bool> alive = m_alive;
    askForSaveFile(item.fileName(gif ? "gif" : "png"), [this, alive, copy, item, gif](std::optional<std::filesystem::path> file) {
        const auto living = alive.lock();
        if (!living || !*living || !file) return;
        showWorking(localized(gif ? "Making the GIF\u2026" : "Making the card\u2026"));
        m_workers->start([this, &queue = m_mainQueue, alive, copy, item, gif, file = *file](std::stop_token stop) {
            std::exception_ptr error;
            try {
                const std::filesystem::path made =
                    gif ? copy->gif(item) : copy->write(copy->card(item.text, item.time, stop), item.fileName("png"));
                copyFileReplacing(made, file);
            } catch (...) {
                error = std::current_exception();
            }
            if (stop.stop_requested()) return;
            queue.post([this, alive, error, gif] {
                const auto stillHere = alive.lock();
                if (!stillHere || !*stillHere) return;
                if (error) return fail(error);
                show(localized(gif ? "GIF saved" : "Card saved"));
            });
        });
    });
}

void HandoffController::copyMarkdownWithTranscript(const HandoffContext& context) {
    if (copyText) copyText(Handoff::markdown(context, std::nullopt, true));
    show(localized("Copied with the transcript"));
}

void HandoffController::perform(const HandoffAction& action, const HandoffContext& context,
                                const std::optional<std::vector<HandoffTask>>& tasks,
                                const std::optional<std::filesystem::path>& recordingFolder,
                                const std::optional<EvidenceExporter>& exporter) {
    using Kind = HandoffAction::Kind;
    if ((action.kind == Kind::task || action.kind == Kind::mcp) && m_sending) return;
    setLast(action);
    switch (action.kind) {
    case Kind::task: sendTasks(action.target, context, tasks, exporter ? cardMaker(*exporter) : CardMaker{}); break;
    case Kind::mcp: sendToMCP(action.server, context, tasks, exporter); break;
    case Kind::copyEmail:
        if (copyEmailTexts) copyEmailTexts(Handoff::email(context, tasks));
        show(localized("Copied for email"));
        break;
    case Kind::copyMarkdown:
        if (copyText) copyText(Handoff::markdown(context, tasks, false));
        show(localized("Copied as Markdown"));
        break;
    case Kind::copyPrompt: copyPrompt(context, tasks); break;
    case Kind::email: sendEmail(context, tasks); break;
    case Kind::claude: openWebAgent(false, context, tasks, exporter); break;
    case Kind::chatGPT: openWebAgent(true, context, tasks, exporter); break;
    case Kind::claudeCode:
        launchAgent(Handoff::Agent::claude, agentFolder ? agentFolder() : std::string(), context, tasks, recordingFolder, exporter);
        break;
    case Kind::codex:
        launchAgent(Handoff::Agent::codex, agentFolder ? agentFolder() : std::string(), context, tasks, recordingFolder, exporter);
        break;
    }
}

void HandoffController::copyPrompt(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks) {
    if (copyText) copyText(Handoff::agentPrompt(context, tasks, false));
    show(localized("Prompt copied"));
}

void HandoffController::openWebAgent(bool chatGPT, const HandoffContext& context,
                                     const std::optional<std::vector<HandoffTask>>& tasks,
                                     const std::optional<EvidenceExporter>& exporter) {
    const std::string name = chatGPT ? "ChatGPT" : "Claude";
    const std::string_view base = chatGPT ? chatGPTWebPage : claudeWebPage;
    const std::string prompt = Handoff::agentPrompt(context, tasks, false);
    const std::string url = Handoff::webAgentURL(base, prompt);
    const auto parsed = URLComponents::parse(url);
    const bool fits = parsed && !parsed->queryItems.empty() && parsed->queryItems.front().value == prompt;
    const auto open = [this](const std::string& address) {
        if (openAddress && openAddress(address)) return true;
        fail(std::make_exception_ptr(std::runtime_error("nothing opened " + address)));
        return false;
    };
    if (fits) {
        if (!open(url) || !exporter) return;
        std::vector<HandoffTask> timed;
        for (const HandoffTask& task : tasksToSend(context, tasks))
            if (task.time && timed.size() < webCardLimit) timed.push_back(task);
        if (!timed.empty()) copyWebEvidence(std::move(timed), *exporter, name);
        return;
    }
    if (copyText) copyText(prompt);
    if (open(std::string(base))) show(localizedFormat("Too long for a link: paste the prompt into %@", {name}));
}

void HandoffController::copyWebEvidence(std::vector<HandoffTask> timed, const EvidenceExporter& exporter,
                                        const std::string& agent) {
    showWorking(localized("Making the evidence\u2026"));
    const std::weak_ptr<bool> alive = m_alive;
    makeCards(*m_workers, m_mainQueue, std::make_shared<EvidenceExporter>(exporter), std::move(timed), true,
              [this, alive, agent](std::vector<MadeCard> made) {
                  const auto living = alive.lock();
                  if (!living || !*living) return;
                  if (made.empty()) {
                      setStatus(std::nullopt);
                      return;
                  }
                  std::vector<std::filesystem::path> files;
                  for (const MadeCard& card : made) files.push_back(card.file);
                  if (copyFiles) copyFiles(files);
                  if (files.size() == 1) show(localizedFormat("Evidence copied: paste it into %@", {agent}));
                  else show(localizedFormat("%d cards copied: paste them into %@", {std::to_string(files.size()), agent}));
              });
}

HandoffController::CardMaker HandoffController::cardMaker(const EvidenceExporter& exporter) {
    auto shared = std::make_shared<EvidenceExporter>(exporter);
    MainQueue& queue = m_mainQueue;
    return [&queue, shared, workers = std::weak_ptr(m_workers)](
               const HandoffTask& task, std::function<void(std::optional<TaskDraft::Evidence>)> done) {
        const auto owner = workers.lock();
        if (!owner) return done(std::nullopt); // the controller has gone: no card is drawn
        makeCards(*owner, queue, shared, {task}, false, [done = std::move(done)](std::vector<MadeCard> made) {
            if (made.empty()) return done(std::nullopt);
            done(TaskDraft::Evidence{std::move(made.front().png), std::move(made.front().name)});
        });
    };
}

void HandoffController::sendEmail(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks) {
    const auto url = Handoff::mailtoURL(Handoff::email(context, tasks));
    if (!url) return;
    if (!openAddress || !openAddress(*url)) fail(std::make_exception_ptr(std::runtime_error("nothing opened the mail address")));
}

} // namespace tovrin
