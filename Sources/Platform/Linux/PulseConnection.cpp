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

} // namespace

PulseConnection::PulseConnection(std::string applicationName)
    : m_applicationName(std::move(applicationName))
    , m_loop(pa_threaded_mainloop_new()) {
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop) pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "cannot start the sound event thread");
    }
}

PulseConnection::~PulseConnection() {
    if (!m_loop) return;
    {
        LoopLock lock(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseConnection::connectLocked() {
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) return;
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        m_subscribed = false;
    }
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, m_applicationName.c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.kelvane.tovrin");
    m_context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), m_applicationName.c_str(), properties);
    pa_proplist_free(properties);
    if (!m_context)
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "cannot make a sound server context");
    pa_context_set_state_callback(m_context, signalLoop, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                               std::string("cannot reach the sound server: ") +
                                   pa_strerror(pa_context_errno(m_context)));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                                   std::string("cannot reach the sound server: ") +
                                       pa_strerror(pa_context_errno(m_context)));
        }
        pa_threaded_mainloop_wait(m_loop);
    }
}

void PulseConnection::withContext(const std::function<void(pa_context*)>& body) {
    LoopLock lock(m_loop);
    connectLocked();
    bool observed = false;
    {
        std::lock_guard observersLock(m_observersMutex);
        observed = !m_observers.empty();
    }
    if (observed) subscribeLocked();
    body(m_context);
}

void PulseConnection::wait(pa_operation* operation) {
    if (!operation) {
        throw AudioSourceError(AudioSourceError::Case::serverUnavailable,
                               std::string("the sound server refused a request: ") +
                                   pa_strerror(pa_context_errno(m_context)));
    }
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        m_loop);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_loop);
    const bool cancelled = pa_operation_get_state(operation) == PA_OPERATION_CANCELLED;
    pa_operation_unref(operation);
    if (cancelled) throw AudioSourceError(AudioSourceError::Case::serverUnavailable, "the sound server went away");
}

void PulseConnection::subscribeLocked() {
    if (m_subscribed) return;
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
            static_cast<PulseConnection*>(self)->notifyChange();
        },
        this);
    pa_operation* operation =
        pa_context_subscribe(m_context,
                             static_cast<pa_subscription_mask_t>(
                                 PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                             nullptr, nullptr);
    if (operation) pa_operation_unref(operation);
    m_subscribed = true;
}

void PulseConnection::notifyChange() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(m_observersMutex);
        for (const auto& entry : m_observers)
            observers.push_back(entry.second);
    }
    for (const auto& observer : observers)
        observer();
}

Connection PulseConnection::observe(std::function<void()> onChange) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_observersMutex);
        id = ++m_lastObserver;
        m_observers.emplace_back(id, std::move(onChange));
    }
    withContext([this](pa_context*) { subscribeLocked(); });
    return Connection([this, id] {
        std::lock_guard lock(m_observersMutex);
        std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
    });
}

} // namespace tovrin
