#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelCore/SettingsFile/HotkeySettings.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"

class QHBoxLayout;
class QLabel;
class QPainter;

namespace tovrin {

class DictationKeyRecorder;
class SettingsStore;
class ShortcutRow;
class ShortcutStatus;

// A fixed shortcut shown as text on a quiet capsule. The keyboard reaches it like the
// recorders beside it, but it cannot be changed: a screen reader hears a read-only text named
// by what the shortcut does (`job`, localised), the shortcut as its value and description.
class ShortcutLabel : public QWidget {
    Q_OBJECT
public:
    ShortcutLabel(const QString& job, const QString& text, bool muted, QWidget* parent);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

    // The capsule of `text` in `font`, as the label and the recorders draw it.
    static QSize sizeFor(const QFont& font, const QString& text);
    static void paint(QPainter& painter, const QRectF& bounds, const QString& text, bool muted);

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

// The dictation key row's title and explanation (English keys); the settings pages use the defaults.
struct HotkeyRowTexts {
    std::string title = "Dictate";
    std::string detail = "Hold to talk";
};

// The row that chooses what starts dictation: a menu of offered keys and "Custom
// Shortcut…", which records the next gesture from the keyboard (the window holds the
// keyboard meanwhile, so desktop shortcuts reach the row).
class HotkeyRowView : public QWidget {
    Q_OBJECT
public:
    // `justSaved` outlives the row (the page is remade when the settings change): it is
    // true for 2.5 s after a recorded trigger was saved. `trial` grabs a combination for a
    // moment: false when another application holds it.
    HotkeyRowView(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                  std::shared_ptr<bool> justSaved, QWidget* parent, HotkeyRowTexts texts = {});
    ~HotkeyRowView() override;

    DictationKeyRecorder& recorder() { return *m_recorder; }
    void startRecording();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();

    SettingsStore& m_store;
    ShortcutStatus& m_status;
    std::function<bool(const KeyCombo&)> m_trial;
    std::unique_ptr<DictationKeyRecorder> m_recorder;
    std::shared_ptr<bool> m_justSaved;
    bool m_capturing = false;
    std::set<unsigned long> m_modifiersDown;
    QWidget* m_control = nullptr;
    QLabel* m_statusLine = nullptr;
    QWidget* m_fnHelp = nullptr;
    QLabel* m_fnHelpText = nullptr;
    QHBoxLayout* m_controlSlot = nullptr;
    Connection m_recorderChanges;
    Connection m_statusChanges;
    Connection m_settingsChanges;
    HotkeySettings m_shownHotkey; // the section drawn last
};

// The "Shortcuts" group of the General page: the dictation key, hands-free, and the
// recording shortcuts.
class ShortcutsGroup : public SettingsGroup {
    Q_OBJECT
public:
    ShortcutsGroup(SettingsStore& store, ShortcutStatus& status, std::function<bool(const KeyCombo&)> trial,
                   std::shared_ptr<bool> dictationKeySaved, QWidget* parent);
};

} // namespace tovrin
