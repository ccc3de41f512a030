#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"

namespace tovrin {

class RecordingsModel;
class TeamSync;
class UpdateStatus;
class AnchoredPopover;

// One navigation item of the sidebar: icon, title, count above 0, the selected and hover fills.
class SidebarItem final : public QAbstractButton {
public:
    SidebarItem(HomeScreens::SidebarEntry entry, QWidget* parent);
    void setEntry(HomeScreens::SidebarEntry entry);
    const HomeScreens::SidebarEntry& entry() const { return m_entry; }
    bool hovering() const { return m_hovering; }
    // Up, Down, Home or End pressed on the item: the sidebar moves the keyboard on.
    std::function<void(int key)> onArrow;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override {} // the model's place decides

private:
    HomeScreens::SidebarEntry m_entry;
    bool m_hovering = false;
};

// The update row above the account footer; hidden while there is no update.
class UpdateFooter final : public QAbstractButton {
public:
    UpdateFooter(UpdateStatus& status, std::function<void()> install, QWidget* parent);
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    UpdateStatus& m_status;
    std::function<void()> m_install;
    QString m_title;
    QString m_subtitle;
    bool m_hovering = false;
    Connection m_changed;
};

// Who this computer shares as and with which team, the account popover and the settings button.
class TeamFooter final : public QWidget {
public:
    TeamFooter(RecordingsModel& model, QWidget* parent);
    void refresh();
    QAbstractButton* accountButton() const { return m_account; }
    QAbstractButton* settingsButton() const { return m_settings; }
    bool showsMenu() const { return m_popover != nullptr; }
    // The free plan's pill, shown while the team settings ask for it.
    QWidget* planPill() const { return m_plan; }
    QString name() const;
    QString subtitle() const;

private:
    void toggleMenu();

    RecordingsModel& m_model;
    QAbstractButton* m_account;
    QAbstractButton* m_settings;
    QWidget* m_plan;
    AnchoredPopover* m_popover = nullptr;
    Connection m_settingsChanged;
};

// The left column of the recordings window: the search toggle, the places with their counts,
// the update row and the account footer.
class Sidebar final : public QWidget {
public:
    static constexpr int sidebarWidth = 220;

    Sidebar(RecordingsModel& model, TeamSync& team, std::function<void()> installUpdate, QWidget* parent);
    void refresh();

    // The Search button opens the search through this when it is set.
    std::function<void()> onSearch;

    const std::vector<SidebarItem*>& items() const { return m_items; }
    QAbstractButton* searchButton() const { return m_search; }
    UpdateFooter* updateFooter() const { return m_update; }
    TeamFooter* teamFooter() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void makeTabStop(std::size_t index);
    void moveFocus(SidebarItem* from, int key);

    RecordingsModel& m_model;
    TeamSync& m_team;
    QAbstractButton* m_search;
    std::vector<SidebarItem*> m_items;
    UpdateFooter* m_update;
    TeamFooter* m_footer;
};

} // namespace tovrin
