#pragma once

#include <QPlainTextEdit>

#include "OrvelUI/Recordings/MeasuredHeights.hpp"

namespace tovrin {

// The editable title of an own recording: one paragraph that wraps, as tall as its text from one
// line up to three (a longer title scrolls inside the three), with a placeholder while empty.
// Return ends the edit instead of breaking the line, and so does leaving the field; a pasted
// line break becomes a space, since a title is a single line of words.
class TitleField final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int mostLines = 3;

    explicit TitleField(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    int cursorPosition() const { return textCursor().position(); }
    void setCursorPosition(int position);
    // The lines the title takes at the field's width, and the lines the field shows (1 to 3).
    int lineCount() const;
    int shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Typed or pasted by the user, not set by the program.
    void textEdited(const QString& text);
    // Return was pressed or the field lost the focus.
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int linesAt(int width) const;
    int countLines(int width) const;
    int heightFor(int lines) const;
    void fitHeight();

    bool m_settingText = false;
    // The lines counted for each width asked about, and the words they were counted for: the
    // page's layouts ask the title again whenever any part of the column grows.
    mutable MeasuredHeights m_lines;
    mutable QString m_countedText;
};

} // namespace tovrin
