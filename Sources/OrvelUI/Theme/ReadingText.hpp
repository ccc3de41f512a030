#pragma once

#include <QTextBrowser>

#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// Selectable text for reading, as tall as its lines at the width it is given. It wraps between
// words and, where one word (a link, a path) is longer than the line, inside that word, so
// nothing runs past its column; a copy gives the words as written.
class ReadingText final : public QTextBrowser {
public:
    ReadingText(FontStyle font, DynamicColor color, QWidget* parent);

    // `format` plain or rich; rich text keeps its own markup (a line height, say).
    void setText(const QString& text, Qt::TextFormat format = Qt::PlainText);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void recolour();

    DynamicColor m_color;
};

} // namespace tovrin
