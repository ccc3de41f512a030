#include "OrvelUI/Recordings/TitleField.hpp"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovrin {

namespace {

QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QChar('\n'), QChar(' '));
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar::ParagraphSeparator, QChar(' '));
    text.replace(QChar::LineSeparator, QChar(' '));
    return text;
}

} // namespace

TitleField::TitleField(QWidget* parent)
    : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!m_settingText) Q_EMIT textEdited(text());
    });
    fitHeight();
}

void TitleField::setText(const QString& text) {
    m_settingText = true;
    setPlainText(oneLine(text));
    m_settingText = false;
    fitHeight();
}

void TitleField::setCursorPosition(int position) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(text().size())));
    setTextCursor(cursor);
    // Back to the first line, which the cursor's move alone may leave scrolled away.
    if (position == 0) verticalScrollBar()->setValue(0);
}

int TitleField::linesAt(int width) const {
    QString shown = text().isEmpty() ? placeholderText() : text();
    if (shown != m_countedText) {
        m_lines.clear();
        m_countedText = std::move(shown);
    }
    return m_lines.at(width, [this](int asked) { return countLines(asked); });
}

int TitleField::countLines(int width) const {
    // Lay the words out at the given width with the field's own font and wrapping.
    QTextDocument copy;
    copy.setDocumentMargin(0);
    copy.setDefaultFont(font());
    QTextOption option = copy.defaultTextOption();
    option.setWrapMode(wordWrapMode());
    copy.setDefaultTextOption(option);
    copy.setPlainText(m_countedText);
    copy.setTextWidth(std::max(1, width - 2 * static_cast<int>(std::ceil(document()->documentMargin()))));
    copy.documentLayout()->documentSize(); // lays the lines out
    int lines = 0;
    for (QTextBlock block = copy.begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 1;
    return std::max(1, lines);
}

int TitleField::heightFor(int lines) const {
    const QMargins margins = contentsMargins() + viewportMargins();
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2;
}

int TitleField::lineCount() const { return linesAt(viewport()->width()); }

int TitleField::shownLines() const { return std::min(mostLines, lineCount()); }

int TitleField::heightForWidth(int width) const {
    const QMargins margins = contentsMargins() + viewportMargins();
    return heightFor(std::min(mostLines, linesAt(width - margins.left() - margins.right())));
}

QSize TitleField::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), heightFor(shownLines())}; }

QSize TitleField::minimumSizeHint() const { return {40, heightFor(1)}; }

void TitleField::fitHeight() {
    const int height = heightFor(shownLines());
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
    // Within three lines the whole title shows; past them it scrolls with the cursor.
    if (lineCount() <= mostLines) verticalScrollBar()->setValue(0);
}

void TitleField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void TitleField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_lines.clear();
    QPlainTextEdit::changeEvent(event);
}

void TitleField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT editingFinished();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TitleField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT editingFinished();
}

void TitleField::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    insertPlainText(oneLine(source->text()));
}

} // namespace tovrin
