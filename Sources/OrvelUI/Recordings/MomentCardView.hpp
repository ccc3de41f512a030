#pragma once

#include <QWidget>

#include <functional>

#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/MomentCard.hpp"
#include "OrvelCore/Theme/Animation.hpp"

class QAbstractButton;

namespace tovrin {

class EvidenceExportMenu;
class TimeMark;

// The evidence of the moment in focus: "Evidence" with the moment's time (which plays it),
// "Copy Image" and the menu that saves its card or GIF, and a status line while the card is
// being made or the evidence controller has something to say. The status line fades in and
// out. Main thread only.
class MomentCardView final : public QWidget {
public:
    struct Actions {
        std::function<void(double seconds)> play;
        std::function<void(const EvidenceItem& item)> copy;
        std::function<void(const EvidenceItem& item, bool gif)> save;
    };

    static constexpr std::chrono::milliseconds statusFade{200};

    MomentCardView(EvidenceItem item, MomentCard state, Actions actions, QWidget* parent = nullptr);

    const EvidenceItem& item() const { return m_item; }
    // Shows another moment, or the same one in another state.
    void setMoment(EvidenceItem item, MomentCard state);

    QAbstractButton* copyButton() const { return m_copy; }
    EvidenceExportMenu* exportMenu() const { return m_export; }
    // The status line as shown: its text (empty when gone), its spinner, and its opacity.
    QString statusText() const;
    bool showsSpinner() const;
    double statusOpacity() const;

private:
    void placeTime();
    void placeControls();
    void updateStatus();

    EvidenceItem m_item;
    MomentCard m_state;
    Actions m_actions;
    QWidget* m_header = nullptr;
    TimeMark* m_time = nullptr;
    QWidget* m_controls = nullptr;
    QAbstractButton* m_copy = nullptr;
    EvidenceExportMenu* m_export = nullptr;
    class StatusLine;
    StatusLine* m_status = nullptr;
    Animation m_fade;
    bool m_statusShown = false;
};

} // namespace tovrin
