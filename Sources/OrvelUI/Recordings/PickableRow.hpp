#pragma once

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

// A task row that a Ctrl+click picks for sending together with others; while tasks are being
// picked, a pick box stands before it in place of the done box, and a plain click picks. Outside picking, a row with something to hand off has
// the round hand-off button at its top trailing corner, shown while the pointer is over the
// row or its popover is open.
class PickableRow final : public QWidget {
public:
    PickableRow(QWidget* row, bool selecting, bool picked, std::function<void()> pick,
                std::optional<TaskPopoverButton::Presented> presented, std::function<QWidget*()> popover, QWidget* parent)
        : QWidget(parent)
        , m_pick(std::move(pick))
        , m_picked(selecting && picked)
        , m_selecting(selecting) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
        if (selecting) {
            // The box sits on the row's first line, beside its done mark.
            auto* holder = new QWidget(this);
            auto* holderLayout = DetailViewParts::stack(holder, 0);
            holderLayout->setContentsMargins(0, 12, 0, 0);
            auto* box = new PickBox(picked, holder);
            box->setAccessibleName(localizedText(picked ? "Picked" : "Not picked"));
            holderLayout->addWidget(box);
            holderLayout->addStretch(1);
            layout->addWidget(holder, 0);
            holder->installEventFilter(this);
            box->installEventFilter(this);
        }
        row->setParent(this);
        layout->addWidget(row, 1);
        row->installEventFilter(this);
        for (QWidget* child : row->findChildren<QWidget*>()) child->installEventFilter(this);
        if (!selecting && presented && popover) {
            // Room for the button beside the text.
            layout->setContentsMargins(0, 0, handoffRoom, 0);
            m_open = presented->get;
            const auto set = presented->set;
            presented->set = [this, set](bool value) {
                if (set) set(value);
                showButton();
            };
            m_button = new TaskPopoverButton(*presented, std::move(popover), this);
            showButton();
        }
    }

    TaskPopoverButton* handoffButton() const { return m_button; }
    // The task is the moment in focus.
    void setFocused(bool focused) {
        if (focused == m_focused) return;
        m_focused = focused;
        update();
    }
    // What the row is tinted with: picked, else in focus or with its popover open, else none.
    std::optional<DynamicColor> tint() const {
        if (m_picked) return Theme::selectedFill;
        if (m_focused || (m_button && m_button->popover())) return Theme::hoverFill;
        return std::nullopt;
    }
    // Opens or closes the popover to match its flag.
    void syncPopover() {
        if (!m_button) return;
        m_button->sync();
        showButton();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) return false;
        // While tasks are picked a plain click picks; otherwise Ctrl+click does.
        if (!m_selecting && !(press->modifiers() & Qt::ControlModifier)) return false;
        m_pick();
        return true;
    }
    void resizeEvent(QResizeEvent*) override {
        if (m_button) m_button->move(width() - TaskPopoverButton::side, 4);
    }
    void paintEvent(QPaintEvent*) override {
        const auto colour = tint();
        if (!colour) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, themeColor(*colour));
    }
    void enterEvent(QEnterEvent*) override {
        m_hovering = true;
        showButton();
    }
    void leaveEvent(QEvent*) override {
        m_hovering = false;
        showButton();
    }

private:
    static constexpr int handoffRoom = 22;

    void showButton() {
        if (!m_button) return;
        const bool open = m_button->popover() != nullptr || (m_open && m_open());
        m_button->setVisible(m_hovering || open);
        if (m_button->isVisible()) m_button->raise();
        update();
    }

    std::function<void()> m_pick;
    TaskPopoverButton* m_button = nullptr;
    std::function<bool()> m_open;
    bool m_hovering = false;
    bool m_picked = false;
    bool m_selecting = false;
    bool m_focused = false;
};

} // namespace tovrin
