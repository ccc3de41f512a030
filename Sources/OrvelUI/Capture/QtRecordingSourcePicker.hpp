#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Capture/RecordingSourceChoices.hpp"
#include "OrvelCore/Capture/RecordingSourcePicker.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"

class QListWidget;
class QAbstractButton;

namespace tovrin {

// The window in which the user chooses a display or a window to record. Choosing (the
// record button, a double click or Return) hands the choice's filter to `onChoose`;
// closing it any other way calls `onCancel`.
class RecordingSourcePickerWindow : public QDialog {
    Q_OBJECT
public:
    RecordingSourcePickerWindow(std::vector<SourceChoice> choices, QWidget* parent);
    std::function<void(const CaptureFilter&)> onChoose;
    std::function<void()> onCancel;

    QListWidget* list() const { return m_list; }
    QAbstractButton* recordButton() const { return m_record; }
    void choose(int row);
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void selectionChanged();

    std::vector<SourceChoice> m_choices;
    QListWidget* m_list;
    QAbstractButton* m_record;
    bool m_answered = false;
};

// The source picker of the application: opens the picker window over what `screens`
// offers now. Main thread only; a new request replaces an open window (ending it first).
class QtRecordingSourcePicker final : public RecordingSourcePicker {
public:
    explicit QtRecordingSourcePicker(ScreenSource& screens);
    ~QtRecordingSourcePicker() override;

    void present(bool windowsOnly, std::function<void(const CaptureFilter&)> pick, std::function<void()> end) override;
    // The open window, for tests; none when closed.
    RecordingSourcePickerWindow* window() const { return m_window; }

private:
    ScreenSource& m_screens;
    RecordingSourcePickerWindow* m_window = nullptr;
    // Forgets the window once it is gone; cut when the picker goes first, since the window
    // may be deleted later (by whoever owns the top-level widgets) and would call back.
    QMetaObject::Connection m_windowGone;
};

} // namespace tovrin
