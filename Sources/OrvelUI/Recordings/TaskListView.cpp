#include "OrvelUI/Recordings/TaskListView.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Recordings/SendMenuItems.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Recordings/ChoiceButton.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/TabularDigits.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr int overhang = static_cast<int>(HoverFill::overhang);
constexpr FontStyle tabFont{13, FontStyle::Weight::regular, FontStyle::Design::standard};
constexpr FontStyle tabSelectedFont{13, FontStyle::Weight::semibold, FontStyle::Design::standard};
constexpr FontStyle menuFont{12, FontStyle::Weight::regular, FontStyle::Design::standard};
constexpr FontStyle showAllFont{12, FontStyle::Weight::medium, FontStyle::Design::standard};
constexpr FontStyle emptyFont{13, FontStyle::Weight::regular, FontStyle::Design::standard};
constexpr FontStyle dayFont{12, FontStyle::Weight::medium, FontStyle::Design::standard};
constexpr int sendSide = 26;
constexpr double chevronSide = 7;

// A small chevron, pointing down or up.
void drawChevron(QPainter& painter, const QRectF& box, const QColor& color, bool up) {
    painter.save();
    if (up) {
        painter.translate(box.center());
        painter.rotate(180);
        painter.translate(-box.center());
    }
    drawSymbol(painter, QStringLiteral("chevron.down"), box, color, 1.6);
    painter.restore();
}

// A filter tab: its title, semibold while selected, the count beside it, and a bar under it.
class FilterTab final : public ThemedButton {
public:
    FilterTab(QString title, std::size_t count, bool selected, QWidget* parent)
        : ThemedButton(parent)
        , m_title(std::move(title))
        , m_count(QString::number(count)) {
        setCheckable(true);
        setChecked(selected);
        clickWhenToggled(*this, [selected] { return selected; });
        setText(m_title);
        setAccessibleName(m_title + " " + m_count);
        describeAsPageTab(*this);
        KeyboardFocus::ringsTab(*this);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF title(themeFont(isChecked() ? tabSelectedFont : tabFont));
        return {static_cast<int>(std::ceil(title.horizontalAdvance(m_title) + 4 + TabularDigits::width(countFont(), m_count))) +
                    2 * KeyboardFocus::tabTitleInset,
                28};
    }

protected:
    void nextCheckState() override {} // the list's filter decides

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool selected = isChecked();
        const QFont font = themeFont(selected ? tabSelectedFont : tabFont);
        const QFontMetricsF metrics(font);
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const double inset = KeyboardFocus::tabTitleInset;
        painter.setFont(font);
        painter.setPen(themeColor(selected ? Theme::ink : Theme::secondaryInk));
        painter.drawText(QPointF(inset, baseline), m_title);
        painter.setFont(countFont());
        painter.setPen(themeColor(Theme::secondaryInk));
        TabularDigits::draw(painter, QPointF(inset + metrics.horizontalAdvance(m_title) + 4, baseline), m_count);
        KeyboardFocus::paintTabRing(painter, *this);
        if (selected)
            painter.fillRect(QRectF(inset, height() - 1.5 - 2, width() - 2 * inset, 1.5), themeColor(Theme::ink));
    }

private:
    // The count's digits are drawn in equal cells, so that a count going from 9 to 10 or from
    // 11 to 18 moves nothing but itself.
    static QFont countFont() { return themeFont(tabFont); }

    QString m_title;
    QString m_count;
};

// The grouping menu's button: "By recording" or "By date" and a chevron. A screen reader hears
// what it does, with the grouping as its value.
class GroupButton final : public ThemedButton {
public:
    GroupButton(QString label, QWidget* parent)
        : ThemedButton(parent) {
        setText(label);
        setToolTip(localizedText("Group the tasks"));
        describeAsChoiceButton(*this, toolTip(), [this] { return text(); });
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(themeFont(menuFont));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 4 + chevronSide)), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = themeColor(Theme::secondaryInk);
        const QFont font = themeFont(menuFont);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        const double width = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(0, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        drawChevron(painter, QRectF(width + 4, (height() - chevronSide) / 2, chevronSide, chevronSide), color, false);
    }
};

// "3 more · Show All Tasks ⌄" or "Show Less ⌃", across the whole width.
class ShowAllButton final : public ThemedButton {
public:
    ShowAllButton(TaskList::ShowAll state, QWidget* parent)
        : ThemedButton(parent)
        , m_state(state) {
        setText(qtText(TaskList::showAllTitle(state.expanded)));
        setAccessibleName(state.expanded ? text() : qtText(TaskList::moreText(state.more)) + ", " + text());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(32);
    }
    QSize sizeHint() const override { return {200, 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = themeFont(showAllFont);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        double x = 0;
        auto part = [&](const QString& text, DynamicColor color) {
            painter.setPen(themeColor(color));
            painter.drawText(QPointF(x, baseline), text);
            x += metrics.horizontalAdvance(text) + 4;
        };
        if (!m_state.expanded) {
            part(qtText(TaskList::moreText(m_state.more)), Theme::secondaryInk);
            part(QStringLiteral("\u00B7"), Theme::tertiaryInk);
        }
        part(text(), Theme::ink);
        drawChevron(painter, QRectF(x, (height() - chevronSide) / 2, chevronSide, chevronSide), themeColor(Theme::ink),
                    m_state.expanded);
    }

private:
    TaskList::ShowAll m_state;
};

// The round send button: a paper plane on the surface colour inside a hairline.
class SendButton final : public ThemedButton {
public:
    explicit SendButton(QWidget* parent)
        : ThemedButton(parent) {
        setFixedSize(sendSide, sendSide);
        setToolTip(localizedText("Send this task"));
        setAccessibleName(localizedText("Send this task"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    bool hitButton(const QPoint& position) const override {
        const QPointF offset = QPointF(position) - QRectF(rect()).center();
        return offset.x() * offset.x() + offset.y() * offset.y() <= sendSide * sendSide / 4.0;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(rect());
        QPainterPath circle;
        circle.addEllipse(disc);
        painter.fillPath(circle, themeColor(Theme::surface));
        strokeInside(painter, disc, 1, themeColor(Theme::hairline), Outline::circle);
        // A paper plane: a dart pointing up and right, folded along its middle.
        const QPointF c = disc.center();
        QPen pen(themeColor(Theme::secondaryInk), 1.3);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF tip(c.x() + 5, c.y() - 5);
        const QPointF left(c.x() - 5.5, c.y() - 0.5);
        const QPointF tail(c.x() - 0.5, c.y() + 5.5);
        const QPointF fold(c.x() - 1, c.y() + 1);
        const QPointF outline[] = {tip, left, fold, tail, tip};
        painter.drawPolyline(outline, 5);
        painter.drawLine(fold, tip);
    }
};

QWidget* padded(QWidget* content, int top = 0) {
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(overhang, top, overhang, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return frame;
}

} // namespace

// Row ---------------------------------------------------------------------------------------

HomeTaskRow::HomeTaskRow(TaskEntry entry, ChangeRow row, Controls controls, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry)) {
    setAttribute(Qt::WA_Hover);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_row = new ChangeRowView(std::move(row), this);
    line->addWidget(m_row, 1);
    // The controls show while the popover is open too, so the flag's changes redraw them.
    TaskPopoverButton::Presented presented{[this] { return m_showsPopover; },
                                           [this](bool value) {
                                               m_showsPopover = value;
                                               follow();
                                           }};
    m_popover = new TaskPopoverButton(std::move(presented), std::move(controls.popover), this);
    m_send = new SendButton(this);
    m_popover->setAccessibleName(qtText(TaskRow::evidenceButtonName(m_entry.text)));
    m_send->setAccessibleName(qtText(TaskRow::sendButtonName(m_entry.text)));
    line->addSpacing(sendSide + 6 + sendSide);
    connect(m_send, &QAbstractButton::clicked, this, [this, send = std::move(controls.send)] {
        if (send) send(m_send);
    });
    // The controls are always there for the keyboard and a screen reader, after the task's
    // words in the Tab order; they are drawn while the pointer or the keyboard is on the row.
    m_popover->setFocusPolicy(Qt::TabFocus);
    m_send->setFocusPolicy(Qt::TabFocus);
    for (QWidget* control : {static_cast<QWidget*>(m_popover), static_cast<QWidget*>(m_send)})
        control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
        if ((before && isAncestorOf(before)) || (now && isAncestorOf(now))) follow();
    });
    setAccessibleName(qtText(m_entry.text));
    follow();
}

bool HomeTaskRow::showsControls() const { return m_hovering || m_showsPopover || holdsKeyboard(); }

bool HomeTaskRow::holdsKeyboard() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && isAncestorOf(focused);
}

void HomeTaskRow::follow() {
    // The controls keep their place while not drawn, so the text never moves.
    m_popover->update();
    m_send->update();
}

bool HomeTaskRow::eventFilter(QObject* watched, QEvent* event) {
    // Not drawn while neither the pointer nor the keyboard is on the row; nothing takes the
    // pointer there either, as it is over the row whenever it is over them.
    if (event->type() == QEvent::Paint && !showsControls()) return true;
    return QWidget::eventFilter(watched, event);
}

void HomeTaskRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    follow();
}

void HomeTaskRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    follow();
}

void HomeTaskRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 4 points below the controls' centre lies on the text's first baseline.
    const QFontMetrics text(themeFont(ChangeRow::textFont));
    const int baseline = static_cast<int>(ChangeRow::verticalPadding) + text.ascent();
    const int centre = baseline - 4;
    m_send->move(width() - sendSide, centre - sendSide / 2);
    m_popover->move(width() - sendSide - 6 - TaskPopoverButton::side, centre - TaskPopoverButton::side / 2);
}

// List --------------------------------------------------------------------------------------

TaskListView::TaskListView(RecordingsModel& model, MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_mainQueue(mainQueue)
    , m_list(std::make_unique<TaskList>(model, mainQueue)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_modelChanged = m_model.changed.connect([this] { follow(); });
    m_listChanged = m_list->changed.connect([this] { follow(); });
    auto& theme = ThemeEnvironment::current();
    m_leaving = std::make_unique<Animation>(theme.mainQueue(), theme.clock());
    m_list->onLeave = [this](const std::string& key, std::function<void()> finished) {
        fadeOut(key, std::move(finished));
    };
    rebuild();
}

void TaskListView::fadeOut(const std::string& key, std::function<void()> finished) {
    std::vector<QGraphicsOpacityEffect*> fading;
    for (HomeTaskRow* row : m_rows) {
        if (row->entry().key() != key) continue;
        auto* effect = new QGraphicsOpacityEffect(row);
        row->setGraphicsEffect(effect);
        fading.push_back(effect);
    }
    // Faded rows must be made again even when the tasks come out the same (a second tick
    // brought the task back while it lingered).
    m_shown.reset();
    if (fading.empty() || ThemeEnvironment::current().reduceMotion()) {
        finished();
        return;
    }
    m_leaving->start(TaskList::fadeOut, Easing::easeOut, Animation::Repeat::once,
                     [fading, finished = std::move(finished)](double value) {
                         for (auto* effect : fading) effect->setOpacity(1 - value);
                         if (value >= 1) finished();
                     });
}

TaskListView::~TaskListView() = default;

QString TaskListView::emptyMessage() const {
    auto* label = dynamic_cast<QLabel*>(m_empty);
    return label ? label->text() : QString();
}

void TaskListView::clear() {
    for (QWidget* part : m_parts) {
        m_column->removeWidget(part);
        part->hide();
        part->deleteLater(); // a click handler may still be running in it
    }
    m_parts.clear();
    m_rows.clear();
    m_pending = m_completed = m_group = m_showAll = nullptr;
    m_empty = nullptr;
}

std::unique_ptr<QMenu> TaskListView::groupMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setToolTipsVisible(true);
    auto* choices = new QActionGroup(menu.get());
    choices->setExclusive(true);
    const std::string current = m_list->groupingRaw();
    for (const auto& [title, raw] : {std::pair{"By Recording", "recording"}, std::pair{"By Date", "date"}}) {
        QAction* action = menu->addAction(localizedText(title));
        action->setCheckable(true);
        action->setChecked(current == raw);
        choices->addAction(action);
        connect(action, &QAction::triggered, this, [this, value = std::string(raw)] { m_list->setGrouping(value); });
    }
    return menu;
}

namespace {

HandoffTask handoffTask(const TaskEntry& entry) {
    HandoffTask task;
    task.text = entry.text;
    task.time = entry.time;
    task.kind = entry.kind;
    task.done = entry.done;
    task.assignment = entry.assignment;
    return task;
}

} // namespace

QWidget* TaskListView::taskPopover(const TaskEntry& entry) {
    if (!keychain) return nullptr;
    const auto context = m_model.handoffContext(*entry.recording);
    if (!context) return nullptr;
    RecordingsModel* model = &m_model;
    TaskPopover::Actions actions;
    actions.openIntegrations = [model] {
        if (model->onOpenIntegrations) model->onOpenIntegrations();
    };
    actions.seek = [model, id = entry.recording->id](double seconds) { model->open(id, false, seconds); };
    std::optional<EvidenceExporter> exporter;
    if (evidenceTools) exporter.emplace(m_model.library, *entry.recording, *evidenceTools);
    return new TaskPopover(handoffTask(entry), *context, std::move(exporter), m_model.handoff, m_model.settings,
                           *keychain, m_mainQueue, std::move(actions));
}

std::unique_ptr<QMenu> TaskListView::sendMenu(const TaskEntry& entry) {
    if (!keychain) return nullptr;
    RecordingsModel* model = &m_model;
    m_sendItems = std::make_unique<SendMenuItems>(m_model.handoff, m_model.settings, *keychain);
    m_sendItems->context = [model, record = entry.recording] { return model->handoffContext(*record); };
    m_sendItems->only = std::vector<HandoffTask>{handoffTask(entry)};
    m_sendItems->recordingFolder = m_model.library.root / entry.recording->id;
    m_sendItems->openIntegrations = [model] {
        if (model->onOpenIntegrations) model->onOpenIntegrations();
    };
    m_sendItems->facts = RecordingMenus::Facts{.mine = true, .shared = std::nullopt, .audio = false, .followUp = false};
    m_sendItems->chooseFolder = [this](HandoffAgent agent, std::function<void(std::optional<std::string>)> done) {
        done(chooseAgentFolder(agent, this));
    };
    std::unique_ptr<QMenu> menu(makeSendMenu(*m_sendItems, nullptr));
    menu->setToolTipsVisible(true);
    return menu;
}

void TaskListView::rebuild() {
    m_shown.reset();
    follow();
}

void TaskListView::follow() {
    const auto content = m_list->content();
    // The same tasks in the same state keep their rows, with their hover and open popover.
    if (m_shown == content) return;
    m_shown = content;
    m_leaving->stop(); // rows still fading go with the old rows
    clear();
    auto add = [this](QWidget* part) {
        m_column->addWidget(part);
        m_parts.push_back(part);
    };

    // Header: the title, and the filter tabs and grouping menu once any task exists.
    auto* header = new QWidget;
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(overhang, 0, overhang, 14);
    headerLine->setSpacing(16);
    auto* title = new ThemeText(localizedText("Your tasks"), Theme::pageTitle, Theme::ink, header);
    headerLine->addWidget(title, 0, Qt::AlignBottom);
    headerLine->addStretch(1);
    if (content.showsControls) {
        auto* controls = new QHBoxLayout;
        controls->setSpacing(14);
        auto* tabs = new QHBoxLayout;
        tabs->setSpacing(12 - 2 * KeyboardFocus::tabTitleInset); // 12 between the tabs' texts
        const bool done = m_list->showsDone();
        m_pending = new FilterTab(qtText(TaskList::pendingTitle()), content.counts.pending, !done, header);
        m_completed = new FilterTab(qtText(TaskList::completedTitle()), content.counts.completed, done, header);
        connect(m_pending, &QAbstractButton::clicked, this, [this] { m_list->setShowsDone(false); });
        connect(m_completed, &QAbstractButton::clicked, this, [this] { m_list->setShowsDone(true); });
        tabs->addWidget(m_pending);
        tabs->addWidget(m_completed);
        controls->addLayout(tabs);
        m_group = new GroupButton(qtText(m_list->groupingLabel()), header);
        connect(m_group, &QAbstractButton::clicked, this, [this] {
            auto menu = groupMenu();
            menu->exec(m_group->mapToGlobal(QPoint(0, m_group->height())));
        });
        controls->addWidget(m_group);
        headerLine->addLayout(controls);
        headerLine->setAlignment(controls, Qt::AlignBottom);
    }
    add(header);

    if (content.emptyMessage) {
        auto* message = new ThemeText(qtText(*content.emptyMessage), emptyFont, Theme::secondaryInk, nullptr);
        message->setFixedHeight(44);
        message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_empty = message;
        add(padded(message));
    }

    bool first = true;
    for (const auto& group : content.groups) {
        const int above = first ? 0 : 12;
        first = false;
        if (m_list->byDay()) {
            auto* day = new ThemeText(qtText(group.key), dayFont, Theme::secondaryInk, nullptr, Qt::PlainText);
            day->setMinimumHeight(28);
            day->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            add(padded(day, above));
        } else {
            auto* source = new ChangeSourceHeaderView(m_list->header(group), images, workspace);
            auto* frame = new QWidget;
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, above, 0, 0); // the header's tint takes the overhang itself
            layout->addWidget(source);
            add(frame);
        }
        for (const auto& entry : group.entries) {
            add(padded(new Hairline(nullptr)));
            HomeTaskRow::Controls controls;
            controls.popover = [this, entry] { return taskPopover(entry); };
            controls.send = [this, entry](QWidget* anchor) {
                auto menu = sendMenu(entry);
                if (menu) menu->exec(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
            };
            auto* row = new HomeTaskRow(entry, m_list->row(entry), std::move(controls), nullptr);
            m_rows.push_back(row);
            add(row);
        }
    }

    if (content.showAll) {
        m_showAll = new ShowAllButton(*content.showAll, nullptr);
        connect(m_showAll, &QAbstractButton::clicked, this, [this] { m_list->toggleShowsAll(); });
        add(padded(m_showAll, 4));
    }
    updateGeometry();
    // Parts made again would come last in the window's Tab order; they take their places on
    // the page again.
    KeyboardFocus::arrangeTabOrder(*window());
}

} // namespace tovrin
