#pragma once

#include <QDialog>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Capture/RecordingSourceChoices.hpp"
#include "OrvelCore/Capture/RecordingSourcePicker.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"

class QAbstractButton;
class QScrollArea;

namespace tovrin {

class SourceRow;

// The picker's list: its lines under their headers, and the keyboard's current choice among
// them. It is one stop of the keyboard: the arrows, Home, End and the page keys move the
// current choice, Return chooses it. The current choice is drawn filled whether or not the
// list has the keyboard, but only while it has does the choice say it holds the keyboard.
class SourceList : public QWidget {
    Q_OBJECT
public:
    SourceList(std::vector<SourcePickerLine> lines, QWidget* parent);

    const std::vector<SourcePickerLine>& lines() const { return m_lines; }
    // The current choice's place among the choices; none when there is nothing to choose.
    std::optional<std::size_t> currentChoice() const;
    // Makes the choice on `line` current; a header or a line past the end is ignored.
    void setCurrentLine(std::size_t line);
    // The row of the current choice, drawn and described.
    QWidget* currentRow() const;
    void setScrollArea(QScrollArea* area) { m_area = area; }

    std::function<void()> onCurrentChanged;
    std::function<void()> onActivate; // Return, Enter or a double click on a choice

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SourceRow;
    void moveTo(std::size_t stop);
    // Draws the current row, scrolls it into view and, while the list has the keyboard, tells
    // a screen reader the keyboard is on it.
    void showCurrent(bool changed);
    void redrawRows();

    std::vector<SourcePickerLine> m_lines;
    std::vector<SourceRow*> m_rows; // one a choice, in the order of the lines
    ListCursor m_cursor;            // over the rows
    QScrollArea* m_area = nullptr;
};

// The window in which the user chooses a display or a window to record. Choosing (the
// record button, a double click or Return) hands the choice's filter to `onChoose`;
// closing it any other way calls `onCancel`.
class RecordingSourcePickerWindow : public QDialog {
    Q_OBJECT
public:
    RecordingSourcePickerWindow(std::vector<SourceChoice> choices, QWidget* parent);
    std::function<void(const CaptureFilter&)> onChoose;
    std::function<void()> onCancel;

    SourceList* list() const { return m_list; }
    QAbstractButton* recordButton() const { return m_record; }
    // Records the list's current choice.
    void choose();
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void selectionChanged();

    std::vector<SourceChoice> m_choices;
    SourceList* m_list;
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
