#include "OrvelUI/Ask/CitedTextView.hpp"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr FontStyle answerFont{14, FontStyle::Weight::regular, FontStyle::Design::standard};

} // namespace

CitedTextView::CitedTextView(std::vector<AskAnswer::TextRun> runs, std::function<void(const std::string& link)> cite,
                             QWidget* parent)
    : QTextBrowser(parent)
    , m_runs(std::move(runs))
    , m_cite(std::move(cite)) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet("QTextBrowser { background: transparent; }");
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth(widest);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { fill(); });
    fill();
}

void CitedTextView::fill() {
    QTextDocument* text = document();
    text->clear();
    text->setDefaultFont(themeFont(answerFont));
    QTextCursor cursor(text);
    QTextBlockFormat block;
    block.setLineHeight(lineGap, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    for (const AskAnswer::TextRun& run : m_runs) {
        QTextCharFormat format;
        QFont font = themeFont(run.font.value_or(answerFont));
        if (run.code) font.setFamilies({"monospace"});
        if (run.strong) font.setWeight(QFont::DemiBold);
        if (run.emphasis) font.setItalic(true);
        format.setFont(font);
        DynamicColor colour = run.colour.value_or(Theme::ink);
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(qtText(*run.link));
            if (!run.colour) colour = Theme::accent;
        }
        format.setForeground(themeColor(colour));
        // Line breaks of the text start new blocks with the same spacing.
        const QString piece = qtText(run.text);
        const QStringList parts = piece.split('\n');
        for (qsizetype index = 0; index < parts.size(); ++index) {
            if (index > 0) cursor.insertBlock(block);
            cursor.insertText(parts[index], format);
        }
    }
    updateGeometry();
}

int CitedTextView::heightForWidth(int width) const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::min(width, widest));
    return static_cast<int>(std::ceil(copy->size().height()));
}

QSize CitedTextView::sizeHint() const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    const int width = std::min(widest, static_cast<int>(std::ceil(copy->idealWidth())) + 1);
    return {width, heightForWidth(width)};
}

QSize CitedTextView::minimumSizeHint() const {
    return {0, 0};
}

std::vector<std::string> CitedTextView::links() const {
    std::vector<std::string> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor()) found.push_back(format.anchorHref().toStdString());
        }
    }
    return found;
}

void CitedTextView::mousePressEvent(QMouseEvent* event) {
    m_pressedLink = anchorAt(event->position().toPoint());
    QTextBrowser::mousePressEvent(event);
}

void CitedTextView::mouseReleaseEvent(QMouseEvent* event) {
    // The link is read as written: the browser's own signal hands on a URL whose numeric host
    // ("tovrin-cite://2/65") it has already rewritten as an address ("0.0.0.2").
    const QString link = anchorAt(event->position().toPoint());
    const bool clicked = event->button() == Qt::LeftButton && !link.isEmpty() && link == m_pressedLink &&
                         !textCursor().hasSelection();
    m_pressedLink.clear();
    QTextBrowser::mouseReleaseEvent(event);
    if (clicked && m_cite) m_cite(link.toStdString());
}

void CitedTextView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
    const int wanted = heightForWidth(width());
    if (wanted != height()) {
        setMinimumHeight(wanted);
        setMaximumHeight(wanted);
    }
}

} // namespace tovrin
