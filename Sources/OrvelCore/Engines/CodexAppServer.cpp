#include "OrvelCore/Engines/CodexAppServer.hpp"

#include <signal.h>

#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "OrvelCore/Engines/CodexAppServerProtocol.hpp"
#include "OrvelCore/Engines/PipedProcess.hpp"

namespace tovrin::CodexAppServer {
namespace {

// The run state. `lock` guards everything but the callbacks, the queue and the owner's parts.
struct Session : std::enable_shared_from_this<Session> {
    MainQueue& queue; // with an owner, touched from the child's thread only through its open gate
    std::optional<ReplyGate::Pass> ownerGate;
    std::optional<std::stop_callback<std::function<void()>>> ownerCallback;
    std::function<void(std::string_view)> onText;
    std::function<void(Outcome)> completion;

    std::mutex lock;
    CodexAppServerProtocol proto;
    std::string pending;
    std::optional<Outcome> outcome;
    std::shared_ptr<PipedProcess> process;
    std::optional<MainQueue::TimerID> timeout;
    std::shared_ptr<Session> keepAlive; // the session itself, until it has its outcome

    explicit Session(MainQueue& mainQueue)
        : queue(mainQueue) {}

    void send(const std::vector<std::string>& messages) {
        std::shared_ptr<PipedProcess> child;
        {
            std::lock_guard guard(lock);
            if (outcome) return; // the input is closed once the run has its outcome
            child = process;
        }
        if (!child) return;
        for (const std::string& message : messages)
            child->write(message + "\n");
    }

    void receive(std::string_view chunk) {
        std::vector<CodexAppServerProtocol::Event> events;
        std::optional<std::string> tooLong;
        {
            std::lock_guard guard(lock);
            if (outcome) return;
            pending.append(chunk);
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                auto handled = proto.handle(std::string_view(pending).substr(start, end - start));
                events.insert(events.end(), handled.begin(), handled.end());
            }
            pending.erase(0, start);
            if (pending.size() > lineLimit) {
                tooLong = "app-server wrote a line longer than " + std::to_string(lineLimit / (1024 * 1024)) + " MiB";
                pending.clear();
            }
        }
        for (auto& event : events) {
            switch (event.kind) {
            case CodexAppServerProtocol::Event::Kind::send: send(event.messages); break;
            case CodexAppServerProtocol::Event::Kind::text:
                if (onText) onText(event.text);
                break;
            case CodexAppServerProtocol::Event::Kind::done: return finish(Outcome::done(std::move(event.text)));
            case CodexAppServerProtocol::Event::Kind::failed: return fail(std::move(event.text));
            }
        }
        if (tooLong) fail(std::move(*tooLong));
    }

    void fail(std::string reason) {
        bool streamed = false;
        {
            std::lock_guard guard(lock);
            streamed = proto.streamed;
        }
        finish(Outcome::failed(std::move(reason), streamed));
    }

    // The owner is going, on its own thread while the queue is still there: the child is
    // stopped and nobody is answered.
    void abandon() {
        std::shared_ptr<PipedProcess> child;
        std::optional<MainQueue::TimerID> timer;
        std::shared_ptr<Session> self;
        {
            std::lock_guard guard(lock);
            if (outcome) return;
            outcome = Outcome::failed("stopped", false);
            child = std::move(process);
            timer = timeout;
            timeout.reset();
            self = std::move(keepAlive);
        }
        if (timer) queue.cancel(*timer);
        if (child) {
            child->closeInput();
            child->terminateThenKill(queue);
        }
    }

    // Only the first outcome counts. The child's input is closed and the child stopped; the
    // caller hears the outcome on the main queue.
    void finish(Outcome result) {
        std::shared_ptr<PipedProcess> child;
        std::optional<MainQueue::TimerID> timer;
        std::shared_ptr<Session> self;
        {
            std::lock_guard guard(lock);
            if (outcome) return;
            outcome = result;
            child = std::move(process);
            timer = timeout;
            timeout.reset();
            self = std::move(keepAlive);
        }
        auto answer = [self = std::move(self), result = std::move(result)]() mutable {
            auto handler = std::move(self->completion);
            self->completion = nullptr;
            self->onText = nullptr;
            if (handler) handler(std::move(result));
        };
        if (ownerGate) {
            // The owner may be gone, and the queue with it: the child is asked to end at once,
            // and the rest happens on the queue while the owner is there.
            if (child) {
                child->closeInput();
                child->signal(SIGTERM);
            }
            ownerGate->post(queue, [this, child, timer, answer = std::move(answer)]() mutable {
                if (timer) queue.cancel(*timer);
                if (child) child->terminateThenKill(queue);
                answer();
            });
            return;
        }
        if (timer) queue.cancel(*timer);
        if (child) {
            child->closeInput();
            child->terminateThenKill(queue);
        }
        queue.post(std::move(answer));
    }
};

// Starts the child and its time-out with the session's lock held; false when it cannot start.
bool launch(const std::shared_ptr<Session>& session, const Request& request, const std::weak_ptr<Session>& weak) {
    MainQueue& queue = session->queue;
    try {
        session->process = PipedProcess::start(
            {request.executable, request.arguments, request.directory, request.environment,
             PipedProcess::StandardError::discard},
            [weak](std::string_view chunk) {
                if (auto alive = weak.lock()) alive->receive(chunk);
            },
            [weak](int status) {
                if (auto alive = weak.lock()) alive->fail("app-server exited with " + std::to_string(status));
            });
    } catch (const std::system_error& error) {
        session->outcome = Outcome::failed("could not start app-server: " + error.code().message(), false);
        queue.post([session] {
            if (session->completion) session->completion(*session->outcome);
            session->completion = nullptr;
        });
        return false;
    }
    for (const std::string& message : session->proto.start())
        session->process->write(message + "\n");
    session->timeout = queue.after(std::chrono::duration_cast<std::chrono::nanoseconds>(request.timeout), [weak] {
        if (auto alive = weak.lock()) alive->fail("timed out");
    });
    // Until the outcome, the session keeps itself alive through this reference.
    session->keepAlive = session;
    return true;
}

} // namespace

void run(MainQueue& queue, Request request, std::function<void(std::string_view)> onText,
         std::function<void(Outcome)> completion) {
    auto session = std::make_shared<Session>(queue);
    session->onText = std::move(onText);
    session->completion = std::move(completion);
    session->proto.prompt = std::move(request.prompt);
    session->proto.input = std::move(request.input);
    session->proto.model = std::move(request.model);
    session->proto.effort = std::move(request.effort);
    session->proto.directory = request.directory.string();

    if (request.owner) {
        if (request.owner->stop.stop_requested()) return; // its owner has gone: nothing to answer
        session->ownerGate = request.owner->gate;
    }

    // The child's handlers hold the session weakly: once the outcome is out, they do nothing.
    const std::weak_ptr<Session> weak = session;
    {
        std::lock_guard guard(session->lock);
        if (!launch(session, request, weak)) return;
    }
    // Outside the lock: an owner gone meanwhile abandons the run at once, which takes it.
    if (request.owner)
        session->ownerCallback.emplace(request.owner->stop, std::function<void()>([weak] {
                                           if (auto alive = weak.lock()) alive->abandon();
                                       }));
}

} // namespace tovrin::CodexAppServer
