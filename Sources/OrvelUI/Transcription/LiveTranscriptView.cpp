#include "OrvelUI/Transcription/LiveTranscriptView.hpp"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelUI/MenuBar/PillBlocks.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

using namespace LiveTranscriptRows;
using Kind = LiveTranscriptRowModel::Kind;

constexpr double panelWidth = 360;
constexpr double panelHeight = 300;
constexpr double headerHeight = 34;
constexpr double padding = 12;
constexpr double rowSpacing = 8;
constexpr double farSide = 40; // no bubble comes closer to the opposite edge
constexpr double bubbleRadius = 10;
constexpr double typingWidth = 12 + 5 + 4 + 5 + 4 + 5 + 12;
constexpr double typingHeight = 28;

QFont labelFont() { return themeFont(11, FontStyle::Weight::semibold); }
// 12.5 points, drawn at the nearest whole pixel size.
QFont bubbleFont() { return themeFont(12.5, FontStyle::Weight::regular); }
QString textOf(std::string_view key) { return qtText(LiveTranscriptRows::text(key)); }

// Lays `text` out in lines at most `width` wide; the height it takes.
double wrappedHeight(const QString& text, double width, QTextLayout& layout) {
    layout.setText(text);
    layout.setFont(bubbleFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return std::ceil(y);
}

double naturalWidth(const QTextLayout& layout) {
    double widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return std::ceil(widest);
}

// The "Latest" control over the bottom of the list.
class JumpControl final : public QAbstractButton {
public:
    JumpControl(PillPalette palette, QWidget* parent)
        : QAbstractButton(parent)
        , m_palette(palette) {
        setText(textOf("Latest"));
        setAccessibleName(textOf("Jump to the latest line"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        const double width = 10 + 9 + 4 + QFontMetricsF(font()).horizontalAdvance(text()) + 10;
        setFixedSize(static_cast<int>(std::ceil(width)) + 8, 24 + 6); // room for the shadow
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule(4, 1, width() - 8, 24);
        painter.setPen(Qt::NoPen);
        for (int i = 3; i >= 1; --i) {
            painter.setBrush(withOpacity(pillColor(m_palette.shadow()), 0.25));
            painter.drawPath(capsulePath(capsule.adjusted(-i * 0.7, -i * 0.7 + 1, i * 0.7, i * 0.7 + 1)));
        }
        painter.setBrush(pillColor(m_palette.surface()));
        painter.drawPath(capsulePath(capsule));
        strokeInside(painter, capsule, 1, pillColor(m_palette.border()), Outline::capsule);
        const QColor ink = pillColor(m_palette.primaryText());
        // A downward arrow, then the word.
        const double ax = capsule.left() + 10 + 4.5;
        const double my = capsule.center().y();
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(ax, my - 4.5), QPointF(ax, my + 4));
        painter.drawPolyline(QPolygonF({QPointF(ax - 3.5, my + 0.5), QPointF(ax, my + 4), QPointF(ax + 3.5, my + 0.5)}));
        painter.setFont(font());
        painter.drawText(QRectF(capsule.left() + 10 + 9 + 4, capsule.top(), capsule.width(), 24),
                         static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), text());
    }

private:
    PillPalette m_palette;
};

} // namespace

void LiveTranscriptRowModel::update(const std::vector<LiveTurn>& turns, const std::optional<LiveSpeakers::Who>& pending) {
    // Rows follow the turns by position: the first that differs and everything after it is
    // measured again; a list that only grows keeps every height it had.
    std::size_t same = 0;
    while (same < turns.size() && same < m_turns.size() && turns[same] == m_turns[same]) ++same;
    const bool grew = same == m_turns.size();
    const int before = rowCount();
    m_turns = turns;
    m_pending = pending;
    const int after = rowCount();
    if (onRowsChanged) onRowsChanged(static_cast<int>(same));
    if (grew && after >= before) {
        if (after > before) {
            beginInsertRows({}, before, after - 1);
            endInsertRows();
        }
        Q_EMIT dataChanged(index(static_cast<int>(same)), index(after - 1));
    } else {
        beginResetModel();
        endResetModel();
    }
}

int LiveTranscriptRowModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(m_turns.size()) + (m_pending ? 1 : 0);
}

LiveTranscriptRowModel::Kind LiveTranscriptRowModel::kind(int row) const {
    return row < static_cast<int>(m_turns.size()) ? Kind::turn : Kind::typing;
}

QVariant LiveTranscriptRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Kind rowKind = kind(index.row());
    if (role == Qt::DisplayRole && rowKind == Kind::turn) return qtText(turn(index.row()).text);
    if (role == Qt::AccessibleTextRole) {
        if (rowKind == Kind::turn) return qtText(turnAccessibilityLabel(turn(index.row())));
        if (rowKind == Kind::typing && m_pending) return qtText(typingAccessibilityLabel(*m_pending));
    }
    return {};
}

// The lines are read, never chosen: the list takes neither the keyboard nor a selection, so
// no line says it could.
Qt::ItemFlags LiveTranscriptRowModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

LiveTranscriptDelegate::LiveTranscriptDelegate(const LiveTranscriptRowModel& rows, PillPalette palette, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_palette(palette) {}

void LiveTranscriptDelegate::forget(int fromRow) {
    for (auto& [width, heights] : m_heights)
        if (fromRow < static_cast<int>(heights.size())) heights.resize(static_cast<std::size_t>(std::max(0, fromRow)));
}

QSize LiveTranscriptDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const int width = option.rect.width() > 0 ? option.rect.width() : static_cast<int>(panelWidth);
    auto& heights = m_heights[width];
    // The room under the last row is its own, not a row of the list's: a screen reader would
    // name an empty item. It is added as the list is measured, so it moves on with the last row.
    const int room = row + 1 == m_rows.rowCount() ? static_cast<int>(std::ceil(1 + padding)) : 0;
    const auto slot = static_cast<std::size_t>(row);
    if (slot < heights.size() && heights[slot] > 0) return {width, heights[slot] + room};
    double height = row == 0 ? padding : 0;
    const auto& who = m_rows.kind(row) == Kind::turn ? m_rows.turn(row).who : *m_rows.pending();
    if (speakerLabel(who)) height += QFontMetricsF(labelFont()).height() + 3;
    if (m_rows.kind(row) == Kind::typing) {
        height += typingHeight;
    } else {
        QTextLayout layout;
        const double textWidth = width - 2 * padding - farSide - 20;
        height += wrappedHeight(qtText(m_rows.turn(row).text), std::max(20.0, textWidth), layout) + 14;
    }
    height += rowSpacing;
    const int result = static_cast<int>(std::ceil(height));
    if (slot >= heights.size()) heights.resize(slot + 1, 0);
    heights[slot] = result;
    return {width, result + room};
}

void LiveTranscriptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const Kind rowKind = m_rows.kind(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const auto& who = rowKind == Kind::turn ? m_rows.turn(row).who : *m_rows.pending();
    const bool mine = who.kind == LiveSpeakers::Who::Case::me;
    const double left = option.rect.left() + padding;
    const double right = option.rect.right() + 1 - padding;
    double y = option.rect.top() + (row == 0 ? padding : 0);
    const auto label = speakerLabel(who);
    if (label) {
        QColor color = pillColor(speakerColor(who, m_palette));
        if (rowKind == Kind::typing) color = withOpacity(color, 0.7);
        const QFontMetricsF metrics(labelFont());
        painter->setFont(labelFont());
        painter->setPen(color);
        const QRectF box(left, y, right - left, metrics.height());
        painter->drawText(box, static_cast<int>((mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
                          metrics.elidedText(qtText(*label), Qt::ElideRight, box.width() - farSide));
        y += metrics.height() + 3;
    }
    painter->setPen(Qt::NoPen);
    if (rowKind == Kind::typing) {
        const QRectF bubble(mine ? right - typingWidth : left, y, typingWidth, typingHeight);
        painter->setBrush(pillColor(typingFill(m_palette)));
        painter->drawRoundedRect(bubble, bubbleRadius, bubbleRadius);
        for (int i = 0; i < 3; ++i) {
            painter->setBrush(withOpacity(pillColor(m_palette.secondaryText()), dots[static_cast<std::size_t>(i)]));
            painter->drawEllipse(QRectF(bubble.left() + 12 + i * 9, bubble.center().y() - 2.5, 5, 5));
        }
    } else {
        QTextLayout layout;
        const double maxText = std::max(20.0, right - left - farSide - 20);
        const double textHeight = wrappedHeight(qtText(m_rows.turn(row).text), maxText, layout);
        const double bubbleWidth = naturalWidth(layout) + 20;
        const QRectF bubble(mine ? right - bubbleWidth : left, y, bubbleWidth, textHeight + 14);
        painter->setBrush(pillColor(turnFill(who, m_palette)));
        painter->drawRoundedRect(bubble, bubbleRadius, bubbleRadius);
        painter->setPen(pillColor(m_palette.primaryText()));
        layout.draw(painter, bubble.topLeft() + QPointF(10, 7));
    }
    painter->restore();
}

LiveTranscriptView::LiveTranscriptView(std::shared_ptr<LiveMeeting> meeting, std::function<void(bool inside)> hover,
                                       QWidget* parent)
    : QWidget(parent)
    , m_meeting(std::move(meeting))
    , m_hover(std::move(hover))
    , m_palette{ThemeEnvironment::current().scheme()}
    , m_delegate(new LiveTranscriptDelegate(m_rows, m_palette, this))
    , m_list(new QListView(this))
    , m_jump(new JumpControl(m_palette, this))
    , m_notesTip(new QWidget(this))
    , m_waiting(new QWidget(this))
    , m_scroll(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock(), 0) {
    setFixedSize(static_cast<int>(panelWidth), static_cast<int>(panelHeight));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    m_rows.onRowsChanged = [this](int from) { m_delegate->forget(from); };
    m_list->setModel(&m_rows);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setAccessibleName(textOf("Live transcript"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet("QListView { background: transparent; }");
    // A thin bar over the list's edge, in the grey of the secondary text.
    const QColor handle = withOpacity(pillColor(m_palette.secondaryText()), 0.5);
    m_list->verticalScrollBar()->setStyleSheet(
        QString("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 2px 2px 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.name(QColor::HexArgb)));
    m_list->setGeometry(0, static_cast<int>(headerHeight + 1), static_cast<int>(panelWidth),
                        static_cast<int>(panelHeight - headerHeight - 1 - 7)); // inside the rounded bottom
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    auto* bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { geometryChanged(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { geometryChanged(); });
    connect(bar, &QScrollBar::sliderPressed, this, [this] { setPhase(TranscriptFollow::Phase::interacting); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { setPhase(TranscriptFollow::Phase::idle); });
    connect(static_cast<QAbstractButton*>(m_jump), &QAbstractButton::clicked, this,
            [this] { applyFollow(m_follow.jump()); });
    m_scroll.onChange = [this] {
        auto* scrollBar = m_list->verticalScrollBar();
        scrollBar->setValue(static_cast<int>(std::lround(m_scroll.value())));
        if (m_scroll.value() == m_scroll.target() && m_animating) {
            m_animating = false;
            setPhase(TranscriptFollow::Phase::idle);
        }
    };
    m_jump->hide();
    const QFontMetricsF notesMetrics(themeFont(11, FontStyle::Weight::regular));
    const int notesWidth = static_cast<int>(std::ceil(notesMetrics.horizontalAdvance(textOf("Notes up to date"))));
    m_notesTip->setGeometry(static_cast<int>(panelWidth) - 14 - notesWidth, 0, notesWidth, static_cast<int>(headerHeight));
    m_notesTip->setToolTip(textOf("Notes are written as the meeting goes on, so they are ready when it ends."));
    // The panel never takes the keyboard, so a screen reader meets its words by reading it: the
    // words it draws in the header and in place of the lines are texts with those words as
    // their names, where a nameless filler would be passed over.
    const auto describeAsText = [](QWidget& widget, const QString& words) {
        widget.setAccessibleName(words);
        describeForAccessibility(widget, [](QWidget* text) { return new QAccessibleWidget(text, QAccessible::StaticText); });
    };
    describeAsText(*m_notesTip, textOf("Notes up to date"));
    m_waiting->setGeometry(m_list->geometry());
    m_waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    describeAsText(*m_waiting, textOf("Lines appear here as they’re transcribed."));
    if (m_meeting) m_meetingConnection = m_meeting->changed.connect([this] { refresh(); });
    refresh();
}

LiveTranscriptView::~LiveTranscriptView() {
    auto& queue = ThemeEnvironment::current().mainQueue();
    if (m_userScrollEnd) queue.cancel(*m_userScrollEnd);
    if (m_dotsTimer) queue.cancel(*m_dotsTimer);
}

void LiveTranscriptView::refresh() {
    const std::vector<LiveTurn> none;
    const auto& turns = m_meeting ? m_meeting->turns() : none;
    const std::optional<LiveSpeakers::Who> pending = m_meeting ? m_meeting->pending() : std::nullopt;
    const bool hadList = !m_list->isHidden();
    m_rows.update(turns, pending);
    const bool placeholder = turns.empty() && !pending;
    m_list->setVisible(!placeholder);
    m_waiting->setVisible(placeholder);
    // The waiting line is drawn, so a screen reader hears it from the panel itself.
    setAccessibleDescription(placeholder ? textOf("Lines appear here as they’re transcribed.") : QString());
    m_notesTip->setVisible(m_meeting && m_meeting->notesRuns() >= 1);
    m_jump->setVisible(!placeholder && !m_follow.following);

    // The typing dots pulse while someone is heard, unless motion is reduced.
    auto& queue = ThemeEnvironment::current().mainQueue();
    const bool animate = pending && !ThemeEnvironment::current().reduceMotion();
    if (animate && !m_dotsTimer) {
        m_dotsStart = secondsOf(ThemeEnvironment::current().clock().uptime());
        m_delegate->dots = {0.3, 0.3, 0.3};
        m_dotsTimer = queue.every(std::chrono::milliseconds(50), [this] { stepDots(); });
    } else if (!animate) {
        if (m_dotsTimer) queue.cancel(*m_dotsTimer);
        m_dotsTimer.reset();
        m_delegate->dots = {0.6, 0.6, 0.6};
    }

    if (placeholder) {
        update();
        return;
    }
    // A list that appears is put at its end at once; new lines are followed while following.
    if (!hadList || !m_shownBefore) {
        m_shownBefore = true;
        scrollToEnd(false);
    } else if (m_follow.following) {
        scrollToEnd(!ThemeEnvironment::current().reduceMotion());
    }
    update();
}

void LiveTranscriptView::stepDots() {
    const double t = secondsOf(ThemeEnvironment::current().clock().uptime()) - m_dotsStart;
    for (std::size_t i = 0; i < 3; ++i) {
        const double local = t - 0.2 * static_cast<double>(i);
        if (local <= 0) {
            m_delegate->dots[i] = 0.3;
            continue;
        }
        // Up over 0.6 s, back over 0.6 s, for as long as the row is shown.
        const double cycle = std::fmod(local, 1.2) / 0.6;
        const double progress = cycle <= 1 ? cycle : 2 - cycle;
        m_delegate->dots[i] = 0.3 + 0.7 * PillTween::eased(PillTween::Curve::easeInOut, progress);
    }
    m_list->viewport()->update();
}

void LiveTranscriptView::scrollToEnd(bool animated) {
    m_list->doItemsLayout();
    auto* bar = m_list->verticalScrollBar();
    if (!animated) {
        m_scroll.jump(bar->maximum());
        bar->setValue(bar->maximum());
        return;
    }
    m_animating = true;
    setPhase(TranscriptFollow::Phase::animating);
    m_scroll.jump(bar->value());
    m_scroll.animate(bar->maximum(), 0.2, PillTween::Curve::easeOut);
}

void LiveTranscriptView::settle() {
    auto* bar = m_list->verticalScrollBar();
    if (m_animating) {
        m_scroll.jump(m_scroll.target());
        bar->setValue(bar->maximum());
    }
    if (m_userScrollEnd) {
        ThemeEnvironment::current().mainQueue().cancel(*m_userScrollEnd);
        m_userScrollEnd.reset();
        setPhase(TranscriptFollow::Phase::idle);
    }
}

void LiveTranscriptView::setPhase(TranscriptFollow::Phase phase) { applyFollow(m_follow.phaseChanged(phase)); }

void LiveTranscriptView::geometryChanged() {
    auto* bar = m_list->verticalScrollBar();
    applyFollow(m_follow.geometryChanged(bar->maximum() - bar->value() <= 24));
}

void LiveTranscriptView::applyFollow(bool scroll) {
    m_jump->setVisible(!m_list->isHidden() && !m_follow.following);
    m_jump->move((width() - m_jump->width()) / 2, height() - 10 - 24 - 5);
    m_jump->raise();
    if (scroll) scrollToEnd(!ThemeEnvironment::current().reduceMotion());
}

bool LiveTranscriptView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool userScroll = type == QEvent::Wheel || type == QEvent::TouchUpdate || type == QEvent::TouchBegin ||
                            (type == QEvent::KeyPress && watched == m_list);
    if (userScroll) {
        // The user scrolls while the wheel, keys or fingers move the list and for 150 ms after.
        auto& queue = ThemeEnvironment::current().mainQueue();
        if (m_userScrollEnd) queue.cancel(*m_userScrollEnd);
        if (!m_follow.userScrolling) setPhase(TranscriptFollow::Phase::interacting);
        m_userScrollEnd = queue.after(std::chrono::milliseconds(150), [this] {
            m_userScrollEnd.reset();
            setPhase(TranscriptFollow::Phase::idle);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void LiveTranscriptView::enterEvent(QEnterEvent* event) {
    if (m_hover) m_hover(true);
    QWidget::enterEvent(event);
}

void LiveTranscriptView::leaveEvent(QEvent* event) {
    if (m_hover) m_hover(false);
    QWidget::leaveEvent(event);
}

void LiveTranscriptView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF panel(0, 0, panelWidth, panelHeight);
    QPainterPath shape;
    shape.addRoundedRect(panel, 14, 14);
    painter.fillPath(shape, pillColor(m_palette.surface()));

    // The header: the title, and on the right whether the notes keep up.
    painter.setPen(pillColor(m_palette.primaryText()));
    painter.setFont(themeFont(12, FontStyle::Weight::semibold));
    painter.drawText(QRectF(14, 0, panelWidth - 28, headerHeight), static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter),
                     textOf("Live transcript"));
    if (m_meeting && m_meeting->notesRuns() >= 1) {
        painter.setPen(pillColor(m_palette.secondaryText()));
        painter.setFont(themeFont(11, FontStyle::Weight::regular));
        painter.drawText(QRectF(14, 0, panelWidth - 28, headerHeight),
                         static_cast<int>(Qt::AlignRight | Qt::AlignVCenter), textOf("Notes up to date"));
    }
    painter.fillRect(QRectF(0, headerHeight, panelWidth, 1), pillColor(m_palette.border()));

    if (m_list->isHidden()) {
        painter.setPen(pillColor(m_palette.secondaryText()));
        painter.setFont(themeFont(12, FontStyle::Weight::regular));
        painter.drawText(QRectF(24, headerHeight + 1 + 24, panelWidth - 48, panelHeight - headerHeight - 1 - 48),
                         static_cast<int>(Qt::AlignCenter | Qt::TextWordWrap),
                         textOf("Lines appear here as they’re transcribed."));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pillColor(m_palette.border()), 1));
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
}

} // namespace tovrin
