#include "OrvelUI/Recordings/ProcessingNoteViews.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr int tickerHeight = 54;
constexpr int tickerWidth = 460;
constexpr int markColumn = 14;

ThemeText* line(const std::string& text, FontStyle font, DynamicColor color, QWidget* parent, bool wraps = true) {
    auto* label = new ThemeText(qtText(text), font, color, parent, Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// A mark centred in the 14-point column before a step's label.
QWidget* markCell(QWidget* mark, QWidget* parent) {
    auto* cell = new QWidget(parent);
    cell->setFixedWidth(markColumn);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    mark->setParent(cell);
    layout->addWidget(mark, 0, Qt::AlignCenter);
    return cell;
}

// A finished step's check, in the label's ink.
class CheckMark final : public QWidget {
public:
    explicit CheckMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(themeColor(Theme::secondaryInk), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(1.5, 5.5), QPointF(4, 8), QPointF(8.5, 2)}));
    }
};

// A step still to come: a 9-point circle outline.
class OpenCircle final : public QWidget {
public:
    explicit OpenCircle(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(themeColor(Theme::border), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

FontStyle systemFont(double size) { return {size, FontStyle::Weight::regular, FontStyle::Design::standard}; }

// Digits of one width, so that a running time does not jitter as it counts.
constexpr FontStyle clockFont{12, FontStyle::Weight::regular, FontStyle::Design::monospaced};

} // namespace

TickingText::TickingText(std::function<std::optional<std::string>()> text, FontStyle font, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new ThemeText(QString(), font, Theme::secondaryInk, this, Qt::PlainText);
    layout->addWidget(m_label);
    refresh();
}

TickingText::~TickingText() {
    if (m_timer) ThemeEnvironment::current().mainQueue().cancel(*m_timer);
}

void TickingText::refresh() {
    const auto text = m_text();
    m_label->setText(text ? qtText(*text) : QString());
    m_label->setVisible(text.has_value());
}

void TickingText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    if (!m_timer)
        m_timer = ThemeEnvironment::current().mainQueue().every(std::chrono::seconds(1), [this] { refresh(); });
}

void TickingText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_timer) ThemeEnvironment::current().mainQueue().cancel(*m_timer);
    m_timer.reset();
}

LiveTickerView::LiveTickerView(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_change(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
    setFixedHeight(tickerHeight);
    setMaximumWidth(tickerWidth);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString()); // decoration: the step's label says what happens
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
}

QSize LiveTickerView::sizeHint() const { return {tickerWidth, tickerHeight}; }

void LiveTickerView::setText(QString text) {
    if (text == m_text) return;
    m_former = m_text;
    m_text = std::move(text);
    if (ThemeEnvironment::current().reduceMotion()) {
        m_change.stop();
        m_progress = 1;
        update();
        return;
    }
    m_progress = 0;
    m_change.start(std::chrono::milliseconds(350), Easing::easeOut, Animation::Repeat::once, [this](double value) {
        m_progress = value;
        update();
    });
}

void LiveTickerView::paintText(QPainter& painter, const QString& text, double opacity) {
    QFont font = themeFont(systemFont(12));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineWidth = std::min<double>(width(), tickerWidth);
    double height = 0;
    const double leading = 3;
    layout.beginLayout();
    for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
        textLine.setLineWidth(lineWidth);
        textLine.setPosition(QPointF(0, height));
        height += textLine.height() + leading;
    }
    layout.endLayout();
    height = std::max(0.0, height - leading);
    painter.setOpacity(opacity);
    painter.setPen(themeColor(Theme::secondaryInk));
    // The last lines stand at the bottom edge; earlier ones run off the top.
    layout.draw(&painter, QPointF(0, tickerHeight - height));
    painter.setOpacity(1);
}

void LiveTickerView::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
        QPainter painter(&buffer);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (m_progress < 1 && !m_former.isEmpty()) paintText(painter, m_former, 1 - m_progress);
        paintText(painter, m_text, m_progress);
        // Fully there at the top, nearly gone at the bottom.
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, QColor(0, 0, 0, 255));
        fade.setColorAt(0.4, QColor(0, 0, 0, 191));
        fade.setColorAt(1, QColor(0, 0, 0, 13));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(buffer.rect(), fade);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

LiveStepsView::LiveStepsView(RecordingLive::Step current, std::optional<Date> since, bool compact, bool provisional,
                             std::optional<std::string> ticker, QWidget* parent)
    : QWidget(parent) {
    const LiveStepsContent content = LiveStepsContent::make(current, compact, provisional, std::move(ticker));
    auto* stack = new QVBoxLayout(this);
    const int margin = compact ? 0 : 8;
    stack->setContentsMargins(0, margin, 0, margin);
    stack->setSpacing(10);
    const FontStyle font = systemFont(compact ? 12 : 14);
    QStringList spoken;
    for (const auto& row : content.rows) {
        auto* entry = new QWidget(this);
        auto* line_ = new QHBoxLayout(entry);
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setSpacing(8);
        QWidget* mark = nullptr;
        switch (row.mark) {
        case LiveStepsContent::Row::Mark::done: mark = new CheckMark(nullptr); break;
        case LiveStepsContent::Row::Mark::current: mark = new ProgressRing(ProgressRing::Size::mini); break;
        case LiveStepsContent::Row::Mark::upcoming: mark = new OpenCircle(nullptr); break;
        }
        line_->addWidget(markCell(mark, entry));
        line_->addWidget(line(row.label, font, row.current ? Theme::ink : Theme::secondaryInk, entry, false));
        spoken << qtText(row.label);
        if (row.current && since) {
            line_->addWidget(new TickingText(
                [since = *since] { return LiveStepsContent::runningTime(since, ThemeEnvironment::current().clock().now()); },
                clockFont, entry));
        }
        line_->addStretch(1);
        stack->addWidget(entry);
        if (row.current && content.ticker) {
            auto* indented = new QWidget(this);
            auto* indent = new QHBoxLayout(indented);
            indent->setContentsMargins(22, 0, 0, 0);
            indent->addWidget(new LiveTickerView(qtText(*content.ticker), indented));
            stack->addWidget(indented);
        }
    }
    setAccessibleName(spoken.join(", "));
}

ImprovingNoteView::ImprovingNoteView(std::optional<RecordingLive::Preparation> preparing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(markCell(new ProgressRing(ProgressRing::Size::mini), this));
    row->addWidget(line(localized(improvingNoteText), systemFont(12), Theme::secondaryInk, this, false));
    if (preparing) {
        row->addWidget(new TickingText(
            [preparing = *preparing] { return preparingLeftText(preparing, ThemeEnvironment::current().clock().now()); },
            systemFont(12), this));
    }
    row->addStretch(1);
    setAccessibleName(localizedText(improvingNoteText));
}

StageNoteView::StageNoteView(const StageNoteContent& content, std::function<void()> redo, QWidget* parent,
                             std::function<void()> openSettings)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(10);
    const FontStyle font = systemFont(14);
    using Form = StageNoteContent::Form;
    switch (content.form) {
    case Form::text: stack->addWidget(line(content.text, font, Theme::ink, this)); break;
    case Form::secondary: stack->addWidget(line(content.text, font, Theme::secondaryInk, this)); break;
    case Form::running: {
        auto* running = new QWidget(this);
        auto* row = new QHBoxLayout(running);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new ProgressRing(ProgressRing::Size::small, running));
        row->addWidget(line(content.text, font, Theme::ink, running), 1);
        stack->addWidget(running);
        break;
    }
    case Form::failure: {
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(line(content.text, font, Theme::ink, header), 1, Qt::AlignTop);
        row->addSpacing(8);
        if (content.button) {
            auto* button = new QuietButton(qtText(*content.button), QuietButton::Border::bordered, Theme::ink, header);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(button, &QAbstractButton::clicked, this, [redo] {
                if (redo) redo();
            });
            row->addWidget(button, 0, Qt::AlignTop);
        }
        if (content.settingsButton) {
            auto* button =
                new QuietButton(qtText(*content.settingsButton), QuietButton::Border::bordered, Theme::ink, header);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(button, &QAbstractButton::clicked, this, [openSettings] {
                if (openSettings) openSettings();
            });
            row->addWidget(button, 0, Qt::AlignTop);
        }
        stack->addWidget(header);
        if (content.detail) stack->addWidget(line(*content.detail, systemFont(12), Theme::secondaryInk, this));
        break;
    }
    }
}

} // namespace tovrin
