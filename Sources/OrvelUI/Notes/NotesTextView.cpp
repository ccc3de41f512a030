#include "OrvelUI/Notes/NotesTextView.hpp"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Notes/RtfWriter.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr double horizontalInset = 8;
constexpr double verticalInset = 3;
constexpr double narrowestText = 40;
constexpr int unproposedWidth = 620;
constexpr double rowGrowth = 2.5;
constexpr double highlightRadius = 7;
constexpr double markGap = 10;
constexpr double markHitMargin = 4;
constexpr char16_t noBreakSpace = 0x00A0;

QFont bodyFont() { return themeFont(14, FontStyle::Weight::regular); }
QFont leadFont() { return themeFont(15, FontStyle::Weight::regular); }
QFont titleFont() { return themeFont(14, FontStyle::Weight::semibold); }
QFont markFont() { return themeFont(12, FontStyle::Weight::medium, FontStyle::Design::monospaced); }

constexpr DynamicColor textColour = Theme::ink;
constexpr DynamicColor signColour = Theme::secondaryInk;
constexpr DynamicColor stampColour = Theme::accent;
constexpr DynamicColor highlightFill = Theme::hoverFill;

// A copy's own document: it never loads what a link or a picture names.
class DetachedDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The notes as a screen reader meets them: a Tab stop where the keyboard selects, so a read-only
// text rather than a label, with go-to actions, one per timed block.
class NotesAccessible final : public QAccessibleWidget {
public:
    explicit NotesAccessible(NotesTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText, localizedText("Notes")) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return view()->toPlainText();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        QStringList names;
        for (const auto& action : view()->goToActions()) names << qtText(action.name);
        return names;
    }
    void doAction(const QString& name) override { view()->performGoTo(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    NotesTextView* view() const { return static_cast<NotesTextView*>(widget()); }
};

QAccessibleInterface* notesAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tovrin::NotesTextView") && object && object->isWidgetType())
        return new NotesAccessible(static_cast<NotesTextView*>(object));
    return nullptr;
}

QString blockText(std::string_view text) {
    QString shown = qtText(text);
    // One block stays one paragraph of the text, so that its range stays whole.
    shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

void setData(QMimeData& data, const PasteboardSnapshot& snapshot) {
    for (const auto& representation : snapshot.items.front())
        data.setData(QString::fromStdString(representation.type), QByteArray::fromStdString(representation.data));
}

} // namespace

NotesTextView::NotesTextView(QWidget* parent, Pasteboard* pasteboard)
    : QTextBrowser(parent)
    , m_pasteboard(pasteboard) {
    // Last in, first asked: ahead of the widgets' own factory, also after a new application.
    QAccessible::removeFactory(notesAccessibleFactory);
    QAccessible::installFactory(notesAccessibleFactory);
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(localizedText("Notes"));
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { followLink(url); });
    // The text carries its colours, so a new appearance rebuilds it; the blocks are the same, so
    // the hovered one stays.
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        const auto hovered = m_hovered;
        render();
        m_hovered = hovered;
    });
    render();
}

NotesTextView::~NotesTextView() = default;

double NotesTextView::markWidth() {
    return QFontMetricsF(markFont()).horizontalAdvance(QStringLiteral("88:88")) + markGap;
}

void NotesTextView::setMarks(bool marks) {
    if (marks == m_marks) return;
    m_marks = marks;
    viewport()->update();
}

void NotesTextView::setBlocks(std::vector<NoteBlock> blocks) {
    if (blocks == m_blocks) return;
    m_blocks = std::move(blocks);
    render();
}

void NotesTextView::setHighlighted(std::optional<int> highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    viewport()->update();
}

void NotesTextView::setHovered(std::optional<int> hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    viewport()->update();
}

void NotesTextView::render() {
    QTextDocument* text = document();
    text->clear();
    text->setDefaultFont(bodyFont());
    QTextFrameFormat frame = text->rootFrame()->frameFormat();
    frame.setLeftMargin(horizontalInset);
    frame.setRightMargin(horizontalInset);
    frame.setTopMargin(verticalInset);
    frame.setBottomMargin(verticalInset);
    text->rootFrame()->setFrameFormat(frame);

    m_ranges.clear();
    QTextCursor cursor(text);
    const double reserved = markWidth();
    for (std::size_t index = 0; index < m_blocks.size(); ++index) {
        const NoteBlock& block = m_blocks[index];
        QTextBlockFormat paragraph;
        paragraph.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        paragraph.setTopMargin(block.spaceBefore);
        QFont font = bodyFont();
        const bool bullet = block.kind.kind == NoteBlock::Kind::Case::bullet;
        switch (block.kind.kind) {
        case NoteBlock::Kind::Case::lead:
            font = leadFont();
            paragraph.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
            break;
        case NoteBlock::Kind::Case::title:
            font = titleFont();
            paragraph.setBottomMargin(4);
            break;
        case NoteBlock::Kind::Case::paragraph: break;
        case NoteBlock::Kind::Case::bullet: {
            const bool nested = block.kind.level >= 1;
            const double first = nested ? 22 : 2;
            const double wrapped = nested ? 40 : 20;
            paragraph.setLeftMargin(wrapped);
            paragraph.setTextIndent(first - wrapped);
            // Qt measures tab stops from where the line starts, so the stop that lines the first
            // line's text up with the wrapped lines lies the indent's difference in.
            paragraph.setTabPositions({QTextOption::Tab(wrapped - first, QTextOption::LeftTab)});
            break;
        }
        }
        QTextCharFormat characters;
        characters.setFont(font, QTextCharFormat::FontPropertiesAll);
        characters.setForeground(themeColor(textColour));
        if (index == 0) {
            cursor.setBlockFormat(paragraph);
            cursor.setBlockCharFormat(characters);
        } else {
            cursor.insertBlock(paragraph, characters);
        }
        const int start = cursor.position();
        if (bullet) {
            QTextCharFormat sign = characters;
            sign.setForeground(themeColor(signColour));
            cursor.insertText(block.kind.level >= 1 ? QStringLiteral("\u25E6") : QStringLiteral("\u2022"), sign);
            cursor.insertText(QStringLiteral("\t"), characters);
        }
        const std::string_view source = block.text;
        std::size_t written = 0;
        for (const NotesStamp& stamp : NotesText::stamps(source)) {
            cursor.insertText(blockText(source.substr(written, stamp.start - written)), characters);
            QTextCharFormat link = characters;
            link.setFont(markFont(), QTextCharFormat::FontPropertiesAll);
            link.setForeground(themeColor(stampColour));
            link.setAnchor(true);
            link.setAnchorHref(qtText(stamp.link));
            cursor.insertText(qtText(stamp.shown), link);
            written = stamp.start + stamp.length;
        }
        cursor.insertText(blockText(source.substr(written)), characters);
        if (bullet && block.time) {
            // The kerned no-break space keeps the line's room for the mark drawn over it.
            QTextCharFormat room = characters;
            room.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            room.setFontLetterSpacing(reserved);
            cursor.insertText(QString(QChar(noBreakSpace)), room);
        }
        m_ranges.push_back({start, cursor.position() - start});
    }
    // Each block keeps the glyphs its layout shaped, so that its first drawing does not shape
    // the text again: text laid out ahead of its showing (layOutAt) is then drawn at once.
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    m_measured.clear();
    m_hovered.reset();
    // The colours of the page may be those of another appearance now.
    forgetPrepared();
    updateGeometry();
    viewport()->update();
}

QPointF NotesTextView::contentOffset() const {
    return {-static_cast<double>(horizontalScrollBar()->value()), -static_cast<double>(verticalScrollBar()->value())};
}

std::optional<QRectF> NotesTextView::blockRect(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_ranges.size()) return std::nullopt;
    const Range range = m_ranges[static_cast<std::size_t>(index)];
    if (range.length == 0) return std::nullopt;
    const QTextBlock block = document()->findBlock(range.start);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    QRectF lines;
    for (int line = 0; line < layout->lineCount(); ++line) lines = lines.united(layout->lineAt(line).naturalTextRect());
    return lines.translated(layout->position() + contentOffset());
}

std::optional<QRectF> NotesTextView::blockRow(int index) const {
    const auto rect = blockRect(index);
    if (!rect) return std::nullopt;
    return QRectF(0, rect->top() - rowGrowth, viewport()->width(), rect->height() + 2 * rowGrowth);
}

std::optional<int> NotesTextView::blockIndex(QPointF point) const {
    for (std::size_t index = 0; index < m_blocks.size(); ++index) {
        if (m_blocks[index].kind.kind != NoteBlock::Kind::Case::bullet) continue;
        const auto row = blockRow(static_cast<int>(index));
        if (row && row->contains(point)) return static_cast<int>(index);
    }
    return std::nullopt;
}

std::optional<QRectF> NotesTextView::markRect(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_blocks.size()) return std::nullopt;
    const auto& block = m_blocks[static_cast<std::size_t>(index)];
    const Range range = m_ranges[static_cast<std::size_t>(index)];
    if (!block.time || range.length == 0) return std::nullopt;
    const int last = range.start + range.length - 1;
    const QTextBlock textBlock = document()->findBlock(last);
    const QTextLayout* layout = textBlock.isValid() ? textBlock.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    const int inBlock = last - textBlock.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) return std::nullopt;
    const QFontMetricsF metrics(markFont());
    const QString text = qtText(clockText(*block.time));
    const QPointF origin = layout->position() + contentOffset();
    const double x = origin.x() + line.cursorToX(inBlock) + markGap;
    const double y = origin.y() + line.y() + line.ascent() - metrics.ascent();
    return QRectF(x, y, metrics.horizontalAdvance(text), metrics.height());
}

std::vector<int> NotesTextView::visibleMarks() const {
    return NotesText::visibleMarks(m_blocks, m_hovered, m_highlighted, m_marks);
}

std::optional<int> NotesTextView::markAt(QPointF point) const {
    for (const int index : visibleMarks()) {
        const auto rect = markRect(index);
        if (rect && rect->adjusted(-markHitMargin, -markHitMargin, markHitMargin, markHitMargin).contains(point)) return index;
    }
    return std::nullopt;
}

std::optional<QString> NotesTextView::toolTipAt(QPointF point) const {
    for (std::size_t index = 0; index < m_blocks.size(); ++index) {
        if (!m_blocks[index].quote) continue;
        const auto row = blockRow(static_cast<int>(index));
        if (row && row->contains(point))
            return QStringLiteral("\u201C") + qtText(*m_blocks[index].quote) + QStringLiteral("\u201D");
    }
    return std::nullopt;
}

void NotesTextView::paintEvent(QPaintEvent* event) {
    // The rows shaded under their text, which a prepared picture does not show.
    struct Shade {
        QRectF row;
        bool current;
    };
    std::vector<Shade> shades;
    QRegion shadedRows;
    // Of the current row, what lies inside its rounded corners: there its fill is whole, so the
    // text drawn over that fill ahead of time stands in for the text drawn over it now. The
    // corners hold no text: it keeps the frame's inset from the row's sides, wider than they are.
    static_assert(horizontalInset >= highlightRadius);
    QRect currentRow;
    QRegion currentRowInside;
    std::vector<int> shaded;
    for (const auto index : {m_hovered, m_highlighted}) {
        if (!index || std::find(shaded.begin(), shaded.end(), *index) != shaded.end()) continue;
        if (*index < 0 || static_cast<std::size_t>(*index) >= m_blocks.size()) continue;
        if (m_blocks[static_cast<std::size_t>(*index)].kind.kind != NoteBlock::Kind::Case::bullet) continue;
        const auto row = blockRow(*index);
        if (!row) continue;
        const bool current = *index == m_highlighted;
        shaded.push_back(*index);
        shades.push_back({*row, current});
        const QRect aligned = row->toAlignedRect();
        shadedRows += aligned;
        if (current) {
            // The whole pixels of the row, less a corner's square at each corner.
            const QRect whole = QRectF(std::ceil(row->left()), std::ceil(row->top()),
                                       std::floor(row->right()) - std::ceil(row->left()),
                                       std::floor(row->bottom()) - std::ceil(row->top()))
                                    .toRect();
            const int corner = static_cast<int>(std::ceil(highlightRadius));
            currentRow = aligned;
            currentRowInside = QRegion(whole.adjusted(corner, 0, -corner, 0)) + whole.adjusted(0, corner, 0, -corner);
        }
    }
    const QRegion plain = event->region() - shadedRows;
    const bool fromPicture = fitsPrepared(m_prepared, plain);
    {
        QPainter painter(viewport());
        // A view laid out ahead over its background draws that background too, where its
        // picture does not, so that nothing need be drawn under it.
        if (m_background)
            for (const QRect& bare : fromPicture ? event->region() & shadedRows : event->region())
                painter.fillRect(bare, *m_background);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Shade& shade : shades) {
            QPainterPath path;
            path.addRoundedRect(shade.row, highlightRadius, highlightRadius);
            QColor fill = highlightedRowFill();
            if (!shade.current) fill.setAlphaF(0.6F);
            painter.fillPath(path, fill);
        }
    }
    if (fromPicture) {
        drawPrepared(m_prepared, plain);
        const QRegion current = event->region() & currentRowInside;
        const bool drawnAhead = !current.isEmpty() && fitsPrepared(m_preparedHighlighted, current);
        if (drawnAhead) drawPrepared(m_preparedHighlighted, current);
        for (const QRect& row : (event->region() & shadedRows) - (drawnAhead ? QRegion(currentRow) : QRegion())) {
            QPaintEvent part(row);
            QTextBrowser::paintEvent(&part);
        }
    } else {
        QTextBrowser::paintEvent(event);
    }
    QPainter painter(viewport());
    painter.setPen(themeColor(stampColour));
    const QFontMetricsF metrics(markFont());
    for (const int index : visibleMarks()) {
        const auto rect = markRect(index);
        if (!rect) continue;
        QFont font = markFont();
        font.setUnderline(m_markHovered == index);
        painter.setFont(font);
        painter.drawText(QPointF(rect->left(), rect->top() + metrics.ascent()),
                         qtText(clockText(*m_blocks[static_cast<std::size_t>(index)].time)));
    }
}

void NotesTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextBrowser::mouseMoveEvent(event);
    const QPointF point = event->position();
    const auto index = blockIndex(point);
    if (!index) {
        if (m_hovered) {
            m_hovered.reset();
            viewport()->update();
        }
    } else if (index != m_hovered) {
        m_hovered = index;
        viewport()->update();
        m_onHover(*index);
    }
    const auto mark = markAt(point);
    if (mark) {
        if (mark != m_markHovered) {
            m_markHovered = mark;
            viewport()->update();
        }
        viewport()->setCursor(Qt::PointingHandCursor);
    } else if (m_markHovered) {
        m_markHovered.reset();
        viewport()->update();
    }
}

void NotesTextView::clearHover() {
    if (m_hovered) {
        m_hovered.reset();
        viewport()->update();
    }
    m_markHovered.reset();
}

void NotesTextView::mousePressEvent(QMouseEvent* event) {
    const auto mark = markAt(event->position());
    if (mark && m_blocks[static_cast<std::size_t>(*mark)].time) {
        m_onSeek(*m_blocks[static_cast<std::size_t>(*mark)].time);
        event->accept();
        return;
    }
    QTextBrowser::mousePressEvent(event);
}

bool NotesTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) clearHover();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto tip = toolTipAt(help->pos());
        // Escaped and marked as rich text, so a quote's own angle brackets show as written.
        if (tip) QToolTip::showText(help->globalPos(), QStringLiteral("<qt>") + tip->toHtmlEscaped() + QStringLiteral("</qt>"), viewport());
        else QToolTip::hideText();
        return true;
    }
    return QTextBrowser::viewportEvent(event);
}

void NotesTextView::followLink(const QUrl& url) {
    // Every link counts as handled: the view never opens one.
    const auto seconds = NotesText::seekSeconds(url.scheme().toStdString(), url.host().toStdString(), url.path().toStdString());
    if (seconds) m_onSeek(*seconds);
}

QVariant NotesTextView::loadResource(int, const QUrl&) {
    return {};
}

std::optional<PasteboardSnapshot> NotesTextView::copySnapshot() const {
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection()) return std::nullopt;
    DetachedDocument copied;
    copied.setDefaultFont(bodyFont());
    QTextCursor cursor(&copied);
    cursor.insertFragment(selection.selection());

    // The no-break spaces that keep the marks' room end their lines; a copy has no marks.
    for (QTextBlock block = copied.lastBlock(); block.isValid(); block = block.previous()) {
        const QString text = block.text();
        if (text.isEmpty() || text.back() != QChar(noBreakSpace)) continue;
        QTextCursor last(block);
        last.setPosition(block.position() + static_cast<int>(text.size()) - 1);
        last.setPosition(block.position() + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        last.removeSelectedText();
    }
    QTextCursor whole(&copied);
    whole.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(QColor(Qt::black));
    plain.setFontLetterSpacingType(QFont::PercentageSpacing);
    plain.setFontLetterSpacing(100);
    whole.mergeCharFormat(plain);

    QString raw = copied.toRawText();
    raw.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    raw.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    std::vector<PasteboardRepresentation> item;
    item.push_back({"text/rtf", rtfOfDocument(copied)});
    const QString html = copied.toHtml();
    if (!html.isEmpty()) item.push_back({"text/html", html.toStdString()});
    item.push_back({"text/plain", NotesText::plainText(raw.toStdString())});
    PasteboardSnapshot snapshot;
    snapshot.items.push_back(std::move(item));
    return snapshot;
}

void NotesTextView::copyNotes() {
    const auto snapshot = copySnapshot();
    if (!snapshot) return;
    if (m_pasteboard) {
        m_pasteboard->restore(*snapshot);
        return;
    }
    auto* data = new QMimeData;
    setData(*data, *snapshot);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

QMimeData* NotesTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    if (const auto snapshot = copySnapshot()) setData(*data, *snapshot);
    return data;
}

void NotesTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copyNotes();
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void NotesTextView::resizeEvent(QResizeEvent* event) {
    // The text edit lays its text out again on every change of width, and on the first resize
    // of a view that was never shown; text already laid out at the viewport's width is kept.
    if (viewport()->width() == static_cast<int>(document()->pageSize().width()) &&
        event->oldSize().width() != event->size().width()) {
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextBrowser::resizeEvent(&sameWidth);
    } else {
        QTextBrowser::resizeEvent(event);
    }
    updateGeometry();
}

QColor NotesTextView::highlightedRowFill() {
    QColor fill = themeColor(highlightFill);
    fill.setAlphaF(1.0F);
    return fill;
}

void NotesTextView::layOutAt(int width, QColor background) {
    forgetPrepared();
    if (width <= 0) return;
    // A text edit that hears its text's size change lays it out again at its own viewport's
    // width, which for a view not yet shown is Qt's default and not `width`: the height measured
    // and the picture drawn here would be those of a text a hundred points wide.
    const QSignalBlocker quiet(document()->documentLayout());
    document()->setPageSize(QSizeF(width, -1));
    const int height = static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()));
    if (width >= narrowestText + 2 * horizontalInset) m_measured[width] = height;
    // What a layout asks of the view as it shows it, beside its height at the width it gets.
    (void)sizeHint();
    if (height <= 0) return;
    // The text can show no more at once than its window or its screen holds; what lies below
    // is drawn as it scrolls in.
    int shown = window()->height();
    if (const QScreen* display = screen()) shown = std::max(shown, display->availableGeometry().height());
    const QRect top(0, 0, width, std::min(height, std::max(shown, 1)));
    const double ratio = devicePixelRatioF();
    // Over its background, not over transparency: text is blended with what lies under it. A
    // picture without transparency is copied to the screen, not blended.
    const auto drawnOver = [&](QColor fill) {
        QImage picture((QSizeF(top.size()) * ratio).toSize(),
                       fill.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(fill);
        // As the text edit draws the viewport: the view's palette, no caret, no selection.
        QPainter painter(&picture);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.clip = top;
        painter.setClipRect(top);
        document()->documentLayout()->draw(&painter, context);
        painter.end();
        return picture;
    };
    QImage picture = drawnOver(background);
    // The playhead shades each row with a time in its turn; over a fill that lets the page show
    // through, the text is drawn as the row is.
    const bool timedRows = std::any_of(m_blocks.begin(), m_blocks.end(), [](const NoteBlock& block) {
        return block.time && block.kind.kind == NoteBlock::Kind::Case::bullet;
    });
    if (timedRows && highlightedRowFill().alpha() == 255) m_preparedHighlighted = drawnOver(highlightedRowFill());
    {
        // The time marks show only beside the current or hovered bullet, so the picture leaves
        // them out; each is drawn once where it would stand, aside, so that the moment one first
        // shows does not rasterise its digits.
        QImage aside(picture.size(), QImage::Format_ARGB32_Premultiplied);
        aside.setDevicePixelRatio(ratio);
        QPainter painter(&aside);
        painter.setFont(markFont());
        const QFontMetricsF metrics(markFont());
        for (std::size_t index = 0; index < m_blocks.size(); ++index) {
            const auto rect = markRect(static_cast<int>(index));
            if (!rect || !top.intersects(rect->toAlignedRect())) continue;
            painter.drawText(QPointF(rect->left(), rect->top() + metrics.ascent()),
                             qtText(clockText(*m_blocks[index].time)));
        }
    }
    m_prepared = std::move(picture);
    m_preparedRevision = document()->revision();
    m_preparedWidth = width;
    // Over an opaque background the view draws all of itself, which spares drawing the page
    // under it first.
    if (background.alpha() == 255) m_background = background;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_background.has_value());
}

void NotesTextView::forgetPrepared() {
    m_prepared = QImage();
    m_preparedHighlighted = QImage();
    m_background.reset();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool NotesTextView::hasPreparedPicture() const {
    return !m_prepared.isNull() && m_preparedRevision == document()->revision();
}

bool NotesTextView::fitsPrepared(const QImage& picture, const QRegion& area) {
    if (picture.isNull()) return false;
    if (m_preparedRevision != document()->revision() || m_preparedWidth != viewport()->width()) {
        m_prepared = QImage();
        m_preparedHighlighted = QImage();
        return false;
    }
    // A caret or a selection is drawn by the text edit itself.
    if (hasFocus() || textCursor().hasSelection() || !contentOffset().isNull()) return false;
    const double ratio = picture.devicePixelRatio();
    if (!QRect(QPoint(), picture.deviceIndependentSize().toSize()).contains(area.boundingRect())) return false;
    QPainter painter(viewport());
    // Pixel for pixel only: a picture of another scale, or placed between pixels, would blur.
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
}

void NotesTextView::drawPrepared(const QImage& picture, const QRegion& area) {
    QPainter painter(viewport());
    const double ratio = picture.devicePixelRatio();
    for (const QRect& part : area)
        painter.drawImage(QRectF(part), picture,
                          QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio));
}

std::vector<NotesText::GoToAction> NotesTextView::goToActions() const {
    return NotesText::goToActions(m_blocks, m_marks);
}

bool NotesTextView::performGoTo(const QString& name) {
    for (const auto& action : goToActions()) {
        if (qtText(action.name) != name) continue;
        m_onSeek(action.time);
        return true;
    }
    return false;
}

int NotesTextView::heightForWidth(int width) const {
    if (width <= 0) return -1;
    if (const auto found = m_measured.find(width); found != m_measured.end()) return found->second;
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::max(static_cast<double>(width) - 2 * horizontalInset, narrowestText) + 2 * horizontalInset);
    const int height = static_cast<int>(std::ceil(copy->documentLayout()->documentSize().height()));
    m_measured.emplace(width, height);
    return height;
}

QSize NotesTextView::sizeHint() const {
    return {unproposedWidth, heightForWidth(unproposedWidth)};
}

QSize NotesTextView::minimumSizeHint() const {
    return {static_cast<int>(narrowestText + 2 * horizontalInset), 0};
}

} // namespace tovrin
