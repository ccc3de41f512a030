#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"

class QLabel;

namespace tovrin {

class SettingsStore;
class ShortcutRow;
class ShortcutStatus;

// A shortcut shown as text on a quiet capsule.
class ShortcutLabel : public QWidget {
    Q_OBJECT
public:
    ShortcutLabel(const QString& text, bool muted, QWidget* parent);
    void setText(const QString& text, bool muted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_muted;
};

// One editable recording shortcut: click, then press the new combination (Esc cancels;
// Delete turns an optional one off). Keys pressed meanwhile go to the row, not the window.
class ShortcutRowView : public QWidget {
    Q_OBJECT
public:
    ShortcutRowView(std::unique_ptr<ShortcutRow> row, const std::string& label, const std::string& detail,
                    std::function<bool()> taken, QWidget* parent);
    ~ShortcutRowView() override;

    ShortcutRow& row() { return *m_row; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    std::unique_ptr<ShortcutRow> m_row;
    std::function<bool()> m_taken;
    class ShortcutButton* m_button = nullptr;
    QWidget* m_turnOff = nullptr;
    QLabel* m_warning = nullptr;
    bool m_filtering = false;
    Connection m_changes;
    Connection m_statusChanges;
};

// The "Shortcuts" group of the General page: the dictation key, hands-free, and the
// recording shortcuts.
class ShortcutsGroup : public SettingsGroup {
    Q_OBJECT
public:
    ShortcutsGroup(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                   QWidget* parent);
};

} // namespace tovrin
