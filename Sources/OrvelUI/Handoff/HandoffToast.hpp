#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/HandoffActions/HandoffController.hpp"

namespace tovrin {

// The floating capsule that shows the hand-off's status line: a progress mark while work
// is under way, "Open" for a status with a link, "Reconnect" for one that asks for the
// integration settings (only when the controller can open them). Hidden without a status.
class HandoffToast : public QWidget {
public:
    HandoffToast(HandoffController& controller, QWidget* parent);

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

    void refresh();
    bool showsReconnect() const;
    Layout layout() const;

    HandoffController& m_controller;
    Connection m_changed;
};

} // namespace tovrin
