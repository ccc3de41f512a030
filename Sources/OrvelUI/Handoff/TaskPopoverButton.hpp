#pragma once

#include <QPointer>

#include <functional>

#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

// The small round button beside a task that opens a popover next to itself. Whether the
// popover is open is a flag its owner keeps (a row shows its button while hovered or while
// the popover is open): a click flips the flag, and the popover follows it, built afresh
// from `content` each time it opens. Escape or a click elsewhere closes it and clears the
// flag.
class TaskPopoverButton final : public ThemedButton {
    Q_OBJECT
public:
    static constexpr int side = 26;

    // The owner's flag, read and written through.
    struct Presented {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    // `content` gives the popover's view; none means there is nothing to show, so the
    // popover stays closed and the flag is cleared.
    TaskPopoverButton(Presented isPresented, std::function<QWidget*()> content, QWidget* parent = nullptr);

    // Opens or closes the popover to match the flag; the owner calls this after it changed
    // the flag itself.
    void sync();

    // The open popover, none while closed.
    AnchoredPopover* popover() const { return m_popover; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    class Popover;

    bool presented() const { return m_presented.get && m_presented.get(); }
    void setPresented(bool presented);
    void popoverClosed();

    Presented m_presented;
    std::function<QWidget*()> m_content;
    QPointer<AnchoredPopover> m_popover;
};

} // namespace tovrin
