#include "OrvelCore/Evidence/EvidenceController.hpp"

#include <thread>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

EvidenceController::EvidenceController(MainQueue& mainQueue, EvidenceSavePanel& savePanel, Background background)
    : m_mainQueue(mainQueue)
    , m_savePanel(savePanel)
    , m_background(background ? std::move(background)
                              : Background([](std::function<void()> task) { std::thread(std::move(task)).detach(); })) {
}

EvidenceController::~EvidenceController() {
    *m_alive = false;
    m_replies.close();
    if (m_clearTask) m_mainQueue.cancel(*m_clearTask);
}

void EvidenceController::runInBackground(Work work, std::function<void(Result<std::string>)> done) {
    std::weak_ptr<bool> alive = m_alive;
    MainQueue& mainQueue = m_mainQueue;
    m_background([&mainQueue, alive, replies = m_replies.pass(), work = std::move(work), done = std::move(done)]() mutable {
        auto finish = Result<Finish>::capture([&] { return work(); });
        work = nullptr; // the exporter's copy goes here, not after the answer
        replies.post(mainQueue, [alive, finish = std::move(finish), done]() mutable {
            const auto living = alive.lock();
            if (!living || !*living) return;
            if (!finish.ok()) return done(Result<std::string>::failure(finish.error()));
            done(Result<std::string>::capture([&] { return finish.value()(); }));
        });
    });
}

void EvidenceController::perform(const EvidenceItem& item, Work work) {
    if (busy.contains(item.number)) return;
    busy.insert(item.number);
    changed.emit();
    const int number = item.number;
    runInBackground(std::move(work), [this, number](Result<std::string> outcome) {
        if (outcome.ok())
            show(outcome.value(), true);
        else
            fail(outcome.error());
        busy.erase(number);
        changed.emit();
    });
}

EvidenceController::Work EvidenceController::copyCard(const EvidenceItem& item, const EvidenceExporter& exporter,
                                                      Pasteboard& pasteboard) {
    return [item, exporter, &pasteboard]() -> Finish {
        auto png = std::make_shared<std::string>(exporter.card(item.text, item.time));
        return [png, &pasteboard] {
            EvidenceExporter::copyImage(pasteboard, *png);
            return localized("Card copied");
        };
    };
}

EvidenceController::Work EvidenceController::saveCard(const EvidenceItem& item, const EvidenceExporter& exporter,
                                                      std::filesystem::path chosen) {
    return [item, exporter, chosen = std::move(chosen)]() -> Finish {
        const auto written = exporter.write(exporter.card(item.text, item.time), item.fileName("png"));
        return [written, chosen] {
            copyFileReplacing(written, chosen);
            return localized("Card saved");
        };
    };
}

EvidenceController::Work EvidenceController::saveGIF(const EvidenceItem& item, const EvidenceExporter& exporter,
                                                     std::filesystem::path chosen) {
    return [item, exporter, chosen = std::move(chosen)]() -> Finish {
        const auto written = exporter.gif(item);
        return [written, chosen] {
            copyFileReplacing(written, chosen);
            return localized("GIF saved");
        };
    };
}

void EvidenceController::exportAll(const EvidenceExporter& exporter, std::filesystem::path chosen) {
    exporting = true;
    message = localized("Making the evidence…");
    if (m_clearTask) m_mainQueue.cancel(*m_clearTask);
    m_clearTask.reset();
    changed.emit();
    Work work = [exporter, chosen = std::move(chosen)]() -> Finish {
        const auto zip = exporter.exportAll(std::nullopt, true);
        return [zip, chosen] {
            copyFileReplacing(zip, chosen);
            std::error_code ignored;
            std::filesystem::remove_all(zip.parent_path(), ignored);
            return localized("Evidence exported");
        };
    };
    runInBackground(std::move(work), [this](Result<std::string> outcome) {
        if (outcome.ok())
            show(outcome.value(), true);
        else
            fail(outcome.error());
        exporting = false;
        changed.emit();
    });
}

void EvidenceController::show(std::optional<std::string> text, bool clearLater) {
    message = std::move(text);
    if (m_clearTask) m_mainQueue.cancel(*m_clearTask);
    m_clearTask.reset();
    if (clearLater) {
        std::weak_ptr<bool> alive = m_alive;
        m_clearTask = m_mainQueue.after(messageLife, [this, alive] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            m_clearTask.reset();
            message.reset();
            changed.emit();
        });
    }
    changed.emit();
}

void EvidenceController::fail(const std::exception_ptr& error) {
    Log::error("evidence: " + exceptionDescription(error));
    const auto sentence = userMessageOf(error);
    show(sentence ? localized(*sentence) : localized("Couldn’t make the evidence"), true);
}

void EvidenceController::chooseDestination(const std::string& suggestedName,
                                           std::function<void(std::filesystem::path)> completion) {
    m_savePanel.choose(suggestedName, std::move(completion));
}

} // namespace tovrin
