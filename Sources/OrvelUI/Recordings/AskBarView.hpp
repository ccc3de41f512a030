#pragma once

#include <QObject>
#include <QWidget>

#include <memory>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/AskBar.hpp"

class QAbstractButton;
class QLineEdit;

namespace tovrin {

class AskModel;
class RecordingsModel;
class AskBarChip;
class AskBarSendButton;

// The Ask bar's capsule: a one-line field, and beside it the send button while it holds text
// or the chips that fit while it is empty. It casts a soft shadow below itself.
class AskBarView final : public QWidget {
public:
    // `ask` may be absent (nothing is ever being answered then).
    AskBarView(AskBar::Options options, AskModel* ask, MainQueue& mainQueue,
               std::function<void(const std::string& question)> submit, QWidget* parent = nullptr);
    ~AskBarView() override;

    AskBar& bar() { return *m_bar; }
    QLineEdit* field() const { return m_field; }
    // The trailing controls now shown, and the buttons (for tests and assistive technologies).
    AskBar::Trailing trailing() const { return m_trailing; }
    QAbstractButton* sendButton() const;
    QAbstractButton* suggestionChip() const;
    QAbstractButton* actionChip() const;
    QAbstractButton* compactActionChip() const;
    bool focusedLook() const;

    // The window's focus request counter; each change after the first focuses the field.
    void setFocusRequest(int counter);
    // Hands a question to the Ask model.
    static void askModel(AskModel& ask, const std::string& question, const std::optional<std::string>& scope,
                         bool includeTeam);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    double fieldMinimum() const;

    std::unique_ptr<AskBar> m_bar;
    AskModel* m_ask;
    QLineEdit* m_field;
    AskBarSendButton* m_send;
    AskBarChip* m_suggestion = nullptr;
    AskBarChip* m_action = nullptr;
    AskBarChip* m_compact = nullptr;
    AskBar::Trailing m_trailing = AskBar::Trailing::nothing;
    Connection m_barChanged;
    Connection m_askChanged;
};

// The fade behind a dock: the window colour from clear to opaque downwards. It takes no clicks.
class AskBarFade final : public QWidget {
public:
    explicit AskBarFade(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps an Ask bar and its fade at the foot of `container`, across its full width, above what
// scrolls there. Questions turn the window to the Ask place and go to the Ask model. Clicks
// beside the bar reach the content under the fade.
class AskBarDockView final : public QObject {
public:
    AskBarDockView(AskBarDock dock, RecordingsModel& model, AskModel& ask, MainQueue& mainQueue, QWidget* container);
    ~AskBarDockView() override;

    AskBarView* bar() const { return m_bar; }
    AskBarFade* fade() const { return m_fade; }
    // The height the dock takes at the foot of the container (fade included).
    int height() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    AskBarDock m_dock;
    RecordingsModel& m_model;
    QWidget* m_container;
    AskBarFade* m_fade;
    AskBarView* m_bar;
    Connection m_modelChanged;
};

} // namespace tovrin
