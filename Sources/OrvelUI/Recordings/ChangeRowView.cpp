#include "OrvelUI/Recordings/ChangeRowView.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Recordings/LongWords.hpp"
#include "OrvelUI/Recordings/MeasuredHeights.hpp"
#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr int overhang = static_cast<int>(HoverFill::overhang);

void redrawOnThemeChange(QWidget* widget) {
    QObject::connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, widget, qOverload<>(&QWidget::update));
}

} // namespace

// Row text ----------------------------------------------------------------------------------

RowTextLabel::RowTextLabel(const std::string& words, Look look, std::function<void()> open, QWidget* parent)
    : QLabel(parent)
    , m_words(qtText(words))
    , m_look(look)
    , m_open(std::move(open)) {
    setFont(themeFont(look.font));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAccessibleName(m_words);
    switch (look.mode) {
    case ChangeRow::TextMode::button:
        // The words lead to their moment of the recording: a link for a screen reader, pressed
        // as a click, Space or Return does.
        describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
            auto* label = static_cast<RowTextLabel*>(widget);
            return new ItemAccessible(label, {.role = QAccessible::Link, .press = [label] {
                                                  if (label->m_open) label->m_open();
                                              }});
        });
        setCursor(Qt::PointingHandCursor);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setFocusPolicy(Qt::TabFocus); // after the flags, which set a label's own
        break;
    case ChangeRow::TextMode::selectable:
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        LongWords::copyAsWritten(*this);
        break;
    case ChangeRow::TextMode::plain:
        setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    }
    compose();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { compose(); });
}

int RowTextLabel::heightForWidth(int width) const {
    return m_heights.at(width, [this](int asked) { return QLabel::heightForWidth(asked); });
}

void RowTextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_heights.clear();
    QLabel::changeEvent(event);
}

void RowTextLabel::paintEvent(QPaintEvent* event) {
    keepShapes(); // the lines laid out already keep what this drawing shapes,
    QLabel::paintEvent(event);
    keepShapes(); // and so do those it laid out for the first time
}

void RowTextLabel::keepShapes() {
    // A row is drawn again whenever the tint behind it changes (the playhead reaching its moment,
    // the pointer passing), its words unchanged. By default each drawing shapes the words afresh;
    // the label's lines keep their glyphs instead, until the words or the width change.
    auto* words = findChild<QTextDocument*>();
    if (!words) return;
    for (QTextBlock block = words->begin(); block.isValid(); block = block.next())
        if (QTextLayout* lines = block.layout(); lines && !lines->cacheEnabled()) lines->setCacheEnabled(true);
}

void RowTextLabel::mousePressEvent(QMouseEvent* event) {
    if (!m_open) return QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) m_pressed = true;
    event->accept();
}

void RowTextLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_open) return QLabel::mouseReleaseEvent(event);
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) m_open();
}

void RowTextLabel::keyPressEvent(QKeyEvent* event) {
    if (m_open && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_open();
        return;
    }
    QLabel::keyPressEvent(event);
}

void RowTextLabel::compose() {
    const QColor color = themeColor(m_look.color);
    QString words = LongWords::breakable(m_words).toHtmlEscaped();
    words.replace('\n', QStringLiteral("<br>"));
    m_heights.clear();
    setText(QStringLiteral("<div style=\"white-space:pre-wrap; color:%1;%2 line-height:%3px; "
                           "-qt-line-height-type:line-distance;\">%4</div>")
                .arg(color.name(), m_look.struck ? QStringLiteral(" text-decoration:line-through;") : QString())
                .arg(m_look.lineSpacing)
                .arg(words));
}

namespace {

// A single line in a theme font and colour, cut with an ellipsis when it does not fit.
class OneLine final : public QWidget {
public:
    OneLine(QString text, FontStyle font, DynamicColor color, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_color(color) {
        setFont(themeFont(font));
        setAccessibleName(m_text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        redrawOnThemeChange(this);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
    }
    QString shownText() const { return QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(themeColor(m_color));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString m_text;
    DynamicColor m_color;
};

void paintTint(QWidget* widget, const HoverFill& fill) {
    const auto opacity = fill.fillOpacity();
    if (!opacity) return;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), fill.radius, fill.radius);
    QColor color = themeColor(HoverFill::tint);
    color.setAlphaF(static_cast<float>(*opacity));
    painter.fillPath(shape, color);
}

} // namespace

// Hover fill --------------------------------------------------------------------------------

HoverFillWidget::HoverFillWidget(std::optional<HoverFill> fill, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill) {
    setAttribute(Qt::WA_Hover);
    redrawOnThemeChange(this);
}

void HoverFillWidget::paintEvent(QPaintEvent*) {
    if (m_fill) paintTint(this, *m_fill);
}

void HoverFillWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!m_fill) return;
    m_fill->pointerEntered();
    update();
}

void HoverFillWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!m_fill) return;
    m_fill->pointerLeft();
    update();
}

// Change row --------------------------------------------------------------------------------

struct ChangeRowView::Geometry {
    QRect check;
    QRect marker;
    QRect text;
    QRect caption;
    int height = 0;
};

ChangeRowView::ChangeRowView(ChangeRow row, QWidget* parent)
    : HoverFillWidget(row.hover().fill(), parent)
    , m_row(std::move(row)) {
    if (m_row.showsCheck()) {
        m_check = new DoneCheck(m_row.done, m_row.toggle, this);
        m_check->setSubject(qtText(m_row.text));
    }
    switch (m_row.marker()) {
    case ChangeRow::Marker::time: {
        auto* mark = new TimeMark(*m_row.time, [this] { m_row.seekToTime(); }, this);
        mark->setSubject(qtText(m_row.text));
        mark->adjustSize();
        m_marker = mark;
        break;
    }
    case ChangeRow::Marker::number:
        m_marker = new OneLine(qtText(m_row.numberText()), ChangeRow::numberFont, ChangeRow::numberColor, this);
        break;
    case ChangeRow::Marker::none:
        break;
    }
    m_text = new RowTextLabel(m_row.text,
                              {ChangeRow::textFont, m_row.textColor(), m_row.struckThrough(), ChangeRow::lineSpacing,
                               m_row.textMode()},
                              m_row.open, this);
    if (m_row.caption) {
        m_caption = new OneLine(qtText(*m_row.caption), ChangeRow::captionFont, ChangeRow::captionColor, this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text->accessibleName());
}

ChangeRowView::Geometry ChangeRowView::geometry(int width) const {
    Geometry geometry;
    const int padding = static_cast<int>(ChangeRow::verticalPadding);
    const int spacing = static_cast<int>(ChangeRow::spacing);
    const int left = overhang;
    const int right = std::max(left + 1, width - overhang);
    // The first text baseline: everything in the row lines up on it.
    const QFontMetrics textMetrics(themeFont(ChangeRow::textFont));
    const int baseline = padding + textMetrics.ascent();
    int x = left;
    int bottom = padding;
    if (m_check) {
        // The drawn box is 16 points inside a 28-point hit area; its centre rides 4 points above the baseline.
        const int centre = baseline - static_cast<int>(ChangeRow::checkBaselineRise);
        geometry.check = QRect(x - 6, centre - 14, 28, 28);
        x += 16 + spacing;
        bottom = std::max(bottom, centre + 8);
    }
    if (m_marker) {
        const QFontMetrics markerMetrics(themeFont(ChangeRow::numberFont));
        const QSize hint = m_marker->sizeHint();
        const int markerWidth = std::max(static_cast<int>(ChangeRow::markerMinWidth), hint.width());
        geometry.marker = QRect(x, baseline - markerMetrics.ascent(), hint.width(), hint.height());
        x += markerWidth + spacing;
        bottom = std::max(bottom, geometry.marker.bottom() + 1);
    }
    const int columnWidth = std::max(1, right - x);
    // A wrapped label counts the line spacing after its last line too; that space is not the row's.
    const int textHeight = std::max(textMetrics.height(),
                                    m_text->heightForWidth(columnWidth) - static_cast<int>(ChangeRow::lineSpacing));
    geometry.text = QRect(x, padding, columnWidth, textHeight);
    int columnBottom = geometry.text.bottom() + 1;
    if (m_caption) {
        const int captionHeight = m_caption->sizeHint().height();
        geometry.caption = QRect(x, columnBottom + static_cast<int>(ChangeRow::captionSpacing), columnWidth, captionHeight);
        columnBottom = geometry.caption.bottom() + 1;
    }
    bottom = std::max(bottom, columnBottom);
    geometry.height = bottom + padding;
    return geometry;
}

int ChangeRowView::heightForWidth(int width) const { return geometry(width).height; }

QSize ChangeRowView::sizeHint() const {
    const int width = 480;
    return {width, heightForWidth(width)};
}

QSize ChangeRowView::minimumSizeHint() const { return {160, heightForWidth(160)}; }

void ChangeRowView::resizeEvent(QResizeEvent* event) {
    HoverFillWidget::resizeEvent(event);
    place();
}

void ChangeRowView::place() {
    const Geometry geometry = this->geometry(width());
    if (m_check) m_check->setGeometry(geometry.check);
    if (m_marker) m_marker->setGeometry(geometry.marker);
    // The label keeps the room of its trailing line spacing, which draws nothing.
    m_text->setGeometry(geometry.text.adjusted(0, 0, 0, static_cast<int>(ChangeRow::lineSpacing)));
    if (m_caption) m_caption->setGeometry(geometry.caption);
}

// Source header -----------------------------------------------------------------------------

ChangeSourceHeaderView::ChangeSourceHeaderView(ChangeSourceHeader header, MeetingImageStore* images,
                                               Workspace* workspace, QWidget* parent)
    : QAbstractButton(parent)
    , m_header(std::move(header))
    , m_fill(m_header.hoverFill()) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localizedText(ChangeSourceHeader::help));
    setAccessibleName(qtText(m_header.title));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    redrawOnThemeChange(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_header.open) m_header.open();
    });

    const int side = static_cast<int>(ChangeSourceHeader::iconSize);
    const auto icon = m_header.icon();
    if (icon.badge) {
        auto* badge = new MeetingBadgeView(*icon.badge, ChangeSourceHeader::iconSize, this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (images) badge->load(*images);
        m_icon = badge;
        m_showsBadge = true;
    } else {
        m_icon = new SourceIcon(icon.bundleID, side, false, false, workspace, this);
        m_icon->setFixedSize(side, side);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* title = new OneLine(qtText(m_header.title), ChangeSourceHeader::titleFont, ChangeSourceHeader::titleColor, this);
    OneLine* detail = nullptr;
    if (m_header.detail) {
        detail = new OneLine(qtText(*m_header.detail), ChangeSourceHeader::detailFont, ChangeSourceHeader::detailColor, this);
    }
    // The children are placed by hand: icon, title and detail centred on one line.
    auto layoutChildren = [this, title, detail] {
        const int height = this->height();
        int x = overhang;
        m_icon->setGeometry(x, (height - side) / 2, side, side);
        x += side + static_cast<int>(ChangeSourceHeader::iconSpacing);
        const int right = width() - overhang;
        const int titleHeight = title->sizeHint().height();
        const int detailWidth = detail ? detail->sizeHint().width() : 0;
        const int spacing = static_cast<int>(ChangeSourceHeader::titleSpacing);
        const int titleRoom = std::max(0, right - x - (detail ? detailWidth + spacing : 0));
        const int titleWidth = std::min(title->sizeHint().width(), titleRoom);
        title->setGeometry(x, (height - titleHeight) / 2, titleWidth, titleHeight);
        if (detail) {
            const int detailX = x + titleWidth + spacing;
            detail->setGeometry(detailX, (height - titleHeight) / 2, std::max(0, std::min(detailWidth, right - detailX)),
                                titleHeight);
        }
    };
    m_layout = layoutChildren;
}

QSize ChangeSourceHeaderView::sizeHint() const {
    return {320, static_cast<int>(ChangeSourceHeader::minimumHeight)};
}

void ChangeSourceHeaderView::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_layout) m_layout();
}

void ChangeSourceHeaderView::paintEvent(QPaintEvent*) { paintTint(this, m_fill); }

void ChangeSourceHeaderView::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_fill.pointerEntered();
    update();
}

void ChangeSourceHeaderView::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_fill.pointerLeft();
    update();
}

} // namespace tovrin
