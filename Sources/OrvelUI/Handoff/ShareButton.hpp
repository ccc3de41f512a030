#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/SendMenuItems.hpp"

class QAbstractButton;
class QMenu;

namespace tovrin {

class SplitHalfButton;

// The recording page's split share capsule: one click shares the recording with the team (or,
// once shared, copies the team's link to it), and the chevron opens every other way out.
// Without sharing of its own the primary half is disabled; `menuOnly` leaves only the menu
// half, titled "Share". Dimmed and inert while tasks are being sent.
class ShareButton final : public QWidget {
public:
    enum class Side { action, menu };
    struct Sharing {
        bool shared = false;
        std::function<void(bool share)> set;
    };
    struct Options {
        SendMenuItems::ContextSource context;
        // The recording's evidence exporter, asked again at every opening of the menu: with
        // one the hand-offs carry the tasks' cards and the agents' prompt files go into the
        // recording's folder. None for a recording that is not one's own.
        std::function<std::optional<EvidenceExporter>()> exporter;
        std::function<void()> openIntegrations;
        std::optional<Sharing> sharing;
        std::optional<std::string> primaryTitle; // a key; "Share" when none
        bool menuOnly = false;
        RecordingMenus::Facts facts;
        std::function<void(const RecordingMenuItem&)> perform;
        std::function<bool(const RecordingMenuItem&)> isDisabled;
        std::function<std::optional<std::string>()> teamLink;
        std::function<void(const std::string& text)> copyText; // the plain-text pasteboard
    };

    ShareButton(HandoffController& handoff, const SettingsStore& settings, Keychain& keychain, Options options,
                QWidget* parent = nullptr);
    ~ShareButton() override;

    void primaryAction();
    void copyTeamLink();
    void performItem(const RecordingMenuItem& item);

    std::optional<Side> hovering() const { return m_hovering; }
    QMenu* menu() { return m_menu; }
    // The halves, each a button of its own; no primary half with `menuOnly`.
    QAbstractButton* actionHalf() const;
    QAbstractButton* menuHalf() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    bool shared() const { return m_options.sharing && m_options.sharing->shared; }
    void openMenu();
    void refreshExporter();

    HandoffController& m_handoff;
    Options m_options;
    std::unique_ptr<SendMenuItems> m_items;
    QMenu* m_menu = nullptr;
    SplitHalfButton* m_actionHalf = nullptr;
    SplitHalfButton* m_menuHalf = nullptr;
    std::optional<Side> m_hovering;
    Connection m_changed;
};

// The capsule that proposes sharing with the people a recording names: "Share with", up to
// three overlapping initials and their short label, and a close button.
class ShareSuggestionBar final : public QWidget {
public:
    ShareSuggestionBar(std::vector<std::string> people, std::function<void()> share, std::function<void()> dismiss,
                       QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }
    QAbstractButton* shareButton() const { return m_share; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
    QAbstractButton* m_share;
    QAbstractButton* m_dismiss;
};

} // namespace tovrin
