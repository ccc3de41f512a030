#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <array>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Team/JoinTeamForm.hpp"
#include "OrvelCore/Team/TeamStorageForm.hpp"

class QLabel;
class QVBoxLayout;

namespace tovrin {

class PrimaryButton;
class QuietButton;
class TovrinSwitch;

// A text field drawn with the theme's field chrome: 30 high, rounded, the page fill and a
// strong border, the placeholder in the tertiary ink.
class ThemeField : public QLineEdit {
    Q_OBJECT
public:
    ThemeField(const QString& placeholder, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recolour();
};

// The content of the Team Storage window: the bucket card, the member card, the status line
// and the Test and Save buttons over a `TeamStorageForm`.
class TeamStorageView : public QWidget {
    Q_OBJECT
public:
    TeamStorageView(TeamStorageForm& form, TeamStorageForm::Check check, std::function<void()> save, QWidget* parent);

    static constexpr int width = 560;

    // Shows the form's state: the enabled buttons and the status line.
    void refresh();

    ThemeField* field(int row) const { return m_fields[static_cast<std::size_t>(row)]; }
    QuietButton* testButton() const { return m_test; }
    PrimaryButton* saveButton() const { return m_save; }
    TovrinSwitch* uploadAllSwitch() const { return m_uploadAll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TeamStorageForm& m_form;
    TeamStorageForm::Check m_check;
    std::array<ThemeField*, 6> m_fields{};
    TovrinSwitch* m_uploadAll = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_statusText = nullptr;
    QString m_announced; // the status line a screen reader was last told of
    QWidget* m_statusSymbol = nullptr;
    QuietButton* m_test = nullptr;
    PrimaryButton* m_save = nullptr;
    Connection m_changed;
};

// The Team Storage window of the application: one window, made on the first showing and
// kept with its form (unsaved edits and the last status line) until the program ends.
class TeamStorageWindow {
public:
    struct Services {
        SettingsStore& store;
        Keychain* keychain; // none: keys come from `previewKeys` and are never written
        std::optional<TeamKeychain::Keys> previewKeys;
        TeamStorageForm::Check check;
        std::function<bool()> requestAccess; // the account gate; none outside the application
        std::function<std::optional<std::string>()> accountFullName;
    };

    explicit TeamStorageWindow(Services services);
    ~TeamStorageWindow();

    void show();
    std::function<void()> onSaved;

    QWidget* window() const { return m_window; }
    TeamStorageForm* form() const { return m_form.get(); }
    TeamStorageView* view() const { return m_view; }

private:
    void save();

    Services m_services;
    std::unique_ptr<TeamStorageForm> m_form;
    QPointer<QWidget> m_window;
    TeamStorageView* m_view = nullptr;
};

// The content of the join-a-team window over a `JoinTeamForm`.
class JoinTeamView : public QWidget {
    Q_OBJECT
public:
    JoinTeamView(JoinTeamForm& form, QWidget* parent);

    static constexpr int width = 460;

    void refresh();
    QAbstractButton* button(const QString& title) const;
    ThemeField* linkField() const { return m_link; }
    ThemeField* nameField() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JoinTeamForm& m_form;
    QVBoxLayout* m_layout = nullptr;
    ThemeField* m_link = nullptr;
    ThemeField* m_name = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_messageRow = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_note = nullptr;
    std::vector<QAbstractButton*> m_buttons;
    Connection m_changed;
};

// The join-a-team window of the application. Each showing makes a fresh form from the
// settings of that moment; the window itself is made once and kept.
class JoinTeamWindow {
public:
    struct Services {
        SettingsStore& store;
        Keychain& keychain;
        HttpSession& session;
        std::function<void(const std::string& text)> copyText;
        std::function<bool()> requestAccess; // the account gate; none outside the application
        std::function<std::optional<std::string>()> accountFullName;
    };

    explicit JoinTeamWindow(Services services);
    ~JoinTeamWindow();

    void show(const std::string& link);
    std::function<void()> onChanged;

    QWidget* window() const { return m_window; }
    JoinTeamForm* form() const { return m_form.get(); }
    JoinTeamView* view() const { return m_view; }

private:
    Services m_services;
    std::unique_ptr<JoinTeamForm> m_form;
    QPointer<QWidget> m_window;
    JoinTeamView* m_view = nullptr;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
