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
//
// A popover is a window of its own over the one the toast is in, and would hide it: a toast
// made inside a popover (`inPopover`) stands at the popover's top, over the task's words and
// clear of the buttons a person goes on to press, and while it is there the other toasts of the
// same controller stay hidden, so that the status shows once, where the person is looking.
class HandoffToast : public QWidget {
public:
    static constexpr std::chrono::milliseconds change{200};

    HandoffToast(HandoffController& controller, QWidget* parent);
    ~HandoffToast() override;

    // A toast inside `popover`'s window, kept at its top as the popover's size changes; it
    // opens a status's link as the other toasts of the controller do.
    static HandoffToast* inPopover(HandoffController& controller, QWidget& popover);

    // How far it has come in: 0 gone, 1 fully shown.
    double presence() const { return m_presence; }

    // Opens a status's link (the workspace); its answer is not looked at.
    std::function<void(const std::string& url)> openURL;
    // Told when the toast shows again after a popover's toast stood in for it, so that its
    // owner places it for the status it has now.
    std::function<void()> shownAgain;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // Shown while it has something to show, unless a popover's toast stands in for it.
    void showUnlessHeldBack();
    bool heldBack() const;
    bool insideShownPopover() const;
    // Every other toast of the controller looks again at whether it is held back.
    void restackOthers();
    void placeInPopover();
    bool showsReconnect() const;
    Layout layout() const;

    HandoffController& m_controller;
    // The popover this toast stands in; none for a window's toast.
    QWidget* m_popover = nullptr;
    bool m_heldBack = false;
    // The status drawn: the controller's, or the last one while it fades out.
    std::optional<HandoffController::Status> m_shown;
    double m_presence = 0;
    double m_target = 0;
    Animation m_change;
    Connection m_changed;
};

} // namespace tovrin
