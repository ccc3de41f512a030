#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tovrin {

// A calendar of the test's own in the calendar store of the test session bus (the one
// scripts/test-env starts, with HOME and the XDG folders in its temporary folder, so the
// machine's own calendars are never seen). It is a local calendar made when the object is
// made and removed with everything in it when the object goes. Its connection to the store
// lives on a thread and main context of its own, as a program's would: the store's notices to
// other readers in this process depend on it being served.
class TestCalendarStore {
public:
    // Why the store cannot run here, or nothing when it can.
    static std::optional<std::string> unavailable();

    explicit TestCalendarStore(const std::string& title);
    ~TestCalendarStore();
    TestCalendarStore(const TestCalendarStore&) = delete;
    TestCalendarStore& operator=(const TestCalendarStore&) = delete;

    // Whether the calendar was made; `problem` says why not.
    bool ready() const { return m_client != nullptr; }
    const std::string& problem() const { return m_problem; }

    // Adds one event written as an iCalendar VEVENT; false with `problem` set when the store
    // refuses it.
    bool add(const std::string& vevent);

    // Changes one occurrence of a repeating event on its own: `vevent` carries the event's UID
    // and the RECURRENCE-ID of the occurrence it replaces. False with `problem` set when refused.
    bool changeOccurrence(const std::string& vevent);

    // Adds a mail account of the user with this address to the store, so that the calendars
    // know it as the user's own; it goes with the calendar.
    bool addOwnAddress(const std::string& address);

private:
    // Runs `work` on the store's thread and waits for it.
    void run(const std::function<void()>& work);
    void open(const std::string& title);
    bool addOnThread(const std::string& vevent, bool occurrence);
    bool addOwnAddressOnThread(const std::string& address);

    void* m_context = nullptr;
    void* m_loop = nullptr;
    std::thread m_thread;
    void* m_registry = nullptr;
    void* m_source = nullptr;
    void* m_client = nullptr;
    void* m_identity = nullptr;
    std::string m_problem;
};

} // namespace tovrin
