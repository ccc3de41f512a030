#include "OrvelCore/Engines/IncludedAIClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::IncludedAIClient {
namespace {

constexpr long requestTimeoutMilliseconds = 180'000;
constexpr std::size_t errorBodyLimit = 16'384;
constexpr std::string_view dataPrefix = "data:";

IncludedAIError unavailable() {
    return {"unavailable", localized(IncludedAIError::unavailableMessage)};
}

// The state of one request, owned by its thread.
struct RequestState {
    Services services;
    std::string token;
    std::function<void(const std::string&)> onText;
    std::stop_token stop;
    // What the request posts goes through the account's gate: the account (and the queue)
    // may have gone by the time the reply ends.
    ReplyGate::Pass replies;
    // Asked when the account store goes: the request runs on a thread of the store's, which
    // stops it and waits for it rather than let it use the store's queue and clock after.
    std::stop_token storeGoing;

    std::string text;
    Clock::Uptime start{};
    std::optional<double> firstText;

    // Set while the body is read.
    bool headSeen = false;
    long status = 0;
    enum class Body { stream, errorAnswer } body = Body::stream;
    std::string errorBody;
    bool errorBodyFull = false;
    EventReader reader;
    std::optional<Reply> reply;
    std::exception_ptr failure;
    bool cancelled = false;

    bool stopRequested() const { return stop.stop_requested() || storeGoing.stop_requested(); }
    double secondsSinceStart() const { return secondsOf(services.clock.uptime() - start); }
};

// One event of the stream; a reply when it completes the request.
std::optional<Reply> handleEvent(RequestState& state, std::string_view data) {
    const Event event = Event::decode(data);
    if (event.type == "delta") {
        if (!event.text) throw unavailable();
        if (!state.firstText) state.firstText = state.secondsSinceStart();
        state.text += *event.text;
        if (state.onText) state.onText(state.text);
        return std::nullopt;
    }
    if (event.type == "done") {
        if (event.usage) {
            // Only while the account still holds the token this request went out with.
            state.replies.post(state.services.queue, [&account = state.services.account, token = state.token,
                                                      usage = *event.usage] {
                if (account.sessionToken() == token) account.setUsage(usage);
            });
        }
        if (!event.model || event.model->empty() || state.text.empty()) throw unavailable();
        std::array<char, 64> timing{};
        std::snprintf(timing.data(), timing.size(), "%.2f s \u00B7 request complete %.2f s", *state.firstText,
                      state.secondsSinceStart());
        Log::info("included AI: " + *event.model + " \u00B7 first text " + timing.data());
        return Reply{state.text, *event.model};
    }
    if (event.type == "error") {
        throw IncludedAIError(event.code.value_or("unavailable"),
                              event.message.value_or(localized(IncludedAIError::unavailableMessage)),
                              !state.text.empty());
    }
    throw unavailable();
}

bool isEventStream(CURL* handle) {
    char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
    return asciiLowercased(type).find("text/event-stream") != std::string::npos;
}

struct Transfer {
    RequestState& state;
    CURL* handle;
};

// The answer's head is complete once its body starts.
void readHead(Transfer& transfer) {
    RequestState& state = transfer.state;
    state.headSeen = true;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &state.status);
    if (state.status < 200 || state.status > 299) {
        state.body = RequestState::Body::errorAnswer;
        return;
    }
    if (!isEventStream(transfer.handle)) throw unavailable();
    state.body = RequestState::Body::stream;
}

std::size_t receiveBody(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    RequestState& state = transfer.state;
    const std::size_t length = size * count;
    try {
        if (!state.headSeen) readHead(transfer);
        if (state.body == RequestState::Body::errorAnswer) {
            const std::size_t room = errorBodyLimit - state.errorBody.size();
            state.errorBody.append(bytes, std::min(room, length));
            if (state.errorBody.size() < errorBodyLimit) return length;
            state.errorBodyFull = true;
            return 0; // enough of an error answer has been read
        }
        for (std::size_t index = 0; index < length; ++index) {
            if (state.stopRequested()) {
                state.cancelled = true;
                return 0;
            }
            if (auto data = state.reader.feed(bytes[index])) {
                if ((state.reply = handleEvent(state, *data))) return 0; // nothing after "done" is read
            }
        }
        return length;
    } catch (...) {
        state.failure = std::current_exception();
        return 0;
    }
}

int checkCancellation(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& state = *static_cast<RequestState*>(context);
    if (!state.stopRequested()) return 0;
    state.cancelled = true;
    return 1;
}

std::string serviceAddress(const std::string& base) {
    std::string address = base;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address + "/api/ai/summary";
}

// The error of a failed request, normalised as the callers expect it.
std::exception_ptr normalised(RequestState& state, CURLcode code) {
    const bool streamed = !state.text.empty();
    if (state.cancelled) return std::make_exception_ptr(CancellationError());
    if (state.failure) {
        try {
            std::rethrow_exception(state.failure);
        } catch (const IncludedAIError& error) {
            return std::make_exception_ptr(error.streamed(streamed));
        } catch (const CancellationError&) {
            return state.failure;
        } catch (...) {
            return std::make_exception_ptr(
                IncludedAIError("connection_failed", localized(IncludedAIError::interruptedMessage), streamed));
        }
    }
    // An answer without a body, or an error answer read far enough: judged by the caller,
    // which also ends the session on a 401.
    if (code == CURLE_OK && !state.headSeen) return nullptr;
    if (state.headSeen && state.body == RequestState::Body::errorAnswer && (code == CURLE_OK || state.errorBodyFull)) {
        return nullptr;
    }
    if (code == CURLE_OK) {
        return std::make_exception_ptr(
            IncludedAIError("incomplete_stream", localized(IncludedAIError::interruptedMessage), streamed));
    }
    if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL) {
        return std::make_exception_ptr(unavailable().streamed(streamed)); // not an HTTP answer
    }
    return std::make_exception_ptr(
        IncludedAIError("connection_failed", localized(IncludedAIError::interruptedMessage), streamed));
}

Result<Reply> perform(RequestState& state, const std::string& base, const std::string& kind, const std::string& prompt,
                      const std::string& input) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::string address = serviceAddress(base);
    if (!Endpoints::isPermitted(address)) return Result<Reply>::failure(std::make_exception_ptr(unavailable()));
    CurlHandle handle(curl_easy_init());
    if (!handle) {
        return Result<Reply>::failure(std::make_exception_ptr(
            IncludedAIError("connection_failed", localized(IncludedAIError::interruptedMessage))));
    }
    const std::string body = Body{makeRequestID(), kind, prompt, input}.encoded();
    const std::string authorization = "Authorization: Bearer " + state.token;
    curl_slist* list = nullptr;
    for (const char* header :
         {"Content-Type: application/json", "Accept: text/event-stream", authorization.c_str(), "Expect:"}) {
        list = curl_slist_append(list, header);
    }
    HeaderList headers(list);

    CURL* curl = handle.get();
    Endpoints::configureTransfer(curl, state.services.environment);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMilliseconds);
    Transfer transfer{state, curl};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkCancellation);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

    state.start = state.services.clock.uptime();
    const CURLcode code = curl_easy_perform(curl);
    if (state.reply) return Result<Reply>::success(std::move(*state.reply));
    if (auto error = normalised(state, code)) return Result<Reply>::failure(error);

    // An answer outside 200-299; an answer without a body reaches here too.
    if (!state.headSeen) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &state.status);
        if (state.status >= 200 && state.status <= 299) {
            return Result<Reply>::failure(std::make_exception_ptr(
                isEventStream(curl)
                    ? IncludedAIError("incomplete_stream", localized(IncludedAIError::interruptedMessage))
                    : unavailable()));
        }
    }
    if (state.status == 401) {
        state.replies.post(state.services.queue,
                           [&account = state.services.account, token = state.token] { expireSession(account, token); });
    }
    return Result<Reply>::failure(
        std::make_exception_ptr(IncludedAIError::fromResponse(state.status, state.errorBody)));
}

void request(const Services& services, std::string prompt, std::string input, std::string kind,
             std::function<void(const std::string&)> onText, std::stop_token stop, Completion<Reply> completion) {
    MainQueue& queue = services.queue;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        queue.post([completion = std::move(completion)] {
            completion(Result<Reply>::failure(
                std::make_exception_ptr(IncludedAIError("invalid_kind", localized("This AI action is unavailable.")))));
        });
        return;
    }
    // The account lives on the main thread: the token and the address are read there.
    queue.post([services, prompt = std::move(prompt), input = std::move(input), kind = std::move(kind),
                onText = std::move(onText), stop = std::move(stop), completion = std::move(completion)]() mutable {
        const auto token = services.account.sessionToken();
        if (!token) {
            return completion(Result<Reply>::failure(
                std::make_exception_ptr(IncludedAIError("unauthorized", localized("Sign in to use Tovrin AI.")))));
        }
        const auto base = services.account.serviceBase();
        if (!base) return completion(Result<Reply>::failure(std::make_exception_ptr(unavailable())));
        auto state = std::make_shared<RequestState>(
            RequestState{services, *token, std::move(onText), std::move(stop), services.account.replies()});
        services.account.runInBackground([state, base = *base, kind = std::move(kind), prompt = std::move(prompt),
                                          input = std::move(input),
                                          completion = std::move(completion)](std::stop_token storeGoing) mutable {
            state->storeGoing = std::move(storeGoing);
            auto result = Result<Reply>::failure(nullptr);
            try {
                result = perform(*state, base, kind, prompt, input);
            } catch (...) {
                result = Result<Reply>::failure(std::make_exception_ptr(IncludedAIError(
                    "connection_failed", localized(IncludedAIError::interruptedMessage), !state->text.empty())));
            }
            state->replies.post(state->services.queue,
                                [completion = std::move(completion), result = std::move(result)]() mutable {
                                    completion(std::move(result));
                                });
        });
    });
}

} // namespace

std::string Body::encoded() const {
    OrderedJson object;
    object["requestId"] = requestId;
    object["kind"] = kind;
    object["prompt"] = prompt;
    object["input"] = input;
    return writeJson(object, JsonFormat::compact());
}

Event Event::decode(std::string_view data) {
    const Json object = json::parse(data);
    if (!object.is_object()) throw DecodingError("expected an event object");
    Event event;
    const auto type = object.find("type");
    if (type == object.end()) throw DecodingError("missing \"type\"");
    event.type = json::decode<std::string>(*type, "type");
    json::read(object, "text", event.text);
    json::read(object, "model", event.model);
    json::read(object, "code", event.code);
    json::read(object, "message", event.message);
    json::read(object, "usage", event.usage);
    return event;
}

std::optional<std::string> EventReader::feed(char byte) {
    if (byte != '\n') {
        if (line.size() + data.size() >= limit) throw unavailable();
        line.push_back(byte);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        if (!hasData) return std::nullopt;
        std::string event = std::move(data);
        data.clear();
        hasData = false;
        return event;
    }
    if (!Unicode::isValidUTF8(line)) throw unavailable();
    if (line.starts_with(dataPrefix)) {
        std::string_view value = std::string_view(line).substr(dataPrefix.size());
        if (value.starts_with(' ')) value.remove_prefix(1);
        if (hasData) data.push_back('\n');
        data.append(value);
        hasData = true;
        if (data.size() >= limit) {
            line.clear();
            throw unavailable();
        }
    }
    line.clear();
    return std::nullopt;
}

void stream(const Services& services, std::string prompt, std::string input, std::string kind,
            std::function<void(const std::string&)> onText, std::stop_token stop, Completion<Reply> completion) {
    request(services, std::move(prompt), std::move(input), std::move(kind), std::move(onText), std::move(stop),
            std::move(completion));
}

void send(const Services& services, std::string prompt, std::string input, std::string kind, std::stop_token stop,
          Completion<Reply> completion) {
    request(services, std::move(prompt), std::move(input), std::move(kind), nullptr, std::move(stop),
            std::move(completion));
}

void expireSession(AccountStore& account, const std::string& token) {
    if (account.sessionToken() != token) return;
    account.clearSession();
    account.setError(localized("Sign in again to use Tovrin."));
}

std::string makeRequestID() {
    return randomUUID();
}

} // namespace tovrin::IncludedAIClient
