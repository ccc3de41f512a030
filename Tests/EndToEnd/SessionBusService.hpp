#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GVariant GVariant;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace tovrin {

// A stand-in for a desktop service: one object with one interface under a well-known name on
// the session bus (or the bus at `busAddress`), its method calls answered by `answer` on a
// thread of its own. The name is not taken from an owner that already has it. Made once the
// name is owned, or has failed.
class SessionBusService {
public:
    // Answers one call: returns a value or an error through the invocation.
    using Answer = std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation* call)>;

    SessionBusService(std::string name, std::string path, std::string interfaceXML, Answer answer,
                      std::string busAddress = {});
    ~SessionBusService();
    SessionBusService(const SessionBusService&) = delete;
    SessionBusService& operator=(const SessionBusService&) = delete;

    bool isServing() const;

private:
    void serve();

    const std::string m_name;
    const std::string m_path;
    const std::string m_interfaceXML;
    const Answer m_answer;
    const std::string m_busAddress; // empty: the session bus
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    bool m_owned = false;
    bool m_failed = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;

    friend struct SessionBusCallbacks;
};

} // namespace tovrin
