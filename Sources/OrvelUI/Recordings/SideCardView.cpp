#include "OrvelUI/Recordings/SideCardView.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Recordings/LongWords.hpp"
#include "OrvelUI/Recordings/MeasuredHeights.hpp"
#include "OrvelUI/Recordings/TaskRowView.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr int rowOutset = 6;
constexpr FontStyle countText{12, FontStyle::Weight::regular, FontStyle::Design::standard};

// The card's title with its count and chevron; inert below two items.
// A row's wrapped, selectable text, which remembers its heights for the widths asked.
class RowBody final : public MeasuredText {
public:
    RowBody(const QString& text, QWidget* parent)
        : MeasuredText(text, Theme::body, Theme::ink, parent, Qt::PlainText) {
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        LongWords::copyAsWritten(*this);
    }
};

// How a screen reader meets a card's title: a button that shows or hides the card's rows,
// heard as open or shut, from two items on; below two a heading, which offers nothing to press.
class CardTitleAccessible final : public ItemAccessible {
public:
    CardTitleAccessible(QAbstractButton* title, bool toggles, bool collapsed)
        : ItemAccessible(title, {.role = toggles ? QAccessible::Button : QAccessible::Heading,
                                 .press = toggles ? std::function<void()>([title] { title->click(); }) : nullptr})
        , m_toggles(toggles)
        , m_collapsed(collapsed) {}

    QAccessible::State state() const override {
        QAccessible::State state = ItemAccessible::state();
        state.focusable = m_toggles;
        if (m_toggles) {
            state.expandable = true;
            state.expanded = !m_collapsed;
            state.collapsed = m_collapsed;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description && !m_toggles) return QString();
        return ItemAccessible::text(kind);
    }

private:
    bool m_toggles;
    bool m_collapsed;
};

class CardTitleButton final : public ThemedButton {
public:
    CardTitleButton(const QString& title, int count, bool collapsed, QWidget* parent)
        : ThemedButton(parent)
        , m_title(title)
        , m_count(count)
        , m_collapsed(collapsed) {
        describeForAccessibility(*this, [count, collapsed](QWidget* widget) -> QAccessibleInterface* {
            return new CardTitleAccessible(static_cast<QAbstractButton*>(widget), count >= 2, collapsed);
        });
        setText(title);
        // As wide as its words on one line where there is room; narrower, they wrap.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(count >= 2 ? title + QStringLiteral(", ") + QString::number(count) : title);
        setAccessibleDescription(localizedText(collapsed ? "Show" : "Hide"));
        if (count < 2) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setFocusPolicy(Qt::NoFocus);
        } else {
            setCursor(Qt::PointingHandCursor);
        }
    }

    QSize sizeHint() const override {
        const double width = QFontMetricsF(themeFont(Theme::subheading)).horizontalAdvance(m_title) + trailing();
        return {static_cast<int>(std::ceil(width)) + 1, 28};
    }
    QSize minimumSizeHint() const override { return {static_cast<int>(std::ceil(trailing())) + 40, 28}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto lines = wrapped(width);
        return 28 + static_cast<int>(std::ceil((lines.size() - 1) * QFontMetricsF(themeFont(Theme::subheading)).lineSpacing()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = 28; // the first line's band, where the count and chevron stand too
        painter.setFont(themeFont(Theme::subheading));
        painter.setPen(themeColor(Theme::ink));
        const QFontMetricsF metrics(painter.font());
        const auto lines = wrapped(width());
        double titleWidth = 0;
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const double top = index * metrics.lineSpacing();
            painter.drawText(QRectF(0, top, width(), h), Qt::AlignLeft | Qt::AlignVCenter, lines[index]);
            if (index == 0) titleWidth = metrics.horizontalAdvance(lines[index]);
        }
        if (m_count < 2) return;
        double x = titleWidth + 6;
        painter.setFont(themeFont(countText));
        painter.setPen(themeColor(Theme::secondaryInk));
        const QString number = QString::number(m_count);
        const double numberWidth = QFontMetricsF(painter.font()).horizontalAdvance(number);
        painter.drawText(QRectF(x, 0, numberWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter, number);
        x += numberWidth + 6;
        // Pointing down while open, to the right while collapsed.
        const QRectF chevron(x, (h - 8) / 2, 8, 8);
        painter.save();
        painter.translate(chevron.center());
        if (m_collapsed) painter.rotate(-90);
        painter.translate(-chevron.center());
        drawSymbol(painter, "chevron.down", chevron, themeColor(Theme::secondaryInk), 1.8);
        painter.restore();
    }

private:
    // The room the count and the chevron take after the title's first line.
    double trailing() const {
        if (m_count < 2) return 0;
        return 6 + QFontMetricsF(themeFont(countText)).horizontalAdvance(QString::number(m_count)) + 6 + 8;
    }

    // The title's lines at `width`: between words, and inside a word longer than the line.
    QStringList wrapped(int width) const {
        QTextLayout layout(m_title, themeFont(Theme::subheading));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width - trailing() - 1));
            lines << m_title.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.isEmpty()) lines << QString();
        return lines;
    }

    QString m_title;
    int m_count;
    bool m_collapsed;
};

// The dot of an unnumbered row, centred on the first line of its text.
class RowDot final : public QWidget {
public:
    RowDot(int lineHeight, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, lineHeight);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(Theme::secondaryInk));
        painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), 2, 2);
    }
};

} // namespace

SideCardView::SideCardView(const std::string& title, int count, bool collapsed, std::function<void()> toggleCollapsed,
                           QWidget* parent)
    : QWidget(parent)
    , m_collapsed(collapsed) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    m_header = new QHBoxLayout(header);
    m_header->setContentsMargins(14, 8, 14, collapsed ? 8 : 2);
    m_header->setSpacing(6);
    m_title = new CardTitleButton(qtText(title), count, collapsed, header);
    if (count >= 2)
        connect(m_title, &QAbstractButton::clicked, this, [toggle = std::move(toggleCollapsed)] {
            if (toggle) toggle();
        });
    m_header->addWidget(m_title, 0, Qt::AlignVCenter);
    m_header->addStretch(1);
    layout->addWidget(header);
    if (!collapsed) {
        m_body = new QWidget(this);
        m_rows = new QVBoxLayout(m_body);
        // Rows of their own kind reach 6 points into this padding; task rows are inset by it.
        m_rows->setContentsMargins(14 - rowOutset, 0, 14 - rowOutset, 8);
        m_rows->setSpacing(0);
        layout->addWidget(m_body);
    }
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void SideCardView::addAccessory(QWidget* accessory) {
    if (m_collapsed) {
        accessory->hide();
        accessory->setParent(nullptr);
        accessory->deleteLater();
        return;
    }
    accessory->setParent(m_header->parentWidget());
    m_header->addWidget(accessory, 0, Qt::AlignVCenter);
}

void SideCardView::addRow(QWidget* row) {
    if (!m_rows) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
        return;
    }
    row->setParent(m_body);
    // These rows reach past the text into the card's padding by themselves.
    if (dynamic_cast<SideRowView*>(row) || dynamic_cast<TaskRowView*>(row)) {
        m_rows->addWidget(row);
        return;
    }
    auto* inset = new QWidget(m_body);
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(rowOutset, 0, rowOutset, 0);
    row->setParent(inset);
    layout->addWidget(row);
    m_rows->addWidget(inset);
}

void SideCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, themeColor(Theme::surface));
    QPainterPath edge;
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.strokePath(edge, QPen(themeColor(Theme::hairline), 1));
}

SideRowView::SideRowView(std::optional<std::string> marker, const std::string& text, std::optional<double> time,
                         bool highlighted, std::function<void(double)> seek, QWidget* parent)
    : QWidget(parent)
    , m_highlighted(highlighted)
    , m_text(text)
    , m_time(time) {
    auto* layout = new QHBoxLayout(this);
    // The row reaches 6 points past the text on either side, where its tint shows.
    layout->setContentsMargins(rowOutset, 7, rowOutset, 7);
    layout->setSpacing(8);
    const QFont bodyFont = themeFont(Theme::body);
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(bodyFont).height()));
    if (marker) {
        auto* number = new ThemeText(qtText(*marker), Theme::body, Theme::secondaryInk, this, Qt::PlainText);
        number->setMinimumWidth(14);
        layout->addWidget(number, 0, Qt::AlignTop);
    } else {
        layout->addWidget(new RowDot(lineHeight, this), 0, Qt::AlignTop);
    }
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    stack->addWidget(new RowBody(qtText(text), column));
    if (time) {
        auto* mark = new TimeMark(*time, [seek = std::move(seek), at = *time] {
            if (seek) seek(at);
        }, column);
        mark->setSubject(qtText(text));
        stack->addWidget(mark, 0, Qt::AlignLeft);
    }
    layout->addWidget(column, 1);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void SideRowView::paintEvent(QPaintEvent*) {
    if (!m_highlighted) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, themeColor(Theme::hoverFill));
}

} // namespace tovrin
