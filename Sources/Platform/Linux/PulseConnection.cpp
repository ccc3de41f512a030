#include "Platform/Linux/PulseConnection.hpp"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include "OrvelCore/Platform/AudioSource.hpp"

namespace tovrin {

namespace {

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : m_loop(loop) {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

void signalLoop(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

struct ProplistDeleter {
    void operator()(pa_proplist* properties) const { pa_proplist_free(properties); }
};

} // namespace

void PulseConnection::LoopDeleter::operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

void PulseConnection::ContextDeleter::operator()(pa_context* context) const {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

PulseConnection::PulseConnection(std::string applicationName)
    : m_applicationName(std::move(applicationName))
    , m_loop(pa_threaded_mainloop_new()) {
    if (!m_loop || pa_threaded_mainloop_start(m_loop.get()) < 0) {
        m_loop.reset();
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "cannot start the sound event thread");
    }
}

PulseConnection::~PulseConnection() {
    if (!m_loop) return;
    LoopLock lock(m_loop.get());
    m_context.reset();
}

void PulseConnection::connectLocked() {
    if (m_context && pa_context_get_state(m_context.get()) == PA_CONTEXT_READY) return;
    if (m_context) {
        m_context.reset();
        m_subscribed = false;
    }
    const std::unique_ptr<pa_proplist, ProplistDeleter> properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, m_applicationName.c_str());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "com.kelvane.tovrin");
    m_context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop.get()), m_applicationName.c_str(),
                                                 properties.get()));
    if (!m_context)
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "cannot make a sound server context");
    pa_context* context = m_context.get();
    pa_context_set_state_callback(context, signalLoop, m_loop.get());
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                               std::string("cannot reach the sound server: ") + pa_strerror(pa_context_errno(context)));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                                   std::string("cannot reach the sound server: ") +
                                       pa_strerror(pa_context_errno(context)));
        }
        pa_threaded_mainloop_wait(m_loop.get());
    }
}

void PulseConnection::withContext(const std::function<void(pa_context*)>& body) {
    LoopLock lock(m_loop.get());
    connectLocked();
    bool observed = false;
    {
        std::lock_guard observersLock(m_observersMutex);
        observed = !m_observers.empty();
    }
    if (observed) subscribeLocked();
    body(m_context.get());
}

void PulseConnection::wait(pa_operation* operation) {
    if (!operation) {
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                               std::string("the sound server refused a request: ") +
                                   pa_strerror(pa_context_errno(m_context.get())));
    }
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        m_loop.get());
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_loop.get());
    const bool cancelled = pa_operation_get_state(operation) == PA_OPERATION_CANCELLED;
    pa_operation_unref(operation);
    if (cancelled) throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "the sound server went away");
}

void PulseConnection::subscribeLocked() {
    if (m_subscribed) return;
    pa_context_set_subscribe_callback(
        m_context.get(),
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            static_cast<PulseConnection*>(self)->notifyChange(facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT
                                                                  ? Events::recordingStreams
                                                                  : Events::devices);
        },
        this);
    pa_operation* operation = pa_context_subscribe(
        m_context.get(),
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                            PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
        nullptr, nullptr);
    if (operation) pa_operation_unref(operation);
    m_subscribed = true;
}

void PulseConnection::notifyChange(Events events) {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(m_observersMutex);
        for (const auto& entry : m_observers)
            if (entry.events == events) observers.push_back(entry.onChange);
    }
    for (const auto& observer : observers)
        observer();
}

Connection PulseConnection::observe(std::function<void()> onChange, Events events) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_observersMutex);
        id = ++m_lastObserver;
        m_observers.push_back({id, events, std::move(onChange)});
    }
    withContext([this](pa_context*) { subscribeLocked(); });
    return Connection([this, id] {
        std::lock_guard lock(m_observersMutex);
        std::erase_if(m_observers, [id](const Observer& entry) { return entry.id == id; });
    });
}

} // namespace tovrin
