// The run of a planned final review: evidence passes, synthesis and the citation check,
// under one deadline.

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Notes/FinalSummaryPlanner.hpp"

#include <memory>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::FinalSummaryPlanner {
namespace {

constexpr std::chrono::seconds longestWait{3600};

// The ids of an evidence answer: a JSON object whose only key is "ids", a list of texts.
std::vector<std::string> selection(const Response& answer, const Plan& plan, const Request& chunk) {
    if (answer.text.size() > maxSelectionBytes) throw Failure("invalid_evidence_map");
    Json object;
    try {
        object = json::parse(answer.text);
    } catch (const std::exception&) {
        throw Failure("invalid_evidence_map");
    }
    if (!object.is_object() || object.size() != 1 || !object.contains("ids")) throw Failure("invalid_evidence_map");
    const Json& list = object["ids"];
    if (!list.is_array()) throw Failure("invalid_evidence_map");
    std::vector<std::string> ids;
    for (const Json& id : list) {
        if (!id.is_string()) throw Failure("invalid_evidence_map");
        ids.push_back(id.get<std::string>());
    }
    if (ids.size() > plan.units.size()) throw Failure("invalid_evidence_map");
    for (const std::string& id : ids) {
        if (!chunk.sourceIDs.contains(id)) throw Failure("unknown_evidence_id");
    }
    return ids;
}

class ReviewRun : public std::enable_shared_from_this<ReviewRun> {
public:
    ReviewRun(MainQueue& queue, const Clock& clock, Plan plan, Limits limits, StartCallback onStart, Send send,
              std::stop_token stop, Completion<Response> completion)
        : m_queue(queue)
        , m_clock(clock)
        , m_plan(std::move(plan))
        , m_limits(std::move(limits))
        , m_onStart(std::move(onStart))
        , m_send(std::move(send))
        , m_stop(std::move(stop))
        , m_completion(queue, std::move(completion)) {}

    void start() {
        m_deadline = m_clock.uptime() + std::chrono::duration_cast<Clock::Uptime>(m_limits.timeout);
        step([&] {
            check();
            if (!m_onStart) return begin();
            m_onStart(static_cast<int>(m_plan.chunks.size()), [self = shared_from_this()](Result<void> started) {
                self->step([&] {
                    started.value();
                    self->check();
                    self->begin();
                });
            });
        });
    }

private:
    // Runs one step; whatever it throws ends the run.
    template <class Body>
    void step(Body&& body) {
        try {
            body();
        } catch (...) {
            finish(Result<Response>::failure(std::current_exception()));
        }
    }

    void finish(Result<Response> result) { m_completion.complete(std::move(result)); }

    // Stops on a cancellation, and once the deadline has passed.
    void check() const {
        throwIfStopRequested(m_stop);
        if (m_clock.uptime() >= m_deadline) throw Failure("final_review_timeout");
    }

    void begin() {
        if (!m_plan.chunks.empty()) return nextPass();
        if (!fits(m_limits, m_plan.full)) throw Failure("synthesis_budget_exceeded");
        check();
        sendFinal(m_plan.full);
    }

    void nextPass() {
        if (m_pass == m_plan.chunks.size()) return synthesize();
        check();
        withDeadline(m_queue, m_clock, m_plan.chunks[m_pass], m_deadline, m_send, m_stop,
                     [self = shared_from_this()](Result<Response> answer) {
                         self->step([&] {
                             const Response& response = answer.value();
                             self->check();
                             for (auto& id : selection(response, self->m_plan, self->m_plan.chunks[self->m_pass]))
                                 self->m_selected.insert(std::move(id));
                             ++self->m_pass;
                             self->nextPass();
                         });
                     });
    }

    void synthesize() {
        std::set<std::size_t> taken;
        for (std::size_t index = 0; index < m_plan.units.size(); ++index) {
            if (!m_selected.contains(m_plan.units[index].id)) continue;
            if (index > 0) taken.insert(index - 1);
            taken.insert(index);
            if (index + 1 < m_plan.units.size()) taken.insert(index + 1);
        }
        if (taken.empty()) throw Failure("empty_evidence_map");
        Request request;
        std::vector<std::string> passages;
        for (const std::size_t index : taken) {
            passages.push_back(m_plan.units[index].text);
            request.sourceIDs.insert(m_plan.units[index].id);
        }
        request.input = m_plan.prefix + std::string(selectedEvidenceMarker) + Unicode::joined(passages, "\n");
        request.prompt = m_plan.full.prompt + std::string(synthesisRule);
        request.kind = "final-summary";
        if (!fits(m_limits, request)) throw Failure("synthesis_budget_exceeded");
        check();
        sendFinal(request);
    }

    void sendFinal(const Request& request) {
        m_final = request;
        withDeadline(m_queue, m_clock, m_final, m_deadline, m_send, m_stop,
                     [self = shared_from_this()](Result<Response> answer) {
                         self->step([&] {
                             const Response& response = answer.value();
                             self->check();
                             auto resolved = self->m_plan.citations.resolve(response.text, self->m_final.sourceIDs);
                             if (!resolved) throw Failure("unsupported_citations");
                             self->finish(Result<Response>::success({std::move(*resolved), response.model}));
                         });
                     });
    }

    MainQueue& m_queue;
    const Clock& m_clock;
    Plan m_plan;
    Limits m_limits;
    StartCallback m_onStart;
    Send m_send;
    std::stop_token m_stop;
    MainQueueCompletion<Response> m_completion;
    Clock::Uptime m_deadline{};
    std::set<std::string> m_selected;
    std::size_t m_pass = 0;
    Request m_final;
};

// One request against the deadline: whichever ends first decides, and a request that lost
// to the deadline is stopped and its end awaited before the time-out is reported.
struct Race {
    std::stop_source request;
    std::optional<std::stop_callback<std::function<void()>>> cancellation;
    MainQueue::TimerID timer = 0;
    bool timedOut = false;
    bool done = false;
};

} // namespace

void withDeadline(MainQueue& queue, const Clock& clock, const Request& request, Clock::Uptime deadline,
                  const Send& send, std::stop_token stop, Completion<Response> completion) {
    auto race = std::make_shared<Race>();
    const auto remaining =
        std::min<Clock::Uptime>(std::max<Clock::Uptime>(deadline - clock.uptime(), Clock::Uptime::zero()),
                                std::chrono::duration_cast<Clock::Uptime>(longestWait));
    race->cancellation.emplace(stop, std::function<void()>([race = std::weak_ptr(race)] {
                                   if (auto alive = race.lock()) alive->request.request_stop();
                               }));
    race->timer = queue.after(remaining, [race] {
        if (race->done) return;
        race->timedOut = true;
        race->request.request_stop();
    });
    send(request, race->request.get_token(),
         [race, &queue, completion = std::move(completion)](Result<Response> result) mutable {
             if (race->done) return;
             race->done = true;
             queue.cancel(race->timer);
             race->cancellation.reset();
             if (race->timedOut)
                 return completion(Result<Response>::failure(std::make_exception_ptr(Failure("final_review_timeout"))));
             completion(std::move(result));
         });
}

void run(MainQueue& queue, const Clock& clock, Plan plan, Limits limits, StartCallback onStart, Send send,
         std::stop_token stop, Completion<Response> completion) {
    std::make_shared<ReviewRun>(queue, clock, std::move(plan), std::move(limits), std::move(onStart), std::move(send),
                                std::move(stop), std::move(completion))
        ->start();
}

} // namespace tovrin::FinalSummaryPlanner
