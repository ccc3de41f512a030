// The notes runs of the engines: the claude and codex command lines (plain and streamed),
// Codex's app-server, and the summarise loop that tries the engines of a plan in turn.

#include "OrvelCore/Notes/SummaryEngine.hpp"

#include <memory>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Engines/CodexFeatureSwitches.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/EngineFallback.hpp"
#include "OrvelCore/Notes/HostedAIReply.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"

namespace tovrin {
namespace {

constexpr std::string_view runFolderPrefix = "orvel-summary-";

std::string nameOf(SummaryEngine engine) {
    return std::string(engine.rawValue());
}

std::optional<std::string> modelOf(const std::map<SummaryEngine, std::string>& models, SummaryEngine engine) {
    const auto found = models.find(engine);
    if (found == models.end()) return std::nullopt;
    return found->second;
}

// A model name as arguments: the option and the name, or, for a name that begins with "-",
// one "--model=" argument, so the name can never be read as an option of its own.
std::vector<std::string> modelArguments(std::string_view option, const std::string& model) {
    if (model.starts_with("-")) return {"--model=" + model};
    return {std::string(option), model};
}

// The reading of a finished run: the text, the model and the stop mark.
SummaryEngine::CLIResult readResult(const SummaryEngine::AgentRun& run, const std::filesystem::path& folder,
                                    const CLIProcess::Result& process, SummaryEngine::StreamBox* box) {
    const SummaryEngine engine = run.engine;
    SummaryEngine::CLIResult result;
    const auto summaryFile = [&]() -> std::optional<std::string> {
        try {
            auto bytes = readFile(folder / "summary.md", {.largest = RecordingLibrary::largestNotes});
            if (bytes && Unicode::isValidUTF8(*bytes)) return bytes;
        } catch (const FileTooLarge&) {
            result.tooLong = true;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    const auto configured = modelOf(run.models, engine);
    if (!box) {
        if (engine == SummaryEngine::codex) {
            result.text = summaryFile();
        } else {
            // The pipe's reader keeps a little more than this, so an answer past it may be cut.
            result.tooLong = process.output.size() > RecordingLibrary::largestNotes;
            if (Unicode::isValidUTF8(process.output)) result.text = process.output;
        }
        result.model = configured
                           ? configured
                           : (engine == SummaryEngine::claude ? std::optional<std::string>("sonnet") : std::nullopt);
        return result;
    }
    const SummaryStream stream = box->finished();
    if (stream.failed) {
        Log::warning("summary: " + nameOf(engine) + " reported a failure");
        return {};
    }
    result.model = stream.model ? stream.model
                   : configured
                       ? configured
                       : (engine == SummaryEngine::claude ? std::optional<std::string>("sonnet") : std::nullopt);
    if (engine == SummaryEngine::codex) {
        if (auto written = summaryFile(); written && !written->empty()) result.text = std::move(written);
    }
    if (!result.text && stream.final) result.text = stream.final;
    if (!result.text && !stream.text.empty()) result.text = stream.text;
    if (!result.text) result.model.reset();
    return result;
}

} // namespace

SummaryEngine::StreamBox::StreamBox(SummaryEngine engine, TextCallback onText)
    : m_onText(std::move(onText)) {
    m_stream.engine = engine;
}

void SummaryEngine::StreamBox::feed(std::string_view chunk) {
    std::string text;
    {
        std::lock_guard lock(m_lock);
        if (!m_stream.feed(chunk)) return;
        text = m_stream.text;
    }
    if (m_onText) m_onText(text);
}

SummaryStream SummaryEngine::StreamBox::finished() {
    std::lock_guard lock(m_lock);
    m_stream.finish();
    return m_stream;
}

bool SummaryEngine::StreamBox::understood() const {
    std::lock_guard lock(m_lock);
    return m_stream.understood;
}

std::string SummaryEngine::knownEffort(std::string_view effort) {
    for (const std::string_view known : {"none", "minimal", "low", "medium", "high", "xhigh"}) {
        if (effort == known) return std::string(effort);
    }
    return "medium";
}

std::vector<std::string> SummaryEngine::cliArguments(const AgentRun& run, const std::filesystem::path& folder,
                                                     bool streamed) {
    std::vector<std::string> arguments;
    const auto model = modelOf(run.models, run.engine);
    if (run.engine == claude) {
        arguments = {"-p", run.prompt};
        for (auto& argument : modelArguments("--model", model.value_or("sonnet")))
            arguments.push_back(std::move(argument));
        for (const char* argument : {"--tools", "", "--setting-sources", "project", "--strict-mcp-config",
                                     "--no-session-persistence", "--output-format"})
            arguments.emplace_back(argument);
        if (streamed) {
            for (const char* argument : {"stream-json", "--verbose", "--include-partial-messages"})
                arguments.emplace_back(argument);
        } else {
            arguments.emplace_back("text");
        }
        return arguments;
    }
    arguments = {"exec",
                 "--ephemeral",
                 "--ignore-user-config",
                 "--ignore-rules",
                 "--skip-git-repo-check",
                 "--sandbox",
                 "read-only",
                 "-C",
                 folder.string(),
                 "-o",
                 (folder / "summary.md").string(),
                 "-c",
                 "model_reasoning_effort=\"" + knownEffort(run.effort) + "\""};
    const auto& switches = codexFeatureSwitches();
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    if (model) {
        for (auto& argument : modelArguments("-m", *model))
            arguments.push_back(std::move(argument));
    }
    if (streamed) arguments.emplace_back("--json");
    arguments.push_back(run.prompt);
    return arguments;
}

void SummaryEngine::runCLIOnce(const Services& services, AgentRun run, std::shared_ptr<StreamBox> box,
                               std::stop_token stop, Completion<CLIResult> completion) {
    if (run.engine == codex && knownEffort(run.effort) != run.effort) {
        Log::warning("summary: codex reasoning effort \"" + run.effort +
                     "\" is not one of none, minimal, low, "
                     "medium, high or xhigh; using medium");
    }
    std::shared_ptr<ScratchFolder> folder;
    try {
        folder = std::make_shared<ScratchFolder>(services.host.scratchParent, runFolderPrefix);
    } catch (const std::exception&) {
        return postCompletion(services.queue, std::move(completion), Result<CLIResult>::success(CLIResult{}));
    }
    auto arguments = cliArguments(run, folder->path(), box != nullptr);
    for (const std::string& argument : arguments) {
        if (argument.size() < Services::argumentLimit) continue;
        Log::warning("summary: " + nameOf(run.engine) + " prompt of " + std::to_string(argument.size()) +
                     " bytes is too long for one command-line argument (the limit is " +
                     std::to_string(Services::argumentLimit - 1) + ")");
        folder->remove();
        return postCompletion(services.queue, std::move(completion), Result<CLIResult>::success(CLIResult{}));
    }
    CLIProcess::Request request;
    request.executable = run.executable;
    request.arguments = std::move(arguments);
    request.directory = folder->path();
    request.input = run.input;
    request.timeout = Services::runTimeout;
    request.environment = EngineStatus::environment(services.host, run.executable, folder->path(), run.engine);
    request.mergeStderr = false;
    request.owner = services.host.owner;
    if (box) request.onOutput = [box](std::string_view chunk) { box->feed(chunk); };
    CLIProcess::run(
        services.queue, std::move(request), std::move(stop),
        [run = std::move(run), folder, box, completion = std::move(completion)](CLIProcess::Result process) {
            if (process.exitCode != 0) {
                Log::warning("summary: " + nameOf(run.engine) + " exited with " + std::to_string(process.exitCode));
                folder->remove();
                return completion(Result<CLIResult>::success({}));
            }
            CLIResult result = readResult(run, folder->path(), process, box.get());
            folder->remove();
            completion(Result<CLIResult>::success(std::move(result)));
        });
}

void SummaryEngine::runAppServer(const Services& services, AgentRun run, TextCallback onText,
                                 Completion<std::optional<CodexAppServer::Outcome>> completion) {
    std::shared_ptr<ScratchFolder> folder;
    try {
        folder = std::make_shared<ScratchFolder>(services.host.scratchParent, runFolderPrefix);
    } catch (const std::exception&) {
        return postCompletion(services.queue, std::move(completion),
                              Result<std::optional<CodexAppServer::Outcome>>::success(std::nullopt));
    }
    CodexAppServer::Request request;
    request.executable = run.executable;
    request.arguments = {"app-server"};
    for (const char* feature : {"hooks", "plugins", "apps", "memories", "browser_use", "computer_use", "in_app_browser",
                                "multi_agent", "goals", "skill_search"}) {
        request.arguments.emplace_back("--disable");
        request.arguments.emplace_back(feature);
    }
    request.directory = folder->path();
    request.environment = EngineStatus::environment(services.host, run.executable, folder->path(), codex);
    request.timeout = Services::runTimeout;
    request.prompt = run.prompt;
    request.input = run.input;
    request.model = modelOf(run.models, codex);
    request.effort = run.effort;
    request.owner = services.host.owner;
    services.runAppServer(std::move(request), std::move(onText),
                          [folder, completion = std::move(completion)](CodexAppServer::Outcome outcome) {
                              folder->remove();
                              completion(Result<std::optional<CodexAppServer::Outcome>>::success(std::move(outcome)));
                          });
}

void SummaryEngine::runCLI(const Services& services, AgentRun run, TextCallback onText, std::stop_token stop,
                           Completion<CLIResult> completion) {
    if (!onText) return runCLIOnce(services, std::move(run), nullptr, std::move(stop), std::move(completion));

    // The events of `codex exec --json` or claude's stream, repeated once without streaming
    // when the agent printed nothing that reads as an event.
    auto streamedRun = [&services, run, onText, stop, completion]() mutable {
        auto box = std::make_shared<StreamBox>(run.engine, onText);
        runCLIOnce(services, run, box, stop,
                   [&services, run, box, stop, completion = std::move(completion)](Result<CLIResult> result) mutable {
                       CLIResult streamed = result.value();
                       if (streamed.text) return completion(Result<CLIResult>::success(std::move(streamed)));
                       if (box->understood()) return completion(Result<CLIResult>::success({}));
                       Log::info("summary: " + nameOf(run.engine) + " gave no stream; running it without one");
                       runCLIOnce(services, std::move(run), nullptr, std::move(stop), std::move(completion));
                   });
    };
    if (run.engine != codex) return streamedRun();

    runAppServer(
        services, run, onText,
        [run, streamedRun, completion](Result<std::optional<CodexAppServer::Outcome>> attempt) mutable {
            const auto& outcome = attempt.value();
            if (!outcome) return streamedRun();
            if (outcome->kind == CodexAppServer::Outcome::Kind::done) {
                return completion(Result<CLIResult>::success({outcome->text, modelOf(run.models, codex), false}));
            }
            Log::info("summary: codex app-server: " + outcome->text +
                      (outcome->streamed ? "" : "; running codex exec"));
            if (outcome->streamed) return completion(Result<CLIResult>::success({std::string(), std::nullopt, true}));
            streamedRun();
        });
}

namespace {

// The loop of `summarize`: one engine after the other until one writes notes.
class SummarizeLoop final : public EngineFallback<SummarizeLoop> {
public:
    SummarizeLoop(const SummaryEngine::Services& services, SummaryEngine::SummarizeRequest request, std::string prompt,
                  std::stop_token stop, Completion<std::optional<SummaryEngine::Summary>> completion)
        : EngineFallback(services, request.engines, std::move(stop))
        , m_request(std::move(request))
        , m_prompt(std::move(prompt))
        , m_completion(services.queue, std::move(completion)) {}

private:
    void exhausted() override { finish(std::nullopt); }
    void starting(SummaryEngine) override { m_started = m_services.clock.uptime(); }
    void unavailable(SummaryEngine engine) override { failed(engine); }

    void hosted() override {
        auto onText = m_request.onText ? m_request.onText : [](const std::string&) {};
        m_services.streamHostedAI(m_prompt, m_request.input, "summary", std::move(onText), m_stop,
                                  [self = shared_from_this()](Result<IncludedAIClient::Reply> reply) {
                                      if (reply.ok()) {
                                          const auto& value = reply.value();
                                          return self->built(SummaryEngine::included, value.text, replyModel(value));
                                      }
                                      reportHostedAIFailure(self->m_services.account, reply.error(), self->m_stop,
                                                            self->m_request.onError);
                                      Log::warning("summary: included request failed; not retrying automatically");
                                      self->finish(std::nullopt);
                                  });
    }

    void agent(SummaryEngine engine, const std::filesystem::path& executable) override {
        SummaryEngine::AgentRun run{engine, executable, m_request.input, m_request.models, m_request.effort, m_prompt};
        SummaryEngine::runCLI(m_services, std::move(run), m_request.onText, m_stop,
                              [self = shared_from_this(), engine](Result<SummaryEngine::CLIResult> result) {
                                  const auto& outcome = result.value();
                                  if (!outcome.text) {
                                      self->failed(engine);
                                      return self->next();
                                  }
                                  if (outcome.stop) {
                                      Log::warning("summary: " + nameOf(engine) +
                                                   " request failed; not retrying automatically");
                                      return self->finish(std::nullopt);
                                  }
                                  self->built(engine, *outcome.text, outcome.model);
                              });
    }

    void built(SummaryEngine engine, const std::string& text, const std::optional<std::string>& model) {
        auto summary = SummaryEngine::summary(text, engine, model, m_request.language);
        if (!summary) {
            failed(engine);
            return next();
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_services.clock.uptime() - m_started);
        Log::info("summary: " + nameOf(engine) + " " + summary->model.value_or("default model") + " in " +
                  std::to_string(seconds.count()) + " s");
        finish(std::move(summary));
    }

    void failed(SummaryEngine engine) {
        Log::warning("summary: " + nameOf(engine) + " failed; trying the next engine");
    }

    void finish(std::optional<SummaryEngine::Summary> summary) {
        m_completion.complete(Result<std::optional<SummaryEngine::Summary>>::success(std::move(summary)));
    }

    SummaryEngine::SummarizeRequest m_request;
    std::string m_prompt;
    MainQueueCompletion<std::optional<SummaryEngine::Summary>> m_completion;
    Clock::Uptime m_started{};
};

} // namespace

void SummaryEngine::summarize(const Services& services, SummarizeRequest request, std::stop_token stop,
                              Completion<std::optional<Summary>> completion) {
    if (request.final) {
        FinalPassRequest pass;
        pass.sourceText = std::move(request.input);
        pass.engines = std::move(request.engines);
        pass.models = std::move(request.models);
        pass.codexEffort = std::move(request.effort);
        pass.prompt = std::move(request.prompt);
        pass.language = std::move(request.language);
        pass.onError = std::move(request.onError);
        pass.onText = std::move(request.onText);
        return finalPass(services, std::move(pass), std::move(stop), std::move(completion));
    }
    std::string prompt = request.prompt;
    if (const auto language = outputLanguageName(request.language)) prompt += outputLanguageLine(*language);
    std::make_shared<SummarizeLoop>(services, std::move(request), std::move(prompt), std::move(stop),
                                    std::move(completion))
        ->next();
}

SummaryEngine::Services SummaryEngine::Services::make(MainQueue& queue, const Clock& clock, const EngineHost& host,
                                                      AccountStore& account, ReadinessCache& readiness) {
    Services services{queue, clock, host, account, readiness, nullptr, nullptr, nullptr};
    const IncludedAIClient::Services hosted{queue, account, clock};
    services.streamHostedAI = [hosted](std::string prompt, std::string input, std::string kind, TextCallback onText,
                                       std::stop_token stop, Completion<IncludedAIClient::Reply> completion) {
        IncludedAIClient::stream(hosted, std::move(prompt), std::move(input), std::move(kind), std::move(onText),
                                 std::move(stop), std::move(completion));
    };
    services.sendHostedAI = [hosted](std::string prompt, std::string input, std::string kind, TextCallback,
                                     std::stop_token stop, Completion<IncludedAIClient::Reply> completion) {
        IncludedAIClient::send(hosted, std::move(prompt), std::move(input), std::move(kind), std::move(stop),
                               std::move(completion));
    };
    services.runAppServer = [&queue](CodexAppServer::Request request, TextCallback onText,
                                     std::function<void(CodexAppServer::Outcome)> completion) {
        CodexAppServer::run(
            queue, std::move(request),
            [onText = std::move(onText)](std::string_view text) {
                if (onText) onText(std::string(text));
            },
            std::move(completion));
    };
    return services;
}

} // namespace tovrin
