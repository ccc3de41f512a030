#include "OrvelUI/Theme/ThemeComponents.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Theme/ComponentTexts.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/PopoverPlacement.hpp"
#include "OrvelUI/Theme/Compositing.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

// How far a composited popover's body lies inside its window, the room its outline and arrow
// are drawn in.
constexpr int shadowInset = 8;

void repaintOnThemeChange(QWidget* widget) {
    QObject::connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, widget, qOverload<>(&QWidget::update));
}

class UnderlineTab : public ThemedButton {
public:
    UnderlineTab(QString title, QWidget* parent)
        : ThemedButton(parent) {
        setText(title);
        setCheckable(true);
        setAccessibleName(title);
        describeAsPageTab(*this);
        KeyboardFocus::ringsTab(*this);
        const QFontMetrics bold(themeFont(13, FontStyle::Weight::semibold));
        // The width of the bold title, always, with room on each side for the keyboard's ring.
        setFixedSize(bold.horizontalAdvance(title) + 2 * KeyboardFocus::tabTitleInset, 30);
    }

protected:
    void nextCheckState() override {} // the owner's selection decides

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool selected = isChecked();
        painter.setFont(themeFont(13, selected ? FontStyle::Weight::semibold : FontStyle::Weight::regular));
        painter.setPen(themeColor(selected ? Theme::ink : Theme::secondaryInk));
        const QRectF title = QRectF(rect()).adjusted(KeyboardFocus::tabTitleInset, 0, -KeyboardFocus::tabTitleInset, 0);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
        KeyboardFocus::paintTabRing(painter, *this);
        if (selected) painter.fillRect(QRectF(title.left(), height() - 2, title.width(), 2), themeColor(Theme::ink));
    }
};

class TimeMarkButton : public ThemedButton {
public:
    TimeMarkButton(QString label, std::function<void()> action, QWidget* parent)
        : ThemedButton(parent) {
        setText(label);
        setFont(themeFont(Theme::timestamp));
        setCursor(Qt::PointingHandCursor); // Qt restores the former cursor on leaving
        // Exactly the size of its text, which lines up with the words round it; the keyboard's
        // ring goes round it outside, clear of its first and last digits.
        setFixedSize(fontMetrics().horizontalAdvance(label), fontMetrics().height());
        KeyboardFocus::ringsOutside(*this, {4, 2});
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = this->font();
        font.setUnderline(hovering());
        painter.setFont(font);
        painter.setPen(themeColor(Theme::accent));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

class TimeMarkText : public QWidget {
public:
    TimeMarkText(QString label, QWidget* parent)
        : QWidget(parent)
        , m_label(std::move(label)) {
        setFont(themeFont(Theme::timestamp));
        setFixedSize(fontMetrics().horizontalAdvance(m_label), fontMetrics().height());
        repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(themeColor(Theme::accent));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }

private:
    QString m_label;
};

} // namespace

Avatar::Avatar(const std::string& name, double size, QWidget* parent)
    : QWidget(parent)
    , m_initial(qtText(avatarInitial(name)))
    , m_size(size) {
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    setAccessibleName(qtText(name));
    repaintOnThemeChange(this);
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, themeColor(Theme::hoverFill));
    strokeInside(painter, disc, 1, themeColor(Theme::hairline), Outline::circle);
    if (m_initial.isEmpty()) return;
    painter.setFont(themeFont(m_size * 0.5, FontStyle::Weight::regular, FontStyle::Design::serif));
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(disc, Qt::AlignCenter, m_initial);
}

UnderlineTabs::UnderlineTabs(std::vector<std::string> tabs, std::function<std::string(const std::string&)> title,
                             QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(22 - 2 * KeyboardFocus::tabTitleInset); // 22 between the titles
    row->setContentsMargins(0, 0, 0, 0);
    for (const std::string& tab : m_tabs) {
        auto* button = new UnderlineTab(localizedText(title(tab)), this);
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            if (onSelect) onSelect(tab);
            else setSelection(tab);
        });
        clickWhenToggled(*button, [this, tab] { return m_selection == tab; });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(new Hairline(this));
    describeAsPageTabList(*this);
}

void UnderlineTabs::setSelection(const std::string& tab) {
    m_selection = tab;
    for (std::size_t index = 0; index < m_tabs.size(); ++index) m_buttons[index]->setChecked(m_tabs[index] == tab);
}

TimeMark::TimeMark(double seconds, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString label = qtText(clockText(seconds));
    if (!action) {
        layout->addWidget(new TimeMarkText(label, this));
        return;
    }
    m_button = new TimeMarkButton(label, std::move(action), this);
    // A screen reader hears what a press does, with the time, rather than the time alone.
    const QString help = qtText(timeMarkHelp(seconds));
    m_button->setToolTip(help);
    m_button->setAccessibleName(help);
    layout->addWidget(m_button);
}

void TimeMark::setSubject(const QString& subject) {
    if (m_button) m_button->setAccessibleDescription(subject);
}

QuietLabel::QuietLabel(const std::string& title, std::optional<QString> systemImage, bool chevron, QWidget* parent)
    : QWidget(parent)
    , m_title(title.empty() ? QString() : localizedText(title))
    , m_systemImage(std::move(systemImage))
    , m_chevron(chevron) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnThemeChange(this);
}

QSize QuietLabel::sizeHint() const {
    std::vector<double> items;
    if (m_systemImage) items.push_back(11);
    if (!m_title.isEmpty()) items.push_back(QFontMetrics(themeFont(Theme::body)).horizontalAdvance(m_title));
    if (m_chevron) items.push_back(8);
    double width = m_title.isEmpty() ? 0 : 20; // the horizontal padding of a titled label
    for (const double item : items) width += item;
    if (!items.empty()) width += 5.0 * static_cast<double>(items.size() - 1);
    return {std::max(28, static_cast<int>(std::ceil(width))), 28};
}

void QuietLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QSize content = sizeHint();
    double x = (bounds.width() - (content.width() - (m_title.isEmpty() ? 0 : 20))) / 2;
    const QColor ink = themeColor(Theme::ink);
    if (m_systemImage) {
        drawSymbol(painter, *m_systemImage, QRectF(x, 8.5, 11, 11), ink, 1.4);
        x += 11 + 5;
    }
    if (!m_title.isEmpty()) {
        const QFont font = themeFont(Theme::body);
        painter.setFont(font);
        painter.setPen(ink);
        const double width = QFontMetrics(font).horizontalAdvance(m_title);
        painter.drawText(QRectF(x, 0, width + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        x += width + 5;
    }
    if (m_chevron) drawSymbol(painter, "chevron.down", QRectF(x, 10, 8, 8), themeColor(Theme::secondaryInk), 1.6);
    strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
}

RecordButton::RecordButton(std::function<void()> action, QWidget* parent)
    : PrimaryButton(qtText(localizedFromStringTable("Record")), parent) {
    setToolTip(qtText(localizedFromStringTable("Record the screen (Ctrl+Alt+Super+R)")));
    // The word on the button alone does not say what it records.
    setAccessibleName(qtText(localizedFromStringTable("Record the screen")));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize RecordButton::sizeHint() const {
    const QSize label = PrimaryButton::sizeHint();
    return {label.width() + 7 + 6, label.height()};
}

void RecordButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) {
    const double textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const double left = rect.center().x() - (7 + 6 + textWidth) / 2;
    QPainterPath dot;
    dot.addEllipse(QRectF(left, rect.center().y() - 3.5, 7, 7));
    painter.fillPath(dot, themeColor(Theme::accent));
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(left + 13, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

Chip::Chip(const QString& text, std::optional<QString> systemImage, DynamicColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_systemImage(std::move(systemImage))
    , m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnThemeChange(this);
}

QSize Chip::sizeHint() const {
    const double text = QFontMetrics(themeFont(11, FontStyle::Weight::medium)).horizontalAdvance(m_text);
    return {static_cast<int>(std::ceil(text + (m_systemImage ? 9 + 4 : 0) + 16)), 20};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(rect()), themeColor(Theme::hoverFill));
    const QColor color = themeColor(m_color);
    double x = 8;
    if (m_systemImage) {
        drawSymbol(painter, *m_systemImage, QRectF(x, 5.5, 9, 9), color, 1.5);
        x += 9 + 4;
    }
    painter.setFont(themeFont(11, FontStyle::Weight::medium));
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

DoneCheck::DoneCheck(bool done, std::function<void()> toggle, QWidget* parent)
    : ThemedButton(parent)
    , m_done(done) {
    setFixedSize(28, 28);
    setCheckable(true);
    setDone(done);
    connect(this, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle) toggle();
    });
}

void DoneCheck::setDone(bool done) {
    m_done = done;
    setChecked(done);
    setToolTip(qtText(doneCheckHelp(done)));
    setAccessibleName(m_subject.isEmpty() ? qtText(doneCheckLabel(done)) : m_subject);
    setAccessibleDescription(toolTip());
    update();
}

void DoneCheck::setSubject(const QString& subject) {
    m_subject = subject;
    setDone(m_done);
}

bool DoneCheck::hitButton(const QPoint& position) const {
    const QPointF centre(14, 14);
    const QPointF offset = QPointF(position) - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= 14.0 * 14.0; // 8 + 6 around the centre
}

void DoneCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(6, 6, 16, 16);
    if (m_done) {
        QPainterPath disc;
        disc.addEllipse(circle);
        painter.fillPath(disc, themeColor(Theme::ink));
        drawSymbol(painter, "checkmark", QRectF(10, 10, 8, 8), themeColor(Theme::page), 1.8);
    }
    strokeInside(painter, circle, 1.2, themeColor(m_done ? Theme::ink : Theme::strongBorder), Outline::circle);
}

QString dateTimeText(std::chrono::system_clock::time_point date) { return qtText(dateTimeLabel(date)); }

AnchoredPopover::AnchoredPopover(QWidget* anchor, QWidget* content, std::optional<Qt::Edge> arrowEdge)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_requested(arrowEdge)
    , m_opaque(!windowsComposited()) {
    setAttribute(Qt::WA_TranslucentBackground, !m_opaque);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 18, 10, 18);
    content->setParent(this);
    layout->addWidget(content);
    repaintOnThemeChange(this);
    describeAsPopover(*this, *anchor);
}

AnchoredPopover::~AnchoredPopover() {
    if (qApp) qApp->removeEventFilter(this);
}

namespace {

PopoverPlacement::Rect desktopRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

PopoverPlacement::Edge placementEdge(Qt::Edge edge) {
    switch (edge) {
    case Qt::TopEdge: return PopoverPlacement::Edge::top;
    case Qt::BottomEdge: return PopoverPlacement::Edge::bottom;
    case Qt::LeftEdge: return PopoverPlacement::Edge::left;
    case Qt::RightEdge: return PopoverPlacement::Edge::right;
    }
    return PopoverPlacement::Edge::top;
}

Qt::Edge qtEdge(PopoverPlacement::Edge edge) {
    switch (edge) {
    case PopoverPlacement::Edge::top: return Qt::TopEdge;
    case PopoverPlacement::Edge::bottom: return Qt::BottomEdge;
    case PopoverPlacement::Edge::left: return Qt::LeftEdge;
    case PopoverPlacement::Edge::right: return Qt::RightEdge;
    }
    return Qt::TopEdge;
}

} // namespace

void AnchoredPopover::present() {
    adjustSize();
    // A window's adjusted size stops at two thirds of the screen, which squeezed a tall
    // content's parts over one another: the popover asks for all the height its content
    // needs at its width.
    int wanted = std::max(height(), sizeHint().height());
    if (layout() && layout()->hasHeightForWidth()) wanted = std::max(wanted, layout()->totalHeightForWidth(width()));
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    // The window's own area: the window manager's title bar lies above it.
    const QRect window = m_anchor->window()->geometry();
    const QScreen* screen = m_anchor->screen();
    const QRect room = screen ? screen->availableGeometry() : window;
    if (wanted > room.height()) {
        scrollContent();
        adjustSize();
    }
    std::optional<PopoverPlacement::Edge> requested;
    if (m_requested) requested = placementEdge(*m_requested);
    // A drawn popover's shadow keeps its body off the window's edges; a plain panel keeps off
    // them by as much, so that its border shows against the window's own.
    const int margin = m_opaque ? shadowInset : 0;
    const auto placement = PopoverPlacement::place(desktopRect(anchor), width(), wanted, requested, desktopRect(window),
                                                   desktopRect(room), margin);
    m_edge = qtEdge(placement.edge);
    m_arrowOffset = placement.arrowOffset;
    setGeometry(placement.frame.x, placement.frame.y, placement.frame.width, placement.frame.height);

    // The keyboard goes to the first control; the popup takes it from there as it shows.
    m_closedByPointer = false;
    m_opener = QApplication::focusWidget();
    if (!m_opener && (m_anchor->focusPolicy() & Qt::TabFocus)) m_opener = m_anchor;
    KeyboardFocus::arrangeTabOrder(*this);
    const auto stops = KeyboardFocus::tabStops(*this);
    if (!stops.empty()) stops.front()->setFocus(Qt::PopupFocusReason);
    qApp->installEventFilter(this);
    show();
}

void AnchoredPopover::scrollContent() {
    if (m_scroll || !layout() || layout()->count() == 0) return;
    QWidget* content = layout()->itemAt(0)->widget();
    if (!content) return;
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout()->removeWidget(content);
    m_scroll->setWidget(content);
    m_scroll->setFixedWidth(content->width() + m_scroll->verticalScrollBar()->sizeHint().width());
    layout()->addWidget(m_scroll);
    describeScrollingPanel(*m_scroll, m_anchor->accessibleName());
}

void AnchoredPopover::mousePressEvent(QMouseEvent* event) {
    // A press outside closes it; the keyboard then goes where the press lands.
    if (!rect().contains(event->position().toPoint())) m_closedByPointer = true;
    QWidget::mousePressEvent(event);
}

void AnchoredPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    if (m_closedByPointer) return;
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled()) m_opener->setFocus(Qt::PopupFocusReason);
}

bool AnchoredPopover::focusNextPrevChild(bool next) { return moveFocus(next, true); }

bool AnchoredPopover::moveFocus(bool next, bool wrap) {
    const auto stops = KeyboardFocus::tabStops(*this);
    if (stops.empty()) return false;
    const auto here = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    int index = here == stops.end() ? -1 : static_cast<int>(here - stops.begin());
    const int count = static_cast<int>(stops.size());
    if (index < 0) index = next ? 0 : count - 1;
    else if (next) index = index + 1 < count ? index + 1 : (wrap ? 0 : -1);
    else index = index > 0 ? index - 1 : (wrap ? count - 1 : -1);
    if (index < 0) return false;
    stops[static_cast<std::size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool AnchoredPopover::eventFilter(QObject* watched, QEvent* event) {
    // The arrows go from button to button, as in a menu; a control with arrows of its own (a
    // list, a text field) keeps them.
    if (event->type() != QEvent::KeyPress || !isVisible()) return QWidget::eventFilter(watched, event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || button->window() != this || !button->hasFocus()) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return QWidget::eventFilter(watched, event);
    const bool reversed = layoutDirection() == Qt::RightToLeft;
    switch (key->key()) {
    case Qt::Key_Down: moveFocus(true, false); return true;
    case Qt::Key_Up: moveFocus(false, false); return true;
    case Qt::Key_Right: moveFocus(!reversed, false); return true;
    case Qt::Key_Left: moveFocus(reversed, false); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void AnchoredPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_opaque) {
        // Without a compositor every pixel shows: a plain square panel, no arrow.
        painter.fillRect(rect(), themeColor(Theme::surface));
        painter.setPen(QPen(themeColor(Theme::hairline), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(shadowInset, shadowInset, -shadowInset, -shadowInset);
    QPainterPath shape;
    shape.addRoundedRect(body, 10, 10);
    QPainterPath arrow;
    // The arrow points at the anchor's centre, wherever the popover had to slide to.
    const bool across = m_edge == Qt::TopEdge || m_edge == Qt::BottomEdge;
    const QPointF centre = across ? QPointF(m_arrowOffset, body.center().y()) : QPointF(body.center().x(), m_arrowOffset);
    switch (m_edge) {
    case Qt::TopEdge: arrow.addPolygon(QPolygonF({{centre.x() - 8, body.top()}, {centre.x(), body.top() - 8}, {centre.x() + 8, body.top()}})); break;
    case Qt::BottomEdge: arrow.addPolygon(QPolygonF({{centre.x() - 8, body.bottom()}, {centre.x(), body.bottom() + 8}, {centre.x() + 8, body.bottom()}})); break;
    case Qt::LeftEdge: arrow.addPolygon(QPolygonF({{body.left(), centre.y() - 8}, {body.left() - 8, centre.y()}, {body.left(), centre.y() + 8}})); break;
    case Qt::RightEdge: arrow.addPolygon(QPolygonF({{body.right(), centre.y() - 8}, {body.right() + 8, centre.y()}, {body.right(), centre.y() + 8}})); break;
    }
    const QPainterPath outline = shape.united(arrow);
    painter.fillPath(outline, themeColor(Theme::surface));
    painter.strokePath(outline, QPen(themeColor(Theme::hairline), 1));
}

} // namespace tovrin
