#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/Theme/Animation.hpp"

namespace tovrin {

// The floating capsule that shows the hand-off's status line: a progress mark while work
// is under way, "Open" for a status with a link, "Reconnect" for one that asks for the
// integration settings (only when the controller can open them). Hidden without a status.
// A status that comes fades in rising from below, one that goes fades out sinking, over
// 0.2 s eased out (at once with reduced motion); a status there when the toast is made shows
// at once.
class HandoffToast : public QWidget {
public:
    static constexpr std::chrono::milliseconds change{200};

    HandoffToast(HandoffController& controller, QWidget* parent);

    // How far it has come in: 0 gone, 1 fully shown.
    double presence() const { return m_presence; }

    // Opens a status's link (the workspace); its answer is not looked at.
    std::function<void(const std::string& url)> openURL;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Layout {
        QRectF capsule;
        QRectF spinner;
        QRectF text;
        QRectF open;
        QRectF reconnect;
    };

    void refresh(bool animated);
    void setPresence(double presence);
    bool showsReconnect() const;
    Layout layout() const;

    HandoffController& m_controller;
    // The status drawn: the controller's, or the last one while it fades out.
    std::optional<HandoffController::Status> m_shown;
    double m_presence = 0;
    double m_target = 0;
    Animation m_change;
    Connection m_changed;
};

} // namespace tovrin
