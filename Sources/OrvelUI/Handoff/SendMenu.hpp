#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/SendMenuItems.hpp"

class QAbstractButton;
class QMenu;

namespace tovrin {

class SplitHalfButton;

// The menu of the ways out of a recording or of some of its tasks, drawn from the items'
// sections: a header per titled section, submenus for "Connect" and each agent, and every
// button running its item. The items must outlive the menu.
QMenu* makeSendMenu(SendMenuItems& items, QWidget* parent);

// The folder panel of "Open in Folder…": folders only, "Open", "The folder <agent> works in".
std::optional<std::string> chooseAgentFolder(HandoffAgent agent, QWidget* parent);

// The split control for tasks: a main button that repeats the last way out, a divider and
// "Send" with the menu. Dimmed and inert while tasks are being sent.
class SendMenu final : public QWidget {
public:
    enum class Half { action, menu };

    SendMenu(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain,
             SendMenuItems::ContextSource context, std::optional<std::vector<HandoffTask>> only,
             std::function<void()> openIntegrations, QWidget* parent = nullptr);
    ~SendMenu() override;

    QSize sizeHint() const override;
    std::optional<Half> hovering() const { return m_hovering; }
    // The action the main button performs now, and its title.
    HandoffAction mainAction() const;
    QString mainTitle() const;
    SendMenuItems& items() { return *m_items; }

    // The main button's click, and the menu that "Send" opens (for tests).
    void performMain();
    QMenu* menu() { return m_menu; }
    // The two halves, each a button of its own.
    QAbstractButton* actionHalf() const;
    QAbstractButton* menuHalf() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    void refresh();
    void openMenu();

    HandoffController& m_handoff;
    const SettingsStore& m_settings;
    Keychain& m_keychain;
    std::unique_ptr<SendMenuItems> m_items;
    QMenu* m_menu = nullptr;
    SplitHalfButton* m_actionHalf = nullptr;
    SplitHalfButton* m_menuHalf = nullptr;
    std::optional<Half> m_hovering;
    Connection m_changed;
};

} // namespace tovrin
