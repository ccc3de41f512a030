#include "OrvelUI/Recordings/TaskRowView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Recordings/FlowLineLayout.hpp"
#include "OrvelUI/Recordings/LongWords.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr int overhang = static_cast<int>(TaskRow::overhang);
constexpr int padding = static_cast<int>(TaskRow::verticalPadding);
constexpr int side = static_cast<int>(TaskRow::leadingSide);
// The done box is drawn 16 points wide inside a 28-point hit area.
constexpr int checkHitSide = 28;

// While tasks are picked a row is one button to a screen reader, its words and caption its
// name, with the Select or Deselect action; otherwise its parts speak for themselves.
class TaskRowAccessible final : public QAccessibleWidget {
public:
    explicit TaskRowAccessible(TaskRowView* row)
        : QAccessibleWidget(row, QAccessible::Grouping)
        , m_row(row) {}

    QAccessible::Role role() const override {
        return m_row->row().picking() ? QAccessible::Button : QAccessibleWidget::role();
    }
    int childCount() const override { return m_row->row().picking() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return m_row->row().picking() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return m_row->row().picking() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_row->row().picking()) {
            state.selectable = true;
            state.selected = m_row->row().selected;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !m_row->row().picking()) return QAccessibleWidget::text(kind);
        QString name = qtText(m_row->row().text);
        if (const auto caption = m_row->row().caption()) name += QStringLiteral(", ") + qtText(caption->accessibleText);
        return name;
    }
    QStringList actionNames() const override {
        if (const auto action = m_row->row().accessibleAction()) return {qtText(*action)};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (!m_row->row().perform(name.toStdString())) QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TaskRowView* m_row;
};

QAccessibleInterface* taskRowAccessible(const QString&, QObject* object) {
    if (auto* row = dynamic_cast<TaskRowView*>(object)) return new TaskRowAccessible(row);
    return nullptr;
}

} // namespace

struct TaskRowView::Geometry {
    QRect leading;
    QRect text;
    QRect caption;
    int height = 0;
};

TaskRowView::TaskRowView(TaskRow row, std::optional<TaskPopoverButton::Presented> presented,
                         std::function<QWidget*()> popover, QWidget* parent)
    : QWidget(parent)
    , m_row(std::move(row)) {
    // Last in, first asked, ahead of the widgets' own factory.
    QAccessible::removeFactory(taskRowAccessible);
    QAccessible::installFactory(taskRowAccessible);
    setAttribute(Qt::WA_Hover);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    switch (m_row.leading()) {
    case TaskRow::Leading::pickBox:
        m_pickBox = new PickBox(m_row.selected, this);
        break;
    case TaskRow::Leading::doneCheck:
        m_check = new DoneCheck(m_row.done, m_row.toggle, this);
        m_check->setSubject(qtText(m_row.text));
        break;
    case TaskRow::Leading::blank:
        break;
    }
    const ChangeRow::TextMode mode = m_row.textSelectable() ? ChangeRow::TextMode::selectable : ChangeRow::TextMode::plain;
    auto* text = new RowTextLabel(m_row.text, {TaskRow::textFont, m_row.textColor(), m_row.struckThrough(), TaskRow::lineSpacing, mode},
                                  {}, this);
    m_text = text;
    if (m_row.showsCaptionLine()) {
        m_captionLine = new QWidget(this);
        auto* flow = new FlowLineLayout(m_captionLine, TaskRow::captionSpacing);
        if (m_row.time) {
            auto* mark = new TimeMark(*m_row.time, [seek = m_row.seek, at = *m_row.time] {
                if (seek) seek(at);
            }, m_captionLine);
            mark->setSubject(qtText(m_row.text));
            flow->addWidget(mark);
        }
        if (const auto caption = m_row.caption()) {
            m_caption = new ThemeText(LongWords::breakable(qtText(caption->text)), TaskRow::captionFont,
                                      TaskRow::captionColor, m_captionLine);
            m_caption->setWordWrap(true);
            m_caption->setAccessibleName(qtText(caption->accessibleText));
            flow->addWidget(m_caption);
        }
    }
    // A press anywhere on the row may pick it, whichever part it lands on.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    if (m_row.offersHandoff() && presented && popover) {
        m_open = presented->get;
        const auto set = presented->set;
        presented->set = [this, set](bool value) {
            if (set) set(value);
            showButton();
        };
        m_button = new TaskPopoverButton(*presented, std::move(popover), this);
        m_button->setAccessibleName(qtText(TaskRow::evidenceButtonName(m_row.text)));
        // After the task's words in the Tab order; not drawn until the keyboard comes.
        m_button->setFocusPolicy(Qt::TabFocus);
        m_button->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            if ((before && isAncestorOf(before)) || (now && isAncestorOf(now))) showButton();
        });
        showButton();
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(qtText(m_row.text));
    if (m_row.picking()) {
        setCursor(Qt::PointingHandCursor);
        // While picking the row is one control: Tab reaches it and Space picks it. Its parts
        // (the time of its moment) are no stops of their own, as a screen reader hears none.
        setFocusPolicy(Qt::StrongFocus);
        for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    }
}

TaskRowView::Geometry TaskRowView::geometry(int width) const {
    Geometry geometry;
    const QFontMetrics metrics(themeFont(TaskRow::textFont));
    // Everything lines up on the words' first baseline; the box's centre rides a little above it.
    const int centre = padding + metrics.ascent() - static_cast<int>(TaskRow::leadingBaselineRise);
    if (m_check) geometry.leading = QRect(overhang + (side - checkHitSide) / 2, centre - checkHitSide / 2, checkHitSide, checkHitSide);
    else geometry.leading = QRect(overhang, centre - side / 2, side, side);
    const int x = overhang + side + static_cast<int>(TaskRow::spacing);
    const int right = width - overhang - static_cast<int>(TaskRow::trailingPadding);
    const int columnWidth = std::max(1, right - x);
    // A wrapped label counts the line spacing after its last line too; that space is not the row's.
    const int textHeight =
        std::max(metrics.height(), m_text->heightForWidth(columnWidth) - static_cast<int>(TaskRow::lineSpacing));
    geometry.text = QRect(x, padding, columnWidth, textHeight);
    int bottom = geometry.text.bottom() + 1;
    if (m_captionLine) {
        const int captionHeight = m_captionLine->layout()->heightForWidth(columnWidth);
        geometry.caption = QRect(x, bottom + static_cast<int>(TaskRow::columnSpacing), columnWidth, captionHeight);
        bottom = geometry.caption.bottom() + 1;
    }
    bottom = std::max(bottom, centre + side / 2);
    geometry.height = bottom + padding;
    return geometry;
}

int TaskRowView::heightForWidth(int width) const { return geometry(width).height; }

QSize TaskRowView::sizeHint() const {
    const int width = 320;
    return {width, heightForWidth(width)};
}

QSize TaskRowView::minimumSizeHint() const { return {120, heightForWidth(120)}; }

void TaskRowView::resizeEvent(QResizeEvent*) { place(); }

void TaskRowView::place() {
    const Geometry geometry = this->geometry(width());
    if (m_check) m_check->setGeometry(geometry.leading);
    if (m_pickBox) m_pickBox->setGeometry(geometry.leading);
    // The label keeps the room of its trailing line spacing, which draws nothing.
    m_text->setGeometry(geometry.text.adjusted(0, 0, 0, static_cast<int>(TaskRow::lineSpacing)));
    if (m_captionLine) m_captionLine->setGeometry(geometry.caption);
    if (m_button) m_button->move(width() - overhang - TaskPopoverButton::side, 4);
}

void TaskRowView::setFocused(bool focused) {
    if (focused == m_row.highlighted) return;
    m_row.highlighted = focused;
    update();
}

std::optional<DynamicColor> TaskRowView::fill() const { return m_row.fill(m_button && m_button->popover()); }

void TaskRowView::syncPopover() {
    if (!m_button) return;
    m_button->sync();
    showButton();
}

bool TaskRowView::pressed(QMouseEvent* press) {
    if (press->button() != Qt::LeftButton) return false;
    if (!m_row.clickPicks(press->modifiers() & Qt::ControlModifier)) return false;
    m_row.select();
    return true;
}

bool TaskRowView::keyed(QKeyEvent* key) {
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (key->key() != Qt::Key_Space || !m_row.clickPicks(control)) return false;
    if (!control && !m_row.picking()) return false;
    m_row.select();
    return true;
}

bool TaskRowView::eventFilter(QObject* watched, QEvent* event) {
    // The button keeps its place while not drawn; the pointer is over the row whenever it is over it.
    if (watched == m_button && event->type() == QEvent::Paint && !drawsButton()) return true;
    if (event->type() == QEvent::KeyPress && watched != m_button) return keyed(static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::MouseButtonPress || watched == m_button) return false;
    return pressed(static_cast<QMouseEvent*>(event));
}

void TaskRowView::keyPressEvent(QKeyEvent* event) {
    if (keyed(event)) return;
    QWidget::keyPressEvent(event);
}

void TaskRowView::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void TaskRowView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void TaskRowView::mousePressEvent(QMouseEvent* event) {
    if (pressed(event)) return;
    QWidget::mousePressEvent(event);
}

QPainterPath TaskRowView::focusRing() const {
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), TaskRow::radius - 1, TaskRow::radius - 1);
    return ring;
}

void TaskRowView::paintEvent(QPaintEvent*) {
    const auto colour = fill();
    if (!colour && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), TaskRow::radius, TaskRow::radius);
    if (colour) painter.fillPath(shape, themeColor(*colour));
    if (hasFocus()) painter.strokePath(focusRing(), QPen(themeColor(Theme::accent), 2));
}

void TaskRowView::enterEvent(QEnterEvent*) {
    m_hovering = true;
    showButton();
}

void TaskRowView::leaveEvent(QEvent*) {
    m_hovering = false;
    showButton();
}

bool TaskRowView::drawsButton() const {
    if (!m_button) return false;
    const QWidget* focused = QApplication::focusWidget();
    const bool keyboardOn = focused && (focused == this || isAncestorOf(focused));
    return m_hovering || keyboardOn || m_button->popover() != nullptr || (m_open && m_open());
}

void TaskRowView::showButton() {
    if (!m_button) return;
    m_button->raise();
    m_button->update();
    update();
}

} // namespace tovrin
