#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Recordings/SendMenuItems.hpp"

namespace tovrin {

// What a task's popover gathers: the task, what was said around its moment (up to three
// paragraphs, each with its time), its evidence card when the recording has one to make, and
// the send menu for this one task. 340 points wide.
class TaskPopover final : public QWidget {
public:
    static constexpr int popoverWidth = 340;

    struct Actions {
        std::function<void()> openIntegrations;
        std::function<void(double seconds)> seek;
        // The card's buttons; none leaves the button out.
        std::function<void(const EvidenceItem& item)> copyCard;
        std::function<void(const EvidenceItem& item, bool gif)> saveEvidence;
    };

    TaskPopover(HandoffTask task, HandoffContext context, std::optional<EvidenceExporter> exporter,
                HandoffController& handoff, const SettingsStore& settings, Keychain& keychain, MainQueue& mainQueue,
                Actions actions, QWidget* parent = nullptr);

    // The paragraphs shown under "From the transcript".
    static std::vector<TranscriptDocument::Paragraph> excerpt(const HandoffTask& task, const HandoffContext& context);

    // The card's state, for tests: the image once loaded, and whether making it failed.
    const std::optional<QImage>& card() const { return m_card; }
    bool cardFailed() const { return m_cardFailed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class CardView;

    HandoffController& m_handoff;
    // The status toast of the popover's window, made when it first shows there.
    QWidget* m_toast = nullptr;

    std::optional<QImage> m_card;
    bool m_cardFailed = false;
    CardView* m_cardView = nullptr;
};

} // namespace tovrin
