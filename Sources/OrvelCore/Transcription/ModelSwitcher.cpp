#include "OrvelCore/Transcription/ModelSwitcher.hpp"

#include <chrono>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"

namespace tovrin {
namespace {

constexpr auto idlePoll = std::chrono::milliseconds(100);

} // namespace

ModelSwitcher::ModelSwitcher(Services services, TranscriptionModel model,
                             std::shared_ptr<WhisperTranscriber> transcriber, ModelLoadStatus& status)
    : m_services(std::move(services))
    , m_model(std::move(model))
    , m_transcriber(std::move(transcriber))
    , m_status(status) {}

ModelSwitcher::~ModelSwitcher() {
    m_alive.reset();
    if (m_load) {
        m_load->cancelled = true;
        m_services.mainQueue.cancel(m_load->timer);
    }
}

void ModelSwitcher::select(const std::optional<std::string>& id) {
    std::optional<TranscriptionModel> entry;
    if (id) {
        entry = ModelRegistry::find(*id);
        if (!entry) Log::warning("settings.json: unknown model \"" + *id + "\"; using the recommended model");
    }
    if (!entry) entry = ModelRegistry::recommended();
    if (!entry) return;

    ++m_generation;
    if (m_load) {
        m_load->cancelled = true;
        m_services.mainQueue.cancel(m_load->timer);
        m_load.reset();
    }
    if (entry->id == m_model.id) {
        m_status.setCurrent(std::nullopt);
        return;
    }
    const int generation = m_generation;
    auto transcriber = m_services.makeTranscriber(*entry);
    publish(m_services.isCached(*entry) ? ModelLoadStatus::Phase::loading() : ModelLoadStatus::Phase::downloading(),
            *entry, generation);
    Log::info("model: loading " + entry->id + " behind " + m_model.id);
    m_load = std::make_shared<LoadTask>();
    const auto task = m_load;
    m_services.mainQueue.post([this, alive = std::weak_ptr(m_alive), transcriber, model = *entry, generation, task] {
        if (alive.expired() || task->cancelled) {
            transcriber->unload();
            return;
        }
        prepare(transcriber, model, generation, task);
    });
}

void ModelSwitcher::prepare(std::shared_ptr<WhisperTranscriber> transcriber, TranscriptionModel model, int generation,
                            std::shared_ptr<LoadTask> task) {
    auto progress = [this, alive = std::weak_ptr(m_alive), model, generation](double fraction) {
        // From the hub client's threads: publishing happens on the main thread.
        m_services.mainQueue.post([this, alive, model, generation, fraction] {
            if (!alive.expired()) reportProgress(fraction, model, generation);
        });
    };
    transcriber->warmUp(
        progress, [this, alive = std::weak_ptr(m_alive), transcriber, model, generation, task](Result<void> result) {
            if (alive.expired()) {
                transcriber->unload();
                return;
            }
            if (!result.ok()) {
                fail(transcriber, model, generation, task, result.error());
                return;
            }
            publish(ModelLoadStatus::Phase::loading(), model, generation);
            waitForIdle(transcriber, model, generation, task);
        });
}

void ModelSwitcher::waitForIdle(std::shared_ptr<WhisperTranscriber> transcriber, TranscriptionModel model,
                                int generation, std::shared_ptr<LoadTask> task) {
    if (task->cancelled) {
        fail(transcriber, model, generation, task, nullptr);
        return;
    }
    if (const auto dictation = controller.lock(); dictation && !dictation->isIdle()) {
        task->timer = m_services.mainQueue.after(
            idlePoll, [this, alive = std::weak_ptr(m_alive), transcriber, model, generation, task] {
                if (alive.expired()) {
                    transcriber->unload();
                    return;
                }
                waitForIdle(transcriber, model, generation, task);
            });
        return;
    }
    if (generation != m_generation) {
        transcriber->unload();
        return;
    }
    commit(model, std::move(transcriber));
}

void ModelSwitcher::fail(const std::shared_ptr<WhisperTranscriber>& transcriber, const TranscriptionModel& model,
                         int generation, const std::shared_ptr<LoadTask>& task, const std::exception_ptr& error) {
    transcriber->unload();
    if (generation != m_generation || task->cancelled || !error) return;
    Log::info("couldn't load " + model.id + ": " + exceptionDescription(error) + "; keeping " + m_model.id);
    publish(ModelLoadStatus::Phase::failed(describeError(error)), model, generation);
    if (m_load == task) m_load.reset();
}

void ModelSwitcher::reportProgress(double fraction, const TranscriptionModel& model, int generation) {
    publish(fraction < 1 ? ModelLoadStatus::Phase::downloading(fraction) : ModelLoadStatus::Phase::loading(), model,
            generation);
}

void ModelSwitcher::publish(ModelLoadStatus::Phase phase, const TranscriptionModel& model, int generation) {
    if (generation != m_generation) return;
    if (model.id == m_model.id) return;
    const auto& current = m_status.current();
    if (phase.kind == ModelLoadStatus::Phase::Case::downloading && current && current->modelID == model.id &&
        current->phase.kind == ModelLoadStatus::Phase::Case::loading) {
        return; // a model never goes back from loading to downloading
    }
    const ModelLoadStatus::State state{model.id, phase, model.displayName};
    if (current && (*current == state || current->text() == state.text())) return;
    m_status.setCurrent(state);
}

void ModelSwitcher::commit(const TranscriptionModel& model, std::shared_ptr<WhisperTranscriber> transcriber) {
    auto old = m_transcriber;
    if (const auto dictation = controller.lock()) dictation->setTranscriber(transcriber);
    m_transcriber = std::move(transcriber);
    m_model = model;
    m_load.reset();
    m_status.setCurrent(std::nullopt);
    Log::info("model: " + model.id);
    m_services.mainQueue.post([old] { old->unload(); });
}

} // namespace tovrin
