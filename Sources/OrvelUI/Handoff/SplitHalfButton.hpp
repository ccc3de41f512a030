#pragma once

#include <QAbstractButton>

#include <functional>

namespace tovrin {

// One half of a split control whose parent draws both halves: a button of its own, so that
// it takes the keyboard focus and a screen reader can name and press it. It draws only the
// focus ring. Space or Enter presses it; Down or Alt+Down runs `openMenu` (the control's menu).
class SplitHalfButton final : public QAbstractButton {
public:
    explicit SplitHalfButton(QWidget* parent);

    std::function<void()> openMenu;
    // The pointer came onto the half (true) or left it (false).
    std::function<void(bool)> onHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace tovrin
