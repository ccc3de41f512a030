#include "OrvelCore/Tasks/MCPStdioTransport.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Engines/PipedProcess.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"

namespace tovrin {
namespace {

bool isID(const Json& value, std::int64_t id) {
    if (value.is_number_integer()) return value.get<std::int64_t>() == id;
    if (value.is_number_float()) return value.get<double>() == static_cast<double>(id);
    return false;
}

bool matches(const Json& object, std::int64_t id) {
    const auto it = object.find("id");
    return it != object.end() && isID(*it, id);
}

// Reads a message's top-level "id" without building the message, and stops once it has it.
struct TopLevelID {
    Json id; // null until found
    int depth = 0;
    bool atID = false;

    bool found(Json value) {
        if (depth != 1 || !atID) return true;
        id = std::move(value);
        return false;
    }
    bool null() { return found(nullptr); }
    bool boolean(bool value) { return found(value); }
    bool number_integer(Json::number_integer_t value) { return found(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return found(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return found(value); }
    bool string(Json::string_t&) { return found(nullptr); } // a text id is no id of ours
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) {
        atID = false;
        ++depth;
        return true;
    }
    bool key(Json::string_t& key) {
        atID = depth == 1 && key == "id";
        return true;
    }
    bool end_object() {
        --depth;
        return true;
    }
    bool start_array(std::size_t) {
        atID = false;
        ++depth;
        return depth > 1; // a message is an object
    }
    bool end_array() {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    static Json of(std::string_view line) {
        TopLevelID reader;
        Json::sax_parse(line.begin(), line.end(), &reader);
        return std::move(reader.id);
    }
};

// A reply handed back without a copy: copying a value recurses once per level of nesting.
std::vector<Json> onlyReply(Json reply) {
    std::vector<Json> replies;
    replies.push_back(std::move(reply));
    return replies;
}

} // namespace

MCPStdioTransport::Inbox::Inbox() : Inbox(Limits{}) {}

std::size_t MCPStdioTransport::Inbox::receive(std::string_view chunk) {
    m_buffer.append(chunk);
    std::size_t completed = 0;
    std::size_t start = 0;
    for (auto end = m_buffer.find('\n', m_scanned); end != std::string::npos; end = m_buffer.find('\n', start)) {
        const std::string_view line = std::string_view(m_buffer).substr(start, end - start);
        if (m_awaited && line.size() > m_awaitedBytes && isID(TopLevelID::of(line), *m_awaited)) {
            m_oversized = true; // the waiting send ends with an error, the reply unread
            start = end + 1;
            continue;
        }
        Json parsed = MCPClient::decodeMessage(line);
        if (parsed.is_object()) {
            const std::size_t held = std::max(line.size(), json::shapeOf(line).values * bytesPerValue);
            m_messages.push_back({std::move(parsed), held, line.size()});
            m_heldBytes += held;
            ++completed;
            dropUnclaimed();
        }
        start = end + 1;
    }
    m_buffer.erase(0, start);
    m_scanned = m_buffer.size();
    if (m_buffer.size() > m_limits.line) {
        m_overflowed = true;
        m_buffer.clear();
        m_scanned = 0;
    }
    return completed;
}

// Oldest first, past the awaited reply (the first one: a server repeating it gains nothing),
// until the messages held fit both limits.
void MCPStdioTransport::Inbox::dropUnclaimed() {
    auto it = m_messages.begin();
    bool keptAwaited = false;
    while ((m_messages.size() > m_limits.count || m_heldBytes > m_limits.bytes) && std::next(it) != m_messages.end()) {
        if (!keptAwaited && m_awaited && matches(it->value, *m_awaited)) {
            keptAwaited = true;
            ++it;
            continue;
        }
        if (!m_dropReported) {
            m_dropReported = true;
            Log::warning("MCP server sent more messages than anyone waits for; dropping the oldest");
        }
        m_heldBytes -= it->bytes;
        it = m_messages.erase(it);
    }
}

std::optional<Json> MCPStdioTransport::Inbox::claim(std::int64_t id) {
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (!matches(it->value, id)) continue;
        Json reply = std::move(it->value);
        const bool oversized = m_awaited == id && it->lineBytes > m_awaitedBytes;
        m_heldBytes -= it->bytes;
        m_messages.erase(it);
        if (oversized) {
            m_oversized = true;
            return std::nullopt;
        }
        return reply;
    }
    return std::nullopt;
}

// Shared by the transport and the child's I/O thread, so a late chunk never meets a
// transport that is gone.
struct MCPStdioTransport::State {
    std::mutex mutex;
    std::condition_variable_any changed;
    Inbox inbox;
    std::uint64_t received = 0; // messages queued so far, also those dropped since
    bool exited = false;

    void receive(std::string_view chunk) {
        if (chunk.empty()) return;
        std::lock_guard lock(mutex);
        received += inbox.receive(chunk);
        changed.notify_all();
    }

    void exit() {
        std::lock_guard lock(mutex);
        exited = true;
        changed.notify_all();
    }
};

namespace {

std::optional<std::int64_t> messageID(const std::string& message) {
    // The client writes its keys sorted, so a request begins with its id: read it there
    // instead of parsing a message that may carry megabytes of arguments.
    constexpr std::string_view prefix = "{\"id\":";
    if (message.rfind(prefix, 0) == 0) {
        std::size_t end = prefix.size();
        if (end < message.size() && message[end] == '-') ++end;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
        if (end < message.size() && (message[end] == ',' || message[end] == '}') && end > prefix.size()) {
            try {
                return std::stoll(message.substr(prefix.size(), end - prefix.size()));
            } catch (const std::out_of_range&) {
                return std::nullopt;
            }
        }
    }
    const Json parsed = json::parseOrDiscarded(message);
    if (!parsed.is_object()) return std::nullopt;
    const auto id = parsed.find("id");
    if (id == parsed.end() || !id->is_number_integer()) return std::nullopt;
    return id->get<std::int64_t>();
}


} // namespace

std::map<std::string, std::string> MCPStdioTransport::childEnvironment(const std::filesystem::path& executable,
                                                                       const std::map<std::string, std::string>& configured) {
    auto environment = CLIProcess::environment(CLIProcess::processEnvironment(), executable.parent_path().string());
    for (const auto& [name, value] : configured) environment[name] = value;
    return environment;
}

MCPStdioTransport::MCPStdioTransport(MainQueue& mainQueue, const std::filesystem::path& executable,
                                     const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::string>& environment,
                                     std::chrono::milliseconds deadline, std::stop_token stop)
    : m_mainQueue(mainQueue), m_deadline(deadline), m_stop(std::move(stop)), m_state(std::make_shared<State>()) {
    PipedProcess::Launch launch;
    launch.executable = executable;
    launch.arguments = arguments;
    launch.environment = childEnvironment(executable, environment);
    const auto home = launch.environment.find("HOME");
    launch.directory = home != launch.environment.end() ? home->second : "/";
    std::weak_ptr<State> state = m_state;
    try {
        m_process = PipedProcess::start(
            launch,
            [state](std::string_view chunk) {
                if (auto alive = state.lock()) alive->receive(chunk);
            },
            [state](int) {
                if (auto alive = state.lock()) alive->exit();
            });
    } catch (const std::system_error& error) {
        throw MCPError::transport(error.what());
    }
}

MCPStdioTransport::~MCPStdioTransport() {
    close();
}

std::vector<Json> MCPStdioTransport::send(const std::string& message, bool expectsReply, std::size_t replyByteLimit,
                                          std::optional<std::chrono::milliseconds> waitLimit) {
    const std::string stopped = localized("The command stopped");
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->exited || m_closed) throw MCPError::transport(stopped);
    }
    const auto id = messageID(message);
    const auto deadline = std::chrono::steady_clock::now() + std::min(m_deadline, waitLimit.value_or(m_deadline));
    m_process->write(message + "\n");
    if (!expectsReply || !id) return {};

    std::unique_lock lock(m_state->mutex);
    Inbox& inbox = m_state->inbox;
    inbox.await(id, replyByteLimit);
    struct Forget {
        Inbox& inbox;
        ~Forget() { inbox.await(std::nullopt); }
    } forget{inbox};
    while (true) {
        if (auto reply = inbox.claim(*id)) return onlyReply(std::move(*reply));
        if (inbox.takeOversized()) throw MCPError::tooLarge();
        if (inbox.takeOverflow()) throw MCPError::transport(localized("The server sent a line longer than 64 MiB"));
        if (m_state->exited) throw MCPError::transport(stopped);
        if (m_stop.stop_requested()) throw CancellationError();
        const std::uint64_t seen = m_state->received;
        // Wakes for new output, the exit, a stop or the deadline, whichever comes first.
        const bool woken = m_state->changed.wait_until(lock, m_stop, deadline, [&] {
            return m_state->received != seen || m_state->exited || inbox.hasOverflowed() || inbox.hasOversized();
        });
        if (m_stop.stop_requested()) throw CancellationError();
        if (!woken) {
            // One last look: the reply may have come with the deadline.
            if (auto reply = inbox.claim(*id)) return onlyReply(std::move(*reply));
            if (inbox.takeOversized()) throw MCPError::tooLarge();
            throw MCPError::noResponse();
        }
    }
}

void MCPStdioTransport::close() {
    if (m_closed || !m_process) return;
    m_closed = true;
    m_process->closeInput();
    m_process->terminateThenKill(m_mainQueue);
}

} // namespace tovrin
