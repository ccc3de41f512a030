#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/MenuBar/IndicatorContent.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelUI/MenuBar/IndicatorMessageRowView.hpp"
#include "OrvelUI/MenuBar/PillBlocks.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr double pillHeight = PillSize::height;
constexpr double markSide = 22;
constexpr double groupSpacing = 11;

QFont titleFont() { return themeFont(13, FontStyle::Weight::semibold); }
QFont subtitleFont() { return themeFont(11, FontStyle::Weight::regular); }
QFont elapsedFont() { return themeFont(14, FontStyle::Weight::medium, FontStyle::Design::monospaced); }

void run(const std::function<void()>& action) {
    if (action) action();
}

QColor markOrange(bool deep) { return rgbColor(deep ? brandOrangeDeep : brandOrange); }

// The two lines of a pill's text column, centred as a block on the pill's middle and cut
// at their ends to the column's width.
std::vector<PillLine> textColumn(double left, double right, const std::string& title, QColor titleColor,
                                 const std::string& subtitle, QColor subtitleColor) {
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double width = std::max(0.0, right - left);
    const double block = titleMetrics.height() + 1 + subtitleMetrics.height();
    const double top = (pillHeight - block) / 2;
    const QString first = titleMetrics.elidedText(qtText(title), Qt::ElideRight, width);
    const QString second = subtitleMetrics.elidedText(qtText(subtitle), Qt::ElideRight, width);
    return {
        {first, QRectF(left, top, width, titleMetrics.height()), titleFont(), titleColor},
        {second, QRectF(left, top + titleMetrics.height() + 1, width, subtitleMetrics.height()), subtitleFont(),
         subtitleColor},
    };
}

Date wallNow() { return ThemeEnvironment::current().clock().now(); }

} // namespace

namespace {

// The view is a layer holding the one pill or row on show: inside a window, assistive
// technologies meet that pill or row as the window's own part, not within a layer of no job.
QAccessibleInterface* accessibleAbove(const QWidget* part) {
    QWidget* above = part->parentWidget();
    if (dynamic_cast<IndicatorView*>(above) && !above->isWindow()) above = above->parentWidget();
    return above ? QAccessible::queryAccessibleInterface(above) : nullptr;
}

// A pill as assistive technologies see it: a group named as the pill, holding its parts
// alone.
class PillAccessible : public QAccessibleWidget {
public:
    explicit PillAccessible(PillView* pill)
        : QAccessibleWidget(pill, QAccessible::Grouping)
        , m_view(pill) {}

    QAccessibleInterface* parent() const override { return accessibleAbove(m_view); }

    int childCount() const override { return static_cast<int>(m_view->accessibleParts().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto parts = m_view->accessibleParts();
        if (index < 0 || index >= static_cast<int>(parts.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(parts[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto parts = m_view->accessibleParts();
        const auto found = std::find(parts.begin(), parts.end(), child ? child->object() : nullptr);
        return found == parts.end() ? -1 : static_cast<int>(found - parts.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QWidget* part : m_view->accessibleParts())
            if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        return nullptr;
    }

private:
    PillView* m_view;
};

// The recording pill, named "Recording in progress", with the action that shows or hides the
// live transcript.
class RecordingPillAccessible final : public PillAccessible {
public:
    explicit RecordingPillAccessible(RecordingPillView* pill)
        : PillAccessible(pill)
        , m_pill(pill) {}
    QStringList actionNames() const override { return {qtText(m_pill->content().transcriptAction)}; }
    void doAction(const QString& name) override {
        if (name == qtText(m_pill->content().transcriptAction)) m_pill->runTranscriptAction();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    RecordingPillView* m_pill;
};

// A message row: a group named by its message, holding its buttons.
class MessageRowAccessible final : public QAccessibleWidget {
public:
    explicit MessageRowAccessible(IndicatorMessageRowView* row)
        : QAccessibleWidget(row, QAccessible::Grouping) {}
    QAccessibleInterface* parent() const override { return accessibleAbove(widget()); }
};

QAccessibleInterface* pillAccessible(const QString&, QObject* object) {
    if (auto* pill = dynamic_cast<RecordingPillView*>(object)) return new RecordingPillAccessible(pill);
    if (auto* pill = dynamic_cast<PillView*>(object)) return new PillAccessible(pill);
    return nullptr;
}

// The parts of `candidates` on show in `pill`, in order.
std::vector<QWidget*> shownParts(const QWidget* pill, std::initializer_list<QWidget*> candidates) {
    std::vector<QWidget*> parts;
    for (QWidget* part : candidates)
        if (part->isVisibleTo(pill)) parts.push_back(part);
    return parts;
}

} // namespace

PillView::PillView(QSizeF size, PillPalette palette, const IndicatorActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_palette(palette)
    , m_actions(actions) {
    setFixedSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
    setAttribute(Qt::WA_TranslucentBackground);
    // Last in, first asked: ahead of the widgets' own factory even after an application was
    // made anew.
    QAccessible::removeFactory(pillAccessible);
    QAccessible::installFactory(pillAccessible);
}

void PillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPillSurface(painter, capsule(), m_palette, m_warning);
    painter.setOpacity(m_contentOpacity);
    paintUnderLines(painter);
    for (const auto& line : m_lines) {
        painter.setFont(line.font);
        painter.setPen(line.color);
        painter.drawText(line.box, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), line.text);
    }
}

RecordingPillView::RecordingPillView(const IndicatorModel& model, PillPalette palette, const IndicatorActions& actions,
                                     QWidget* parent)
    : PillView({PillSize::recordingWidth, pillHeight}, palette, actions, parent)
    , m_model(model)
    , m_mark(new PillMark(model.markLook(), markOrange(false), model.previewReducedMotion, this))
    , m_group(new PillAccessibleGroup(this))
    , m_levels(new QWidget(this))
    , m_stop(new StopButton(palette, {}, {}, this))
    , m_tint(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock(),
             model.needsAttention() ? 1 : 0) {
    m_tint.onChange = [this] {
        m_warning = m_tint.value();
        update();
    };
    m_warning = m_tint.value();
    m_levels->setAttribute(Qt::WA_Hover);
    m_levels->installEventFilter(this);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { run(m_actions.stop); });
    refresh();
    // Described while its base was being made, the pill would lack its action: made anew.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this);
        known && !dynamic_cast<RecordingPillAccessible*>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

RecordingPillView::~RecordingPillView() = default;

void RecordingPillView::runTranscriptAction() {
    if (m_content.transcriptActionWorks) run(m_actions.transcriptToggle);
}

std::vector<QWidget*> RecordingPillView::accessibleParts() const { return shownParts(this, {m_group, m_stop}); }

std::vector<QWidget*> MeetingReminderPillView::accessibleParts() const {
    return shownParts(this, {m_group, m_record, m_close});
}

std::vector<QWidget*> OfferPillView::accessibleParts() const { return shownParts(this, {m_group, m_record, m_close}); }

std::vector<QWidget*> DictationPillView::accessibleParts() const {
    return shownParts(this, {m_group, m_button, m_stop});
}



QRectF RecordingPillView::levelArea() const { return QRectF(m_levels->geometry()); }

void RecordingPillView::refresh() {
    m_content = recordingPillContent(m_model);
    const auto& pill = m_content;
    m_tint.animate(pill.attention ? 1 : 0, 0.25, PillTween::Curve::easeInOut);
    setAccessibleName(qtText(pill.pillLabel));
    setAccessibleDescription(qtText(pill.transcriptAction));

    const double right = width() - 7.0;
    m_stop->move(static_cast<int>(right - 30), static_cast<int>((pillHeight - 30) / 2));
    m_stop->setPillPalette(m_palette);
    m_stop->setTexts(pill.stopHelp, pill.stopLabel);
    const double elapsedWidth = std::ceil(QFontMetricsF(elapsedFont()).horizontalAdvance(qtText(pill.elapsed)));
    const double elapsedRight = right - 30 - 10;
    const double levelsRight = elapsedRight - elapsedWidth;
    const QRectF levels(levelsRight - 84, (pillHeight - 28) / 2, 84, 28);
    m_levels->setGeometry(levels.toRect());
    m_levels->setToolTip(qtText(pill.levelTooltip));
    m_waveFrame = QRectF(levels.left() + 10, levels.top(), 64, 28);

    double x = 15;
    m_mark->move(static_cast<int>(x), static_cast<int>((pillHeight - markSide) / 2));
    m_mark->setLook(pill.mark);
    m_mark->setOrange(markOrange(pill.attention && !m_palette.dark()));
    x += markSide + groupSpacing;
    m_micSymbol = {};
    if (pill.micSymbol) {
        m_micSymbol = QRectF(x, (pillHeight - 12) / 2, 12, 12);
        x += 12 - 4 + groupSpacing;
    }
    const QColor title = pillColor(pill.attention ? m_palette.cautionText() : m_palette.primaryText());
    const QColor subtitle =
        pill.attention ? withOpacity(pillColor(m_palette.cautionText()), 0.85) : pillColor(m_palette.secondaryText());
    m_lines = textColumn(x, levels.left(), pill.title, title, pill.subtitle, subtitle);
    m_lines.push_back({qtText(pill.elapsed), QRectF(elapsedRight - elapsedWidth, 0, elapsedWidth, pillHeight),
                       elapsedFont(), pillColor(m_palette.primaryText())});
    m_group->setGeometry(QRectF(15, 0, levels.left() - 15, pillHeight).toRect());
    m_group->setTexts(pill.groupLabel, pill.sourceTooltip);
    update();
}

void RecordingPillView::paintUnderLines(QPainter& painter) {
    const auto& pill = m_content;
    if (pill.highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pillColor(m_palette.controlFill()));
        painter.drawRoundedRect(levelArea(), 8, 8);
    }
    const PillWaveform::Levels microphone =
        pill.showsMicrophone ? PillWaveform::Levels(m_model.microphoneLevels) : std::nullopt;
    const PillWaveform::Levels system = pill.showsSystem ? PillWaveform::Levels(m_model.systemLevels) : std::nullopt;
    paintWaveform(painter, m_waveFrame, 16, microphone, system,
                  pillColor(pill.attention ? m_palette.caution() : m_palette.accent()),
                  pillColor(m_palette.secondaryText()));
    if (pill.micSymbol)
        paintPillSymbol(painter, "mic.fill", m_micSymbol,
                        pillColor(pill.attention ? m_palette.cautionText() : m_palette.secondaryText()));
}

bool RecordingPillView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_levels) {
        switch (event->type()) {
        case QEvent::Enter:
            if (m_content.reportsHover && m_actions.transcriptHover) m_actions.transcriptHover(true);
            break;
        case QEvent::Leave:
            if (m_content.reportsHover && m_actions.transcriptHover) m_actions.transcriptHover(false);
            break;
        case QEvent::MouseButtonPress: return true; // the click is the level area's, not a drag
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) run(m_actions.transcriptToggle);
            return true;
        default: break;
        }
    }
    return PillView::eventFilter(watched, event);
}

MeetingReminderPillView::MeetingReminderPillView(PillPalette palette, const IndicatorActions& actions, QWidget* parent)
    : PillView({PillSize::reminderWidth, pillHeight}, palette, actions, parent)
    , m_mark(new PillMark(MarkLook{}, markOrange(false), false, this))
    , m_group(new PillAccessibleGroup(this))
    , m_record(new IndicatorPillButton(palette, this))
    , m_close(new PillCloseButton(palette, localized("Dismiss meeting reminder"), localized("Dismiss meeting reminder"),
                                  this)) {
    connect(m_record, &QAbstractButton::clicked, this, [this] { run(m_actions.accept); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { run(m_actions.dismiss); });
}

MeetingReminderPillView::~MeetingReminderPillView() {
    if (m_tick) ThemeEnvironment::current().mainQueue().cancel(*m_tick);
}

void MeetingReminderPillView::setMeeting(std::optional<AgendaMeeting> meeting) {
    m_meeting = std::move(meeting);
    refresh();
}

void MeetingReminderPillView::showEvent(QShowEvent* event) {
    PillView::showEvent(event);
    if (!m_tick)
        m_tick = ThemeEnvironment::current().mainQueue().every(
            std::chrono::milliseconds(static_cast<int>(reminderTick * 1000)), [this] { refresh(); });
}

void MeetingReminderPillView::hideEvent(QHideEvent* event) {
    PillView::hideEvent(event);
    if (m_tick) ThemeEnvironment::current().mainQueue().cancel(*m_tick);
    m_tick.reset();
}

void MeetingReminderPillView::refresh() {
    if (!m_meeting) return;
    m_content = meetingReminderContent(*m_meeting, wallNow());
    const auto& pill = m_content;
    const double right = width() - 8.0;
    m_close->move(static_cast<int>(right - 28), static_cast<int>((pillHeight - 28) / 2));
    m_record->setTitle(pill.buttonTitle, 200);
    m_record->setAccessibleName(qtText(pill.buttonLabel));
    const double recordLeft = right - 28 - 8 - m_record->width();
    m_record->move(static_cast<int>(recordLeft), static_cast<int>((pillHeight - 28) / 2));
    m_mark->move(15, static_cast<int>((pillHeight - markSide) / 2));
    const double textLeft = 15 + markSide + groupSpacing;
    m_lines = textColumn(textLeft, recordLeft - 8, pill.title, pillColor(m_palette.primaryText()), pill.timing,
                         pillColor(m_palette.secondaryText()));
    m_group->setGeometry(QRectF(15, 0, recordLeft - 8 - 15, pillHeight).toRect());
    m_group->setTexts(pill.groupLabel, pill.tooltip);
    setAccessibleName(qtText(pill.groupLabel));
    update();
}

OfferPillView::OfferPillView(PillPalette palette, const IndicatorActions& actions, QWidget* parent)
    : PillView({PillSize::offerWidth, pillHeight}, palette, actions, parent)
    , m_mark(new PillMark(MarkLook{}, markOrange(false), false, this))
    , m_group(new PillAccessibleGroup(this))
    , m_record(new IndicatorPillButton(palette, this))
    , m_close(new PillCloseButton(palette, localized("Not this call"), localized("Don’t record this call"), this)) {
    connect(m_record, &QAbstractButton::clicked, this, [this] { run(m_actions.accept); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { run(m_actions.dismiss); });
}

void OfferPillView::setName(const std::string& name) {
    m_content = offerPillContent(name);
    const auto& pill = m_content;
    const double right = width() - 8.0;
    m_close->move(static_cast<int>(right - 28), static_cast<int>((pillHeight - 28) / 2));
    const double textLeft = 15 + markSide + groupSpacing;
    // The button may not take the room the call's own line needs to be read.
    const double buttonRoom = right - 28 - 6 - textLeft - 96;
    m_record->setTitle(pill.buttonTitle, buttonRoom);
    if (m_record->shownTitle() == m_record->text()) m_record->setToolTip(qtText(pill.buttonTooltip));
    const double recordLeft = right - 28 - 6 - m_record->width();
    m_record->move(static_cast<int>(recordLeft), static_cast<int>((pillHeight - 28) / 2));
    m_mark->move(15, static_cast<int>((pillHeight - markSide) / 2));
    m_lines = textColumn(textLeft, recordLeft - 8, pill.title, pillColor(m_palette.primaryText()), pill.subtitle,
                         pillColor(m_palette.secondaryText()));
    m_group->setGeometry(QRectF(15, 0, recordLeft - 15, pillHeight).toRect());
    m_group->setTexts(pill.title + ", " + pill.subtitle, {});
    setAccessibleName(qtText(pill.title + ", " + pill.subtitle));
    update();
}

DictationPillView::DictationPillView(const IndicatorModel& model, PillPalette palette, const IndicatorActions& actions,
                                     QWidget* parent)
    : PillView({PillSize::dictationWidth, pillHeight}, palette, actions, parent)
    , m_model(model)
    , m_appear(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock(), 1)
    , m_mark(new PillMark(model.markLook(), markOrange(false), model.previewReducedMotion, this))
    , m_spinner(new PillSpinner(pillColor(palette.secondaryText()), this))
    , m_group(new PillAccessibleGroup(this))
    , m_button(new IndicatorPillButton(palette, this))
    , m_stop(new StopButton(palette, {}, {}, this)) {
    m_spinner->resize(16, 16);
    m_appear.onChange = [this] {
        m_contentOpacity = m_appear.value();
        update();
    };
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_content.trailing == DictationPillContent::Trailing::show) run(m_actions.showNote);
        else run(m_actions.copyNote);
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { run(m_actions.stop); });
    refresh();
}

void DictationPillView::refresh() {
    using Pill = DictationPillContent;
    m_content = dictationPillContent(m_model);
    const auto& pill = m_content;
    const auto& mode = m_model.mode();
    if (m_shownMode && (m_shownMode->kind != mode.kind || m_shownMode->outcome != mode.outcome)) {
        m_appear.jump(ThemeEnvironment::current().reduceMotion() || m_model.previewReducedMotion ? 1 : 0);
        m_appear.animate(1, 0.15, PillTween::Curve::easeOut);
    }
    m_shownMode = mode;
    m_icon = QRectF(15, (pillHeight - markSide) / 2, markSide, markSide);
    m_mark->setVisible(pill.icon == Pill::Icon::mark);
    m_mark->move(m_icon.topLeft().toPoint());
    m_mark->setLook(m_model.markLook());
    m_spinner->setVisible(pill.icon == Pill::Icon::spinner);
    m_spinner->move(static_cast<int>(m_icon.center().x() - 8), static_cast<int>(m_icon.center().y() - 8));

    double right = width() - pill.trailingInset;
    m_waveFrame = {};
    m_button->setVisible(pill.trailing == Pill::Trailing::show || pill.trailing == Pill::Trailing::copy);
    m_stop->setVisible(pill.stopButton);
    if (pill.stopButton) {
        m_stop->setTexts(pill.stopHelp, pill.stopLabel);
        m_stop->move(static_cast<int>(right - 30), static_cast<int>((pillHeight - 30) / 2));
        right -= 30 + 10;
    }
    if (pill.trailing == Pill::Trailing::waveform) {
        m_waveFrame = QRectF(right - pill.waveformWidth, (pillHeight - 28) / 2, pill.waveformWidth, 28);
        right = m_waveFrame.left();
    } else if (m_button->isVisibleTo(this)) {
        m_button->setTitle(pill.buttonTitle, 120);
        m_button->move(static_cast<int>(right - m_button->width()), static_cast<int>((pillHeight - 28) / 2));
        right -= m_button->width();
    }
    const double textLeft = m_icon.right() + groupSpacing;
    const double textRight = right - (pill.trailing == Pill::Trailing::none ? 0 : 8);
    m_lines = textColumn(textLeft, textRight, pill.title, pillColor(m_palette.primaryText()), pill.subtitle,
                         pillColor(m_palette.secondaryText()));
    m_group->setGeometry(QRectF(15, 0, textRight - 15, pillHeight).toRect());
    m_group->setTexts(pill.groupLabel, {});
    setAccessibleName(qtText(pill.groupLabel));
    update();
}

void DictationPillView::paintUnderLines(QPainter& painter) {
    using Pill = DictationPillContent;
    const auto& pill = m_content;
    const QColor tint = pill.tint == Pill::Tint::success ? pillColor(m_palette.success()) : pillColor(m_palette.accent());
    const QRectF symbol(m_icon.center().x() - pill.iconSize / 2, m_icon.center().y() - pill.iconSize / 2,
                        pill.iconSize, pill.iconSize);
    switch (pill.icon) {
    case Pill::Icon::checkmark: paintPillSymbol(painter, "checkmark.circle.fill", symbol, tint); break;
    case Pill::Icon::bubble: paintPillSymbol(painter, "text.bubble.fill", symbol, tint); break;
    case Pill::Icon::tray: paintPillSymbol(painter, "tray.and.arrow.down.fill", symbol, tint); break;
    case Pill::Icon::mark:
    case Pill::Icon::spinner: break;
    }
    if (pill.trailing == Pill::Trailing::waveform)
        paintWaveform(painter, m_waveFrame, 0, PillWaveform::Levels(m_model.microphoneLevels), std::nullopt,
                      pillColor(m_palette.accent()), pillColor(m_palette.secondaryText()));
}

IndicatorView::IndicatorView(IndicatorModel& model, IndicatorActions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_palette{ThemeEnvironment::current().scheme()} {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::ClickFocus);
    resize(static_cast<int>(RecordingIndicator::panelWidth), static_cast<int>(RecordingIndicator::panelHeight));
    m_recording = new RecordingPillView(m_model, m_palette, m_actions, this);
    m_dictation = new DictationPillView(m_model, m_palette, m_actions, this);
    m_offer = new OfferPillView(m_palette, m_actions, this);
    m_reminder = new MeetingReminderPillView(m_palette, m_actions, this);
    m_row = new IndicatorMessageRowView(m_palette, this);
    describeForAccessibility(*m_row, [](QWidget* row) {
        return new MessageRowAccessible(static_cast<IndicatorMessageRowView*>(row));
    });
    m_row->onAction = [this](IndicatorMessageRow::Action action) {
        switch (action) {
        case IndicatorMessageRow::Action::copy: run(m_actions.copy); break;
        case IndicatorMessageRow::Action::reveal: run(m_actions.reveal); break;
        case IndicatorMessageRow::Action::act: run(m_actions.act); break;
        }
    };
    m_modelConnection = m_model.changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { restyle(); });
    refresh();
}

IndicatorView::~IndicatorView() = default;

void IndicatorView::setAppearance(std::optional<Appearance> appearance) {
    m_appearance = appearance;
    restyle();
}

void IndicatorView::restyle() {
    // A new appearance swaps every colour: the pills are made anew in it.
    const PillPalette palette{m_appearance.value_or(ThemeEnvironment::current().scheme())};
    if (palette.appearance == m_palette.appearance) return;
    m_palette = palette;
    delete m_recording;
    delete m_dictation;
    delete m_offer;
    delete m_reminder;
    m_recording = new RecordingPillView(m_model, m_palette, m_actions, this);
    m_dictation = new DictationPillView(m_model, m_palette, m_actions, this);
    m_offer = new OfferPillView(m_palette, m_actions, this);
    m_reminder = new MeetingReminderPillView(m_palette, m_actions, this);
    m_row->setPalette(m_palette);
    refresh();
}

QWidget* IndicatorView::shown() const {
    for (QWidget* child : {static_cast<QWidget*>(m_recording), static_cast<QWidget*>(m_dictation),
                           static_cast<QWidget*>(m_offer), static_cast<QWidget*>(m_reminder),
                           static_cast<QWidget*>(m_row)})
        if (!child->isHidden()) return child;
    return nullptr;
}

QRectF IndicatorView::shownCapsule() const {
    QWidget* pill = shown();
    if (!pill) return {};
    if (pill == m_row) return m_row->capsuleRect();
    return QRectF(pill->geometry());
}

void IndicatorView::refresh() {
    const auto content = indicatorContent(m_model.mode());
    m_recording->setVisible(content == IndicatorContent::recordingPill);
    m_dictation->setVisible(content == IndicatorContent::dictationPill);
    m_offer->setVisible(content == IndicatorContent::offerPill);
    m_reminder->setVisible(content == IndicatorContent::meetingPill);
    m_row->setVisible(content == IndicatorContent::messageRow);
    switch (content) {
    case IndicatorContent::recordingPill: m_recording->refresh(); break;
    case IndicatorContent::dictationPill: m_dictation->refresh(); break;
    case IndicatorContent::offerPill: m_offer->setName(m_model.mode().text); break;
    case IndicatorContent::meetingPill: m_reminder->setMeeting(m_model.mode().meeting); break;
    case IndicatorContent::messageRow: m_row->setRow(messageRow(m_model)); break;
    }
    if (QWidget* pill = shown()) setAccessibleName(pill->accessibleName());
    // The keyboard, when the panel has it (a meeting reminder's Escape), is the shown pill's,
    // so that a screen reader hears what has it; its keys come up to this view.
    setFocusProxy(shown());
    centre();
}

void IndicatorView::centre() {
    for (QWidget* child : {static_cast<QWidget*>(m_recording), static_cast<QWidget*>(m_dictation),
                           static_cast<QWidget*>(m_offer), static_cast<QWidget*>(m_reminder)})
        child->move((width() - child->width()) / 2, (height() - child->height()) / 2);
    m_row->setGeometry(rect());
}

void IndicatorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centre();
}

void IndicatorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_model.mode().kind == IndicatorModel::Mode::Kind::meeting) {
        run(m_actions.dismiss);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovrin
