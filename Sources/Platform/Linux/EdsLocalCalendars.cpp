#include "Platform/Linux/EdsLocalCalendars.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

namespace tovrin {
namespace {

using TimePoint = std::chrono::system_clock::time_point;
using Steady = std::chrono::steady_clock;

struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Cancels a blocking call of the store's thread that outlasts its limit: a calendar whose
// backend never answers must not hold up the others.
class Deadline {
public:
    Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
        : m_thread([this, cancellable, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) g_cancellable_cancel(cancellable);
          }) {}
    ~Deadline() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread; // last: it uses the members above
};

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The address of a "mailto:" value, lowercased; empty for anything else.
std::string mailAddress(const char* value) {
    if (!value) return {};
    const std::string text = value;
    if (text.size() < 7 || lowercased(text.substr(0, 7)) != "mailto:") return {};
    return lowercased(text.substr(7));
}

std::optional<std::string> nonEmpty(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

// The zone that floating times of an event are read in: the computer's own.
ICalTimezone* localZone() {
    std::string name;
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        name = tz[0] == ':' ? tz + 1 : tz;
    } else {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
        const auto at = target.find("zoneinfo/");
        if (!error && at != std::string::npos) name = target.substr(at + 9);
    }
    if (!name.empty())
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(name.c_str())) return zone;
    return i_cal_timezone_get_utc_timezone();
}

// Texts of an event are cut to these sizes (at a character's start): a description of
// megabytes says nothing more to the agenda than its first pages.
constexpr std::size_t notesBytes = 32 * 1024;
constexpr std::size_t shortTextBytes = 4 * 1024;

std::optional<std::string> cut(const char* text, std::size_t limit) {
    auto kept = nonEmpty(text);
    if (!kept || kept->size() <= limit) return kept;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>((*kept)[end]) & 0xC0) == 0x80)
        --end;
    kept->resize(end);
    return kept;
}

ObjectPtr<ICalTime> icalTime(TimePoint time) {
    return ObjectPtr<ICalTime>{i_cal_time_new_from_timet_with_zone(std::chrono::system_clock::to_time_t(time), FALSE,
                                                                   i_cal_timezone_get_utc_timezone())};
}

TimePoint timePoint(ICalTime* time, ICalTimezone* fallback) {
    ICalTimezone* zone = i_cal_time_get_timezone(time);
    if (!zone) zone = i_cal_time_is_utc(time) ? i_cal_timezone_get_utc_timezone() : fallback;
    return std::chrono::system_clock::from_time_t(i_cal_time_as_timet_with_zone(time, zone));
}

LocalCalendars::Participant participant(ICalProperty* property, const char* value,
                                        const std::set<std::string>& ownAddresses) {
    LocalCalendars::Participant person;
    person.url = nonEmpty(value);
    const std::string address = mailAddress(value);
    person.isCurrentUser = !address.empty() && ownAddresses.contains(address);
    if (ObjectPtr<ICalParameter> cn{i_cal_property_get_first_parameter(property, I_CAL_CN_PARAMETER)})
        person.name = nonEmpty(i_cal_parameter_get_cn(cn.get()));
    if (ObjectPtr<ICalParameter> status{i_cal_property_get_first_parameter(property, I_CAL_PARTSTAT_PARAMETER)})
        person.declined = i_cal_parameter_get_partstat(status.get()) == I_CAL_PARTSTAT_DECLINED;
    if (ObjectPtr<ICalParameter> type{i_cal_property_get_first_parameter(property, I_CAL_CUTYPE_PARAMETER)}) {
        const ICalParameterCutype kind = i_cal_parameter_get_cutype(type.get());
        person.isResource = kind == I_CAL_CUTYPE_RESOURCE || kind == I_CAL_CUTYPE_ROOM;
    }
    return person;
}

} // namespace

// Everything that talks to the store; its GLib objects live on its own thread and main
// context, where their signals arrive too.
class EdsLocalCalendars::Store {
public:
    using Notify = std::function<void()>;

    Store(Limits limits, Notify notify)
        : m_limits(limits)
        , m_notify(std::move(notify))
        , m_context(g_main_context_new())
        , m_loop(g_main_loop_new(m_context, FALSE))
        , m_zone(localZone()) {
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            closeAll();
            g_main_context_pop_thread_default(m_context);
        });
    }

    ~Store() {
        // A call that waits for the store ends now, and the thread ends after the work in hand.
        {
            std::lock_guard lock(m_blockingMutex);
            m_stopping = true;
            if (m_blocking) g_cancellable_cancel(m_blocking);
        }
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool answered() const { return m_answered.load(); }
    bool starting() const { return m_firstStart.load(); }

    // Runs `work` on the store's thread after the work in hand, without waiting for it.
    void post(std::function<void()> work) {
        auto* held = new std::function<void()>(std::move(work));
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Runs `work` on the store's thread and waits for it up to `limit`; false when it did not
    // finish in time (it still runs, with its own copy of what it captured).
    bool run(std::function<void()> work, std::chrono::milliseconds limit) {
        struct Job {
            std::function<void()> work;
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
        };
        auto job = std::make_shared<Job>();
        job->work = std::move(work);
        auto* held = new std::shared_ptr<Job>(job);
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto& kept = *static_cast<std::shared_ptr<Job>*>(data);
                kept->work();
                {
                    std::lock_guard lock(kept->mutex);
                    kept->done = true;
                }
                kept->finished.notify_all();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
        std::unique_lock lock(job->mutex);
        return job->finished.wait_for(lock, limit, [&] { return job->done; });
    }

private:
    // Makes a blocking call of the store with a cancellable that its limit, or the end of this
    // object, cancels; a failure is the call's empty answer.
    template <class Call>
    auto blocking(std::chrono::milliseconds limit, Call call) {
        ObjectPtr<GCancellable> cancellable{g_cancellable_new()};
        {
            std::lock_guard lock(m_blockingMutex);
            if (m_stopping) g_cancellable_cancel(cancellable.get());
            m_blocking = cancellable.get();
        }
        GError* failure = nullptr;
        auto answer = [&] {
            Deadline deadline(cancellable.get(), limit);
            return call(cancellable.get(), &failure);
        }();
        {
            std::lock_guard lock(m_blockingMutex);
            m_blocking = nullptr;
        }
        ErrorPtr error{failure};
        return answer;
    }

public:
    // Connects to the registry unless it answered already, then to its calendars. Store thread.
    void start() {
        // The first start ends here whatever its answer, and says so: until then nothing is
        // known of the calendars, after it a store that did not answer reads as none.
        struct FirstStartEnds {
            Store& store;
            ~FirstStartEnds() {
                if (store.m_firstStart.exchange(false)) store.m_notify();
            }
        } firstStartEnds{*this};
        if (m_registry || !EdsLocalCalendars::sessionBus()) return;
        auto* registry = blocking(m_limits.registry, [](GCancellable* cancellable, GError** error) {
            return e_source_registry_new_sync(cancellable, error);
        });
        if (!registry) return;
        // Made without the store's service too, as a watcher of a name nobody owns; the store
        // answered only when it lists sources (it always has its built-in ones).
        GList* sources = e_source_registry_list_sources(registry, nullptr);
        const bool listed = sources != nullptr;
        g_list_free_full(sources, g_object_unref);
        if (!listed) {
            g_object_unref(registry);
            return;
        }
        m_registry = registry;
        m_registryWatch = std::make_shared<RegistryWatch>(m_context, this);
        for (const char* name : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            m_registryHandlers.push_back(g_signal_connect_data(
                m_registry, name, G_CALLBACK(+[](ESourceRegistry*, ESource*, gpointer watch) {
                    RegistryWatch::ring(*static_cast<std::shared_ptr<RegistryWatch>*>(watch));
                }),
                new std::shared_ptr<RegistryWatch>(m_registryWatch),
                [](gpointer watch, GClosure*) { delete static_cast<std::shared_ptr<RegistryWatch>*>(watch); },
                GConnectFlags(0)));
        syncCalendars();
        m_answered = true;
        if (!m_firstStart) m_notify(); // otherwise the first start's end says it
    }

    std::size_t calendarCount() const { return m_calendars.size(); }

    // The occurrences in [from, to) of every calendar, earliest first, without what did not
    // answer by `deadline` or within its own time. Store thread.
    LocalCalendars::Reading events(TimePoint from, TimePoint to, Steady::time_point deadline) {
        LocalCalendars::Reading reading;
        for (const auto& [uid, calendar] : m_calendars)
            if (!read(calendar, from, to, deadline, reading.events)) reading.complete = false;
        std::stable_sort(reading.events.begin(), reading.events.end(),
                         [](const Event& a, const Event& b) { return a.start < b.start; });
        return reading;
    }

private:
    struct Calendar {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        std::string title;
        std::string uid;
        std::set<std::string> ownAddresses; // the calendar's owner and the user's mail identities
    };

    // The registry is one per process, and it speaks on the main context of whoever made it
    // first: its notices may come on any thread, even while this store closes. A notice only
    // asks the store's thread to look again. The handlers share this watch rather than the
    // store, since a handler another thread is running still runs after its disconnection.
    class RegistryWatch {
    public:
        RegistryWatch(GMainContext* context, Store* store)
            : m_context(context)
            , m_store(store) {}

        // Any thread: one look at a time, however many notices come before it.
        static void ring(const std::shared_ptr<RegistryWatch>& watch) {
            std::lock_guard lock(watch->m_mutex);
            if (!watch->m_store || watch->m_ringing) return;
            watch->m_ringing = true;
            GSource* look = g_idle_source_new();
            g_source_set_callback(look, &RegistryWatch::look, new std::shared_ptr<RegistryWatch>(watch),
                                  [](gpointer held) { delete static_cast<std::shared_ptr<RegistryWatch>*>(held); });
            g_source_attach(look, watch->m_context);
            g_source_unref(look);
        }

        // Store thread: no look reaches the store after this.
        void stop() {
            std::lock_guard lock(m_mutex);
            m_store = nullptr;
        }

    private:
        // Store thread, where `stop` is called too: the store found here stays until it returns.
        static gboolean look(gpointer held) {
            auto& watch = **static_cast<std::shared_ptr<RegistryWatch>*>(held);
            Store* store = nullptr;
            {
                std::lock_guard lock(watch.m_mutex);
                watch.m_ringing = false;
                store = watch.m_store;
            }
            if (store) store->sourcesChanged();
            return G_SOURCE_REMOVE;
        }

        std::mutex m_mutex;
        GMainContext* m_context; // outlives every look: `stop` comes before the context goes
        Store* m_store;          // guarded by m_mutex
        bool m_ringing = false;  // guarded by m_mutex
    };

    // The making of one event's occurrences: at most `limit` of them, all sharing one copy
    // of the event's details, made at the first.
    struct Generation {
        const Store* store;
        const Calendar* calendar;
        std::vector<Event>* list;
        const std::set<std::time_t>* moved; // occurrences that detached ones stand for
        std::optional<TimePoint> keepFrom;  // later steps keep only the occurrences starting here or after
        std::shared_ptr<const Event::Details> details;
        std::size_t taken = 0;
        std::size_t limit = 0;
        Steady::time_point deadline;
        bool late = false;
    };

    static gboolean occurrence(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                               GError**) {
        auto& generation = *static_cast<Generation*>(data);
        if (Steady::now() >= generation.deadline) {
            generation.late = true;
            return FALSE;
        }
        const TimePoint begins = timePoint(start, generation.store->m_zone);
        if (generation.keepFrom && begins < *generation.keepFrom) return TRUE;
        if (generation.moved && generation.moved->contains(std::chrono::system_clock::to_time_t(begins))) return TRUE;
        if (!generation.details)
            generation.details =
                std::make_shared<const Event::Details>(generation.store->details(*generation.calendar, component));
        Event event;
        event.start = begins;
        event.end = end ? timePoint(end, generation.store->m_zone) : begins;
        event.allDay = i_cal_time_is_date(start);
        event.details = generation.details;
        generation.list->push_back(std::move(event));
        return ++generation.taken < generation.limit;
    }

    // The start of the occurrence that a detached occurrence (one moved or changed on its own)
    // stands for; none for any other component.
    std::optional<std::time_t> recurrenceID(const Calendar& calendar, ICalComponent* component,
                                            GCancellable* cancellable) const {
        ObjectPtr<ICalProperty> property{i_cal_component_get_first_property(component, I_CAL_RECURRENCEID_PROPERTY)};
        if (!property) return std::nullopt;
        ObjectPtr<ICalTime> time{i_cal_property_get_recurrenceid(property.get())};
        if (!time || i_cal_time_is_null_time(time.get())) return std::nullopt;
        ICalTimezone* zone = i_cal_time_is_utc(time.get()) ? i_cal_timezone_get_utc_timezone() : m_zone;
        if (ObjectPtr<ICalParameter> tzid{i_cal_property_get_first_parameter(property.get(), I_CAL_TZID_PARAMETER)})
            if (const char* name = i_cal_parameter_get_tzid(tzid.get()))
                if (ICalTimezone* named = e_cal_client_tzlookup_cb(name, calendar.client, cancellable, nullptr))
                    zone = named;
        return i_cal_time_as_timet_with_zone(time.get(), zone);
    }

    struct ComponentsFree {
        void operator()(GSList* list) const { g_slist_free_full(list, g_object_unref); }
    };
    using Components = std::unique_ptr<GSList, ComponentsFree>;

    // The calendar's components that match `query`; none when the calendar did not answer by
    // `deadline` or failed.
    std::optional<Components> objects(const Calendar& calendar, const std::string& query, Steady::time_point deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
        if (left <= std::chrono::milliseconds(0)) return std::nullopt;
        return blocking(left, [&](GCancellable* cancellable, GError** error) -> std::optional<Components> {
            GSList* components = nullptr;
            if (!e_cal_client_get_object_list_sync(calendar.client, query.c_str(), &components, cancellable, error))
                return std::nullopt;
            return Components(components);
        });
    }

    // Reads the occurrences of one calendar into `list`; false when something of it is left
    // out: the calendar did not answer by `deadline`, or a repeating event did not within its
    // own time.
    //
    // The store matches a repeating event against a range by making its occurrences from the
    // first one on, which for an event repeating every minute for two years takes it seconds,
    // and the whole answer waits for it. So the store is asked by range only for the events
    // that do not repeat (the test of repetition first, which spares it the rest), and for the
    // repeating ones whole; each of those is expanded here on its own, in a time of its own, and
    // one that does not finish is the only one left out.
    bool read(const Calendar& calendar, TimePoint from, TimePoint to, Steady::time_point deadline,
              std::vector<Event>& list) {
        gchar* start = isodate_from_time_t(std::chrono::system_clock::to_time_t(from));
        gchar* stop = isodate_from_time_t(std::chrono::system_clock::to_time_t(to));
        const std::string range =
            std::string("(occur-in-time-range? (make-time \"") + start + "\") (make-time \"" + stop + "\"))";
        g_free(start);
        g_free(stop);
        const auto single = objects(calendar, "(and (not (has-recurrences?)) " + range + ")", deadline);
        if (!single) return false;
        const auto repeating = objects(calendar, "(has-recurrences?)", deadline);

        std::map<std::string, std::set<std::time_t>> moved; // by event uid
        const auto expand = [&](ICalComponent* component, GCancellable* cancellable) {
            const bool detached = e_cal_util_component_is_instance(component);
            const auto replaced = detached ? moved.end() : moved.find(uidOf(component));
            Generation generation{.store = this,
                                  .calendar = &calendar,
                                  .list = &list,
                                  .moved = replaced == moved.end() ? nullptr : &replaced->second,
                                  .keepFrom = std::nullopt,
                                  .details = nullptr,
                                  .limit = m_limits.occurrences,
                                  .deadline = deadline};
            generate(calendar, component, from, to, generation, cancellable);
            return !generation.late && !g_cancellable_is_cancelled(cancellable);
        };
        const auto left = [&] { return std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()); };
        if (left() <= std::chrono::milliseconds(0)) return false;
        bool whole = blocking(left(), [&](GCancellable* cancellable, GError**) {
            for (const Components* components : {&*single, repeating ? &*repeating : nullptr}) {
                for (GSList* item = components ? components->get() : nullptr; item; item = item->next) {
                    auto* component = static_cast<ICalComponent*>(item->data);
                    if (const auto id = recurrenceID(calendar, component, cancellable))
                        moved[uidOf(component)].insert(*id);
                }
            }
            for (GSList* item = single->get(); item; item = item->next)
                if (!expand(static_cast<ICalComponent*>(item->data), cancellable)) return false;
            return true;
        });
        if (!repeating) return false;
        reapAside();
        for (GSList* item = repeating->get(); item; item = item->next) {
            const auto limit = std::min(left(), m_limits.recurrence);
            if (limit <= std::chrono::milliseconds(0)) return false;
            auto* component = static_cast<ICalComponent*>(item->data);
            const auto replaced = moved.find(uidOf(component));
            if (!expandAside(calendar, component, replaced == moved.end() ? nullptr : &replaced->second, from, to,
                             limit, list))
                whole = false;
        }
        return whole;
    }

    // The making of one repeating event's occurrences on a thread of its own. The library
    // makes every occurrence from the event's first before it reaches the window, and neither a
    // cancellable nor the callback stops it there, so a read that cannot wait lets it go on
    // alone and leaves the event out.
    struct Aside {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;                  // guarded by mutex
        bool late = false;                  // guarded by mutex
        std::vector<Event> events;          // guarded by mutex
        Calendar calendar;                  // a copy holding its own reference to the client
        ObjectPtr<ICalComponent> component; // a copy of the event
        std::optional<std::set<std::time_t>> moved;
        ~Aside() { g_object_unref(calendar.client); }
    };

    // Expands `component` into `list` within `limit`; false when it did not finish in time, or
    // did not finish in an earlier read since the calendar last changed.
    bool expandAside(const Calendar& calendar, ICalComponent* component, const std::set<std::time_t>* moved,
                     TimePoint from, TimePoint to, std::chrono::milliseconds limit, std::vector<Event>& list) {
        const std::string key = calendar.uid + "/" + uidOf(component);
        if (m_tooSlow.contains(key)) return false;
        auto aside = std::make_shared<Aside>();
        aside->calendar = calendar;
        aside->calendar.view = nullptr;
        g_object_ref(aside->calendar.client);
        aside->component.reset(i_cal_component_clone(component));
        if (moved) aside->moved = *moved;
        const auto until = Steady::now() + limit;
        std::thread worker([this, aside, from, to, until] {
            std::vector<Event> found;
            Generation generation{.store = this,
                                  .calendar = &aside->calendar,
                                  .list = &found,
                                  .moved = aside->moved ? &*aside->moved : nullptr,
                                  .keepFrom = std::nullopt,
                                  .details = nullptr,
                                  .limit = m_limits.occurrences,
                                  .deadline = until};
            generate(aside->calendar, aside->component.get(), from, to, generation, nullptr);
            std::lock_guard lock(aside->mutex);
            aside->done = true;
            aside->late = generation.late;
            aside->events = std::move(found);
            aside->finished.notify_all();
        });
        std::unique_lock lock(aside->mutex);
        if (aside->finished.wait_until(lock, until, [&] { return aside->done; })) {
            lock.unlock();
            worker.join();
            list.insert(list.end(), std::make_move_iterator(aside->events.begin()),
                        std::make_move_iterator(aside->events.end()));
            if (!aside->late) return true;
        } else {
            lock.unlock();
            m_aside.emplace_back(aside, std::move(worker));
        }
        // Not asked again until the calendar changes: each try costs as long again.
        m_tooSlow.insert(key);
        return false;
    }

    // Joins the expansions let go that have finished since; with `all`, waits for every one.
    void reapAside(bool all = false) {
        for (auto it = m_aside.begin(); it != m_aside.end();) {
            bool done = all;
            if (!done) {
                std::lock_guard lock(it->first->mutex);
                done = it->first->done;
            }
            if (!done) {
                ++it;
                continue;
            }
            it->second.join();
            it = m_aside.erase(it);
        }
    }

    // Makes the occurrences of `component` in [from, to), in steps of an hour, then a day, then
    // the rest: the library lists every time of a step before it hands one over, so an event
    // repeating every second costs only the step in which its limit is reached.
    void generate(const Calendar& calendar, ICalComponent* component, TimePoint from, TimePoint to,
                  Generation& generation, GCancellable* cancellable) const {
        std::vector<TimePoint> stepEnds{to};
        if (e_cal_util_component_has_recurrences(component) && !e_cal_util_component_is_instance(component))
            stepEnds = {std::min(to, from + std::chrono::hours(1)), std::min(to, from + std::chrono::hours(24)), to};
        TimePoint stepStart = from;
        for (const TimePoint stepEnd : stepEnds) {
            if (stepEnd <= stepStart) continue;
            // An occurrence running across the start of a later step was taken in the step before.
            generation.keepFrom = stepStart == from ? std::nullopt : std::optional(stepStart);
            const auto start = icalTime(stepStart);
            const auto end = icalTime(stepEnd);
            e_cal_recur_generate_instances_sync(component, start.get(), end.get(), &Store::occurrence, &generation,
                                                e_cal_client_tzlookup_cb, calendar.client, m_zone, cancellable, nullptr);
            if (generation.late || generation.taken >= generation.limit) return;
            stepStart = stepEnd;
        }
    }

    static std::string uidOf(ICalComponent* component) {
        const char* uid = i_cal_component_get_uid(component);
        return uid ? uid : "";
    }

    // What every occurrence of the event shares.
    Event::Details details(const Calendar& calendar, ICalComponent* component) const {
        Event::Details event;
        const std::string uid = uidOf(component);
        event.eventIdentifier = calendar.uid + "/" + uid;
        event.calendarItemIdentifier = calendar.uid + "/" + uid;
        event.externalIdentifier = nonEmpty(uid.c_str());
        event.title = cut(i_cal_component_get_summary(component), shortTextBytes);
        event.cancelled = i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
        if (ObjectPtr<ICalProperty> url{i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)})
            event.url = cut(i_cal_property_get_url(url.get()), shortTextBytes);
        event.location = cut(i_cal_component_get_location(component), shortTextBytes);
        event.notes = cut(i_cal_component_get_description(component), notesBytes);
        event.calendarTitle = calendar.title;
        for (ObjectPtr<ICalProperty> property{i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY)};
             property; property.reset(i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY)))
            event.attendees.push_back(
                participant(property.get(), i_cal_property_get_attendee(property.get()), calendar.ownAddresses));
        if (ObjectPtr<ICalProperty> organizer{i_cal_component_get_first_property(component, I_CAL_ORGANIZER_PROPERTY)})
            event.organizer =
                participant(organizer.get(), i_cal_property_get_organizer(organizer.get()), calendar.ownAddresses);
        return event;
    }

    void sourcesChanged() {
        m_tooSlow.clear();
        syncCalendars();
        m_notify();
    }

    // The user's own addresses: those of the mail accounts in the registry.
    std::set<std::string> identityAddresses() const {
        std::set<std::string> addresses;
        GList* sources = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
        for (GList* item = sources; item; item = item->next) {
            auto* identity =
                static_cast<ESourceMailIdentity*>(e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
            if (const char* address = e_source_mail_identity_get_address(identity); address && *address)
                addresses.insert(lowercased(address));
        }
        g_list_free_full(sources, g_object_unref);
        return addresses;
    }

    // Connects the enabled calendars not yet connected and drops those gone or disabled.
    void syncCalendars() {
        std::set<std::string> enabled;
        const std::set<std::string> identities = identityAddresses();
        GList* sources = e_source_registry_list_enabled(m_registry, E_SOURCE_EXTENSION_CALENDAR);
        for (GList* item = sources; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            auto* extension = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            const char* backend = e_source_backend_get_backend_name(extension);
            // The address book's birthdays: not meetings, and its backend may not answer at all.
            if (backend && std::string_view(backend) == "contacts") continue;
            const std::string uid = e_source_get_uid(source);
            enabled.insert(uid);
            if (auto known = m_calendars.find(uid); known != m_calendars.end()) {
                known->second.title = e_source_get_display_name(source);
                known->second.ownAddresses = ownAddresses(known->second.client, identities);
                continue;
            }
            if (auto calendar = connect(source, identities)) m_calendars.emplace(uid, std::move(*calendar));
        }
        g_list_free_full(sources, g_object_unref);
        for (auto it = m_calendars.begin(); it != m_calendars.end();) {
            if (enabled.contains(it->first)) {
                ++it;
                continue;
            }
            close(it->second);
            it = m_calendars.erase(it);
        }
    }

    std::set<std::string> ownAddresses(ECalClient* client, std::set<std::string> addresses) const {
        gchar* owner = nullptr;
        if (e_client_get_backend_property_sync(E_CLIENT(client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &owner,
                                               nullptr, nullptr) &&
            owner && *owner)
            addresses.insert(lowercased(owner));
        g_free(owner);
        return addresses;
    }

    std::optional<Calendar> connect(ESource* source, const std::set<std::string>& identities) {
        EClient* client = blocking(m_limits.calendar, [source](GCancellable* cancellable, GError** error) {
            return e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, cancellable, error);
        });
        if (!client) return std::nullopt; // goes on without it; a change of the source tries again

        Calendar calendar;
        calendar.client = E_CAL_CLIENT(client);
        calendar.uid = e_source_get_uid(source);
        calendar.title = e_source_get_display_name(source);
        calendar.ownAddresses = ownAddresses(calendar.client, identities);
        e_cal_client_set_default_timezone(calendar.client, m_zone);

        // Every change of the calendar's events is a change notice; the events it holds at the
        // start are not.
        ECalClientView* view = nullptr;
        if (e_cal_client_get_view_sync(calendar.client, "#t", &view, nullptr, nullptr) && view) {
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char* name : {"objects-added", "objects-modified", "objects-removed"})
                g_signal_connect(view, name, G_CALLBACK(+[](ECalClientView*, gpointer, gpointer self) {
                                     static_cast<Store*>(self)->m_tooSlow.clear();
                                     static_cast<Store*>(self)->m_notify();
                                 }),
                                 this);
            e_cal_client_view_start(view, nullptr);
            calendar.view = view;
        }
        return calendar;
    }

    void close(Calendar& calendar) {
        if (calendar.view) {
            g_signal_handlers_disconnect_by_data(calendar.view, this);
            e_cal_client_view_stop(calendar.view, nullptr);
            g_object_unref(calendar.view);
        }
        g_object_unref(calendar.client);
    }

    // Stops listening first, so that no notice of the registry reaches calendars being closed.
    void closeAll() {
        if (m_registryWatch) m_registryWatch->stop();
        if (m_registry) {
            for (const gulong handler : m_registryHandlers)
                g_signal_handler_disconnect(m_registry, handler);
            m_registryHandlers.clear();
            g_object_unref(m_registry);
            m_registry = nullptr;
        }
        reapAside(true);
        for (auto& [uid, calendar] : m_calendars)
            close(calendar);
        m_calendars.clear();
    }

    Limits m_limits;
    Notify m_notify;
    GMainContext* m_context;
    GMainLoop* m_loop;
    ICalTimezone* m_zone;
    std::atomic<bool> m_answered = false;
    std::atomic<bool> m_firstStart = true; // the start posted when the object was made is in hand
    std::mutex m_blockingMutex;
    bool m_stopping = false;            // guarded by m_blockingMutex
    GCancellable* m_blocking = nullptr; // the call in hand; guarded by m_blockingMutex
    ESourceRegistry* m_registry = nullptr;          // store thread
    std::vector<gulong> m_registryHandlers;         // store thread
    std::shared_ptr<RegistryWatch> m_registryWatch; // store thread
    std::map<std::string, Calendar> m_calendars;    // store thread, by source uid
    std::set<std::string> m_tooSlow; // store thread: repeating events that did not finish, by calendar and uid
    std::vector<std::pair<std::shared_ptr<Aside>, std::thread>> m_aside; // store thread: expansions let go
    std::thread m_thread;                           // last: it uses the members above
};

EdsLocalCalendars::EdsLocalCalendars(MainQueue& mainQueue)
    : EdsLocalCalendars(mainQueue, Limits{}) {}

EdsLocalCalendars::EdsLocalCalendars(MainQueue& mainQueue, Limits limits)
    : m_mainQueue(mainQueue)
    , m_limits(limits) {
    // Notices come from the store's thread; a burst of them becomes one on the main thread.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    m_store = std::make_shared<Store>(limits, [this, &queue = mainQueue, pending, alive = std::weak_ptr<int>(m_alive)] {
        if (pending->exchange(true)) return;
        queue.post([this, pending, alive] {
            pending->store(false);
            if (!alive.expired()) changed.emit();
        });
    });
    // Work handed to the store's thread only runs while that thread does, so it may hold the
    // store by its address.
    m_store->post([store = m_store.get()] { store->start(); });
}

EdsLocalCalendars::~EdsLocalCalendars() {
    m_alive.reset();
}

LocalCalendars::Authorization EdsLocalCalendars::authorization() {
    return m_store->answered() ? Authorization::fullAccess : Authorization::notDetermined;
}

bool EdsLocalCalendars::starting() {
    return m_store->starting();
}

std::vector<LocalCalendars::Event> EdsLocalCalendars::events(TimePoint from, TimePoint to) {
    if (!m_store->answered()) return {};
    // The read ends by its deadline by itself; the wait lasts a little longer, for a read that
    // waited behind other work of the store, which then finds its deadline passed.
    const auto deadline = Steady::now() + m_limits.read;
    auto reading = std::make_shared<Reading>();
    const bool finished = m_store->run(
        [store = m_store.get(), reading, from, to, deadline] { *reading = store->events(from, to, deadline); },
        m_limits.read + std::chrono::seconds(1));
    return finished ? std::move(reading->events) : std::vector<Event>{};
}

void EdsLocalCalendars::readEvents(TimePoint from, TimePoint to, std::function<void(Reading)> completion) {
    if (!m_store->answered()) {
        m_mainQueue.post([completion = std::move(completion)] { completion({}); });
        return;
    }
    const auto deadline = Steady::now() + m_limits.read;
    m_store->post([store = m_store.get(), &queue = m_mainQueue, alive = std::weak_ptr<int>(m_alive), from, to, deadline,
                   completion = std::move(completion)] {
        auto reading = std::make_shared<Reading>(store->events(from, to, deadline));
        queue.post([alive, reading, completion] {
            if (!alive.expired()) completion(std::move(*reading));
        });
    });
}

void EdsLocalCalendars::requestAccess(std::function<void(bool granted)> completion) {
    if (m_store->answered()) {
        m_mainQueue.post([completion = std::move(completion)] { completion(true); });
        return;
    }
    // The store's first start may take seconds: the main thread does not wait for it.
    std::thread([this, store = m_store, &queue = m_mainQueue, completion = std::move(completion),
                 alive = std::weak_ptr<int>(m_alive), limit = m_limits.registry + m_limits.calendar] {
        store->run([raw = store.get()] { raw->start(); }, limit);
        const bool granted = store->answered();
        queue.post([this, completion, granted, alive] {
            if (!alive.expired() && granted) changed.emit();
            completion(granted);
        });
    }).detach();
}

void EdsLocalCalendars::openSettings() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty()) return;
    QProcess::startDetached(program, {QStringLiteral("online-accounts")});
}

bool EdsLocalCalendars::sessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

std::optional<std::size_t> EdsLocalCalendars::calendarCount() {
    auto count = std::make_shared<std::optional<std::size_t>>();
    m_store->run(
        [store = m_store.get(), count] {
            if (store->answered()) *count = store->calendarCount();
        },
        m_limits.registry + m_limits.calendar * 4);
    return *count;
}

} // namespace tovrin
