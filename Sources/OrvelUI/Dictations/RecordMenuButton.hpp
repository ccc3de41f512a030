#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/Dictations/RecordMenuItems.hpp"

class QMenu;

namespace tovrin {

// The record button of the recordings window's list top bar and, beside it, the chevron
// that opens the other ways to record. Every action is its creator's.
class RecordMenuButton : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> record;
        std::function<void()> screen;
        std::function<void()> audio;
        std::function<void()> dictate;
    };
    // `taken` reads the shared shortcut status each time the menu opens.
    RecordMenuButton(Actions actions, std::string hotkey, ShortcutSettings shortcuts,
                     std::function<TakenShortcuts()> taken, QWidget* parent);

    QAbstractButton* recordButton() const { return m_record; }
    QAbstractButton* chevron() const { return m_chevron; }
    // The menu as the chevron would open it now (the shortcut flags are read as it opens).
    std::unique_ptr<QMenu> menu();

private:
    void run(RecordMenuItem::Action action) const;

    Actions m_actions;
    std::string m_hotkey;
    ShortcutSettings m_shortcuts;
    std::function<TakenShortcuts()> m_taken;
    QAbstractButton* m_record;
    QAbstractButton* m_chevron;
};

} // namespace tovrin
