#include "OrvelUI/Theme/ReadingText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>
#include <memory>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

ReadingText::ReadingText(FontStyle font, DynamicColor color, QWidget* parent)
    : QTextBrowser(parent)
    , m_color(color) {
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setFont(themeFont(font));
    document()->setDefaultFont(themeFont(font));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { recolour(); });
}

void ReadingText::setText(const QString& text, Qt::TextFormat format) {
    if (format == Qt::RichText) setHtml(text);
    else setPlainText(text);
    // Named by its words, as the label it stands in for was: a screen reader's list of the
    // page's texts reads it as it did.
    setAccessibleName(toPlainText());
    updateGeometry();
}

void ReadingText::recolour() {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, themeColor(m_color));
    colours.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    colours.setColor(QPalette::HighlightedText, themeColor(m_color));
    setPalette(colours);
}

int ReadingText::heightForWidth(int width) const {
    // Measured on a copy: laying out the shown document at another width would move its lines.
    const std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measured->size().height()));
}

QSize ReadingText::sizeHint() const {
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize ReadingText::minimumSizeHint() const { return {40, heightForWidth(std::max(width(), 40))}; }

void ReadingText::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) updateGeometry();
}

} // namespace tovrin
