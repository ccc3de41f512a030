#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/Recordings/SendMenuItems.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QLabel;

namespace tovrin {

class SendMenu;

// The floating capsule over a selection of one recording's tasks: how many are selected, the
// send menu for exactly those, and a button (also Escape) that clears the selection.
class SelectionBar final : public QWidget {
public:
    static constexpr int barHeight = 48;
    // Room around the capsule for its shadow: 16 of blur, 6 of drop.
    static constexpr int shadowMargin = 22;

    SelectionBar(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain,
                 SendMenuItems::ContextSource context, std::vector<HandoffTask> only, std::function<void()> openIntegrations,
                 std::function<void()> clear, int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    SendMenu* sendMenu() const { return m_send; }
    QAbstractButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF capsule() const;

    int m_width;
    SendMenu* m_send;
    QAbstractButton* m_clear;
};

// Saving a task's evidence: the bordered "Save PNG…" button, or, when a GIF can be made, an
// "Export" menu with "Save PNG…" and "Save GIF…".
class EvidenceExportMenu final : public QWidget {
public:
    EvidenceExportMenu(std::function<void()> png, std::function<void()> gif, QWidget* parent = nullptr);

    // The control's button, and the menu of the two saves (none for the single button).
    QAbstractButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }

private:
    QAbstractButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace tovrin
