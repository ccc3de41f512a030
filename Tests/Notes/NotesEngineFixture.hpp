#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

namespace tovrin {

// The notes engines in a temporary user session: agent scripts the tests write, a readiness
// probe that answers what the test says, a hosted AI that plays scripted replies, and the
// app-server replaced by a scripted outcome.
class NotesEngineFixture : public ::testing::Test {
protected:
    struct HostedRequest {
        std::string prompt;
        std::string input;
        std::string kind;
    };
    // What the hosted AI does with one request: stream these pieces, then answer or fail.
    struct HostedReply {
        std::vector<std::string> pieces;
        std::optional<std::string> text;
        std::string model = "tovrin-model";
        std::optional<IncludedAIError> error;
        bool hangs = false; // waits until stopped, then fails with a cancellation
    };

    NotesEngineFixture() {
        std::filesystem::create_directories(home);
        std::filesystem::create_directory(scratch);
        std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
        host.environment = {{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}};
        services.streamHostedAI = [this](std::string prompt, std::string input, std::string kind,
                                         SummaryEngine::TextCallback onText, std::stop_token stop,
                                         Completion<IncludedAIClient::Reply> completion) {
            hostedRequests.push_back({prompt, input, kind});
            play(hostedReplies.empty() ? HostedReply{} : hostedReplies.front(), std::move(onText), std::move(stop),
                 std::move(completion));
            if (hostedReplies.size() > 1) hostedReplies.erase(hostedReplies.begin());
        };
        services.sendHostedAI = services.streamHostedAI;
        services.runAppServer = [this](CodexAppServer::Request request, SummaryEngine::TextCallback onText,
                                       std::function<void(CodexAppServer::Outcome)> completion) {
            appServerRequests.push_back(request);
            if (!appServerOutcome) {
                completion(CodexAppServer::Outcome::failed("could not start app-server: no such file", false));
                return;
            }
            for (const auto& piece : appServerPieces)
                onText(piece);
            queue.post([outcome = *appServerOutcome, completion = std::move(completion)] { completion(outcome); });
        };
    }

    void play(HostedReply reply, SummaryEngine::TextCallback onText, std::stop_token stop,
              Completion<IncludedAIClient::Reply> completion) {
        for (const auto& piece : reply.pieces)
            onText(piece);
        if (reply.hangs) {
            pendingStop = stop;
            pendingHosted = std::move(completion);
            return;
        }
        queue.post([reply, completion = std::move(completion)] {
            if (reply.error)
                return completion(Result<IncludedAIClient::Reply>::failure(std::make_exception_ptr(*reply.error)));
            completion(Result<IncludedAIClient::Reply>::success({reply.text.value_or(""), reply.model}));
        });
    }

    // An agent script in the fixture's bin folder, made ready (or not) for the readiness cache.
    std::filesystem::path agent(const std::string& name, const std::string& body, bool signedIn = true) {
        const auto path =
            writeToolScript(folder / "bin" / name, "printf '%s\\n' \"$@\" > " +
                                                       shellQuoted((folder / (name + ".args")).string()) + "\n" + body);
        installed[name] = path;
        accounts[name] = signedIn ? EngineStatus::Account::signedIn : EngineStatus::Account::signedOut;
        return path;
    }

    std::vector<std::string> argumentsOf(const std::string& name) const {
        std::ifstream log(folder / (name + ".args"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    // Starts an operation and turns the main queue until its completion arrives.
    template <class T, class Start>
    T await(Start start) {
        std::optional<Result<T>> got;
        start([&](Result<T> result) { got = std::move(result); });
        queue.runUntil([&] { return got.has_value(); });
        return std::move(*got).value();
    }

    bool scratchIsEmpty() const { return std::filesystem::is_empty(scratch); }

    ManualMainQueue queue;
    TemporaryFolder folder;
    std::filesystem::path home = folder / "home";
    std::filesystem::path scratch = folder / "run";
    EngineHost host{queue, {}, home, scratch, nullptr};
    AccountStore account{AccountStore::Options{.preview = true, .serviceBase = ""}};
    std::map<std::string, std::filesystem::path> installed;
    std::map<std::string, EngineStatus::Account> accounts;
    int probes = 0;
    SummaryEngine::ReadinessCache readiness{
        queue, queue,
        SummaryEngine::ReadinessCache::Probes{
            [this](const std::string& name, std::function<void(std::optional<std::filesystem::path>)> done) {
                ++probes;
                const auto found = installed.find(name);
                queue.post([done, found = found == installed.end() ? std::nullopt : std::optional(found->second)] {
                    done(found);
                });
            },
            [this](const std::filesystem::path& executable, SummaryEngine,
                   std::function<void(EngineStatus::Account)> done) {
                const auto state = accounts[executable.filename().string()];
                queue.post([done, state] { done(state); });
            }}};
    SummaryEngine::Services services{queue, queue, host, account, readiness, nullptr, nullptr, nullptr};

    std::vector<HostedReply> hostedReplies;
    std::vector<HostedRequest> hostedRequests;
    std::stop_token pendingStop;
    Completion<IncludedAIClient::Reply> pendingHosted;
    std::optional<CodexAppServer::Outcome> appServerOutcome;
    std::vector<std::string> appServerPieces;
    std::vector<CodexAppServer::Request> appServerRequests;
    LogCapture log;
};

} // namespace tovrin
