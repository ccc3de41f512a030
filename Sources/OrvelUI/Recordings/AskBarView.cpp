#include "OrvelUI/Recordings/AskBarView.hpp"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

int whole(double points) { return static_cast<int>(std::lround(points)); }

} // namespace

// A chip: an outlined capsule with an optional small symbol and a one-line label, at its
// ideal width.
class AskBarChip final : public ThemedButton {
public:
    AskBarChip(QWidget* parent)
        : ThemedButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    void show(QString symbol, QString label, double padding) {
        m_symbol = std::move(symbol);
        m_label = std::move(label);
        m_padding = padding;
        setText(m_label);
        updateGeometry();
        update();
    }

    // The symbol and the label side by side, without the padding.
    double contentWidth() const {
        double width = 0;
        if (!m_symbol.isEmpty()) width += symbolSide;
        if (!m_label.isEmpty()) {
            if (width > 0) width += 5;
            width += QFontMetricsF(themeFont(AskBar::chipFont)).horizontalAdvance(m_label);
        }
        return width;
    }
    double idealWidth() const { return std::max(AskBar::chipMinimumWidth, std::ceil(contentWidth() + 2 * m_padding)); }
    QSize sizeHint() const override { return {static_cast<int>(idealWidth()), whole(AskBar::chipHeight)}; }
    const QString& label() const { return m_label; }
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(enabledOpacity());
        const QRectF bounds = rect();
        if (hovering() || isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
        const QColor ink = themeColor(Theme::ink);
        double x = (bounds.width() - contentWidth()) / 2;
        if (!m_symbol.isEmpty()) {
            drawSymbol(painter, m_symbol, QRectF(x, (bounds.height() - symbolSide) / 2, symbolSide, symbolSide), ink, 1.6);
            x += symbolSide + 5;
        }
        if (m_label.isEmpty()) return;
        painter.setFont(themeFont(AskBar::chipFont));
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }

private:
    static constexpr double symbolSide = 10;
    QString m_symbol;
    QString m_label;
    double m_padding = AskBar::chipPadding;
};

// The round send button: an upward arrow on an ink disc.
class AskBarSendButton final : public ThemedButton {
public:
    explicit AskBarSendButton(QWidget* parent)
        : ThemedButton(parent) {
        const int side = whole(AskBar::sendSide);
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(localizedText("Ask"));
        setAccessibleName(localizedText("Ask"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(enabledOpacity());
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        painter.fillPath(disc, themeColor(Theme::ink));
        // An arrow of the 12-point bold symbol: a stem and a head, round caps.
        QPen pen(themeColor(Theme::page), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF centre = QRectF(rect()).center();
        painter.drawLine(QPointF(centre.x(), centre.y() + 5), QPointF(centre.x(), centre.y() - 5));
        const QPointF head[] = {{centre.x() - 4.5, centre.y() - 0.5}, {centre.x(), centre.y() - 5},
                                {centre.x() + 4.5, centre.y() - 0.5}};
        painter.drawPolyline(head, 3);
    }
};

// Bar --------------------------------------------------------------------------------------

AskBarView::AskBarView(AskBar::Options options, AskModel* ask, MainQueue& mainQueue,
                       std::function<void(const std::string&)> submit, QWidget* parent)
    : QWidget(parent)
    , m_ask(ask) {
    m_bar = std::make_unique<AskBar>(
        std::move(options), mainQueue, [ask] { return ask && ask->isAnswering(); }, std::move(submit));
    setFixedHeight(whole(AskBar::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFont(themeFont(AskBar::fieldFont));
    m_field->setPlaceholderText(qtText(m_bar->placeholderText()));
    m_field->setAccessibleName(qtText(m_bar->placeholderText()));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_bar->setText(text.toStdString()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_bar->submitText(); });

    m_send = new AskBarSendButton(this);
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_bar->submitText(); });
    if (m_bar->options().suggestion) {
        m_suggestion = new AskBarChip(this);
        connect(m_suggestion, &QAbstractButton::clicked, this, [this] { m_bar->askSuggestion(); });
    }
    if (m_bar->options().action) {
        m_action = new AskBarChip(this);
        m_compact = new AskBarChip(this);
        connect(m_action, &QAbstractButton::clicked, this, [this] { m_bar->runAction(); });
        connect(m_compact, &QAbstractButton::clicked, this, [this] { m_bar->runAction(); });
    }

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 6);
    setGraphicsEffect(shadow);

    m_barChanged = m_bar->changed.connect([this] { refresh(); });
    if (m_ask) m_askChanged = m_ask->changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { refresh(); });
    refresh();
}

AskBarView::~AskBarView() = default;

QAbstractButton* AskBarView::sendButton() const { return m_send; }
QAbstractButton* AskBarView::suggestionChip() const { return m_suggestion; }
QAbstractButton* AskBarView::actionChip() const { return m_action; }
QAbstractButton* AskBarView::compactActionChip() const { return m_compact; }

bool AskBarView::focusedLook() const { return m_field->hasFocus(); }

void AskBarView::setFocusRequest(int counter) {
    // A bar on a page that is going (the home's, once a question took the window to Ask)
    // leaves the keyboard to the one shown.
    if (m_bar->focusRequest(counter) && isVisibleTo(window())) m_field->setFocus(Qt::OtherFocusReason);
}

double AskBarView::fieldMinimum() const {
    const QFontMetricsF metrics(themeFont(AskBar::fieldFont));
    return AskBar::placeholderWidth(metrics.horizontalAdvance(qtText(m_bar->placeholderText())));
}

QSize AskBarView::sizeHint() const { return {whole(m_bar->options().width), whole(AskBar::height)}; }

QSize AskBarView::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(AskBar::leadingPadding + AskBar::trailingPadding + fieldMinimum())),
            whole(AskBar::height)};
}

void AskBarView::refresh() {
    const QString text = qtText(m_bar->text());
    if (m_field->text() != text) m_field->setText(text);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, themeColor(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, themeColor(Theme::secondaryInk));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_send->setEnabled(m_bar->sendEnabled());
    if (m_suggestion) {
        m_suggestion->show(QString(), qtText(*m_bar->suggestionChipText()), AskBar::chipPadding);
        m_suggestion->setToolTip(qtText(*m_bar->suggestionHelp()));
        m_suggestion->setAccessibleName(qtText(*m_bar->suggestionChipText()));
        m_suggestion->setEnabled(m_bar->suggestionEnabled());
    }
    if (m_action) {
        const QString symbol = qtText(m_bar->actionSymbol());
        m_action->show(symbol, qtText(m_bar->actionText()), AskBar::chipPadding);
        m_compact->show(symbol, QString(), 0);
        for (auto* chip : {m_action, m_compact}) {
            chip->setToolTip(qtText(m_bar->actionHelp()));
            chip->setAccessibleName(qtText(m_bar->actionText()));
        }
    }
    place();
    update();
}

void AskBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AskBarView::place() {
    const double width = this->width();
    const AskBar::ChipWidths widths{
        m_suggestion ? std::optional<double>(m_suggestion->idealWidth()) : std::nullopt,
        m_action ? std::optional<double>(m_action->idealWidth()) : std::nullopt,
        m_compact ? std::optional<double>(m_compact->idealWidth()) : std::nullopt,
    };
    m_trailing = m_bar->trailing(AskBar::chipRoom(width, fieldMinimum()), widths);
    std::vector<AskBarChip*> chips;
    switch (m_trailing) {
    case AskBar::Trailing::suggestionAndAction: chips = {m_suggestion, m_action}; break;
    case AskBar::Trailing::suggestion: chips = {m_suggestion}; break;
    case AskBar::Trailing::action: chips = {m_action}; break;
    case AskBar::Trailing::compactAction: chips = {m_compact}; break;
    case AskBar::Trailing::send:
    case AskBar::Trailing::nothing: break;
    }
    for (auto* chip : {m_suggestion, m_action, m_compact}) {
        if (chip) chip->setVisible(std::find(chips.begin(), chips.end(), chip) != chips.end());
    }
    m_send->setVisible(m_trailing == AskBar::Trailing::send);

    // The trailing group is laid out first, from the trailing edge; the field takes the rest.
    const int height = this->height();
    const int chipTop = (height - whole(AskBar::chipHeight)) / 2;
    double right = width - AskBar::trailingPadding;
    if (m_trailing == AskBar::Trailing::send) {
        right -= AskBar::sendSide;
        m_send->move(whole(right), (height - m_send->height()) / 2);
        right -= AskBar::spacing;
    } else if (!chips.empty()) {
        for (auto it = chips.rbegin(); it != chips.rend(); ++it) {
            const double chipWidth = (*it)->idealWidth();
            right -= chipWidth;
            (*it)->setGeometry(whole(right), chipTop, static_cast<int>(chipWidth), whole(AskBar::chipHeight));
            right -= it + 1 == chips.rend() ? AskBar::spacing : AskBar::chipSpacing;
        }
    }
    const double left = AskBar::leadingPadding;
    const int fieldHeight = m_field->sizeHint().height();
    m_field->setGeometry(whole(left), (height - fieldHeight) / 2, std::max(0, whole(right - left)), fieldHeight);
}

void AskBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(capsulePath(bounds), themeColor(Theme::surface));
    const auto outline = AskBar::outline(focusedLook());
    strokeInside(painter, bounds, outline.width, themeColor(outline.color), Outline::capsule);
}

bool AskBarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void AskBarView::askModel(AskModel& ask, const std::string& question, const std::optional<std::string>& scope,
                          bool includeTeam) {
    ask.ask(question, scope, includeTeam);
}

// Fade --------------------------------------------------------------------------------------

AskBarFade::AskBarFade(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void AskBarFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor colour = themeColor(askBarFadeColor);
    for (const auto& stop : askBarFadeStops) {
        QColor at = colour;
        at.setAlphaF(static_cast<float>(stop.opacity));
        gradient.setColorAt(stop.location, at);
    }
    gradient.setColorAt(1.0, colour);
    painter.fillRect(rect(), gradient);
}

} // namespace tovrin
