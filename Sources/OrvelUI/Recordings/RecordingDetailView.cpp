#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QHBoxLayout>
#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>
#include <QLabel>
#include <QFileDialog>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailActions.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Recordings/NotesContent.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TeamDocuments.hpp"
#include "OrvelCore/Recordings/TranscriptBody.hpp"
#include "OrvelCore/Theme/Animation.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Recordings/ShareSuggestions.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Handoff/SelectionBar.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Notes/RtfWriter.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/MomentCard.hpp"
#include "OrvelUI/Evidence/QtEvidenceSavePanel.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Recordings/PlayerSurface.hpp"
#include "OrvelUI/Recordings/ProcessingNoteViews.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Recordings/TranscriptBodyView.hpp"
#include "OrvelUI/Recordings/VideoTimelineView.hpp"
#include "OrvelUI/Recordings/WrittenBy.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr int columnMargin = 40;
constexpr int sideTrailing = 22;
constexpr int bottomRoom = 130;
constexpr FontStyle smallText{12, FontStyle::Weight::regular, FontStyle::Design::standard};

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

ThemeText* text(const std::string& shown, FontStyle font, DynamicColor colour, QWidget* parent) {
    auto* label = new ThemeText(qtText(shown), font, colour, parent, Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once; deleted once the event that may have led here is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

// A task row that a Ctrl+click picks for sending together with others; while tasks are being
// picked, a pick box stands before it. Outside picking, a row with something to hand off has
// the round hand-off button at its top trailing corner, shown while the pointer is over the
// row or its popover is open.
class PickableRow final : public QWidget {
public:
    PickableRow(QWidget* row, bool selecting, bool picked, std::function<void()> pick,
                std::optional<TaskPopoverButton::Presented> presented, std::function<QWidget*()> popover, QWidget* parent)
        : QWidget(parent)
        , m_pick(std::move(pick))
        , m_picked(selecting && picked) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
        if (selecting) {
            // The box sits on the row's first line, beside its done mark.
            auto* holder = new QWidget(this);
            auto* holderLayout = stack(holder, 0);
            holderLayout->setContentsMargins(0, 12, 0, 0);
            auto* box = new PickBox(picked, holder);
            box->setAccessibleName(localizedText(picked ? "Picked" : "Not picked"));
            holderLayout->addWidget(box);
            holderLayout->addStretch(1);
            layout->addWidget(holder, 0);
        }
        row->setParent(this);
        layout->addWidget(row, 1);
        row->installEventFilter(this);
        for (QWidget* child : row->findChildren<QWidget*>()) child->installEventFilter(this);
        if (!selecting && presented && popover) {
            // Room for the button beside the text.
            layout->setContentsMargins(0, 0, handoffRoom, 0);
            m_open = presented->get;
            const auto set = presented->set;
            presented->set = [this, set](bool value) {
                if (set) set(value);
                showButton();
            };
            m_button = new TaskPopoverButton(*presented, std::move(popover), this);
            showButton();
        }
    }

    TaskPopoverButton* handoffButton() const { return m_button; }
    // The task is the moment in focus.
    void setFocused(bool focused) {
        if (focused == m_focused) return;
        m_focused = focused;
        update();
    }
    // What the row is tinted with: picked, else in focus or with its popover open, else none.
    std::optional<DynamicColor> tint() const {
        if (m_picked) return Theme::selectedFill;
        if (m_focused || (m_button && m_button->popover())) return Theme::hoverFill;
        return std::nullopt;
    }
    // Opens or closes the popover to match its flag.
    void syncPopover() {
        if (!m_button) return;
        m_button->sync();
        showButton();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* press = static_cast<QMouseEvent*>(event);
        if (!(press->modifiers() & Qt::ControlModifier) || press->button() != Qt::LeftButton) return false;
        m_pick();
        return true;
    }
    void resizeEvent(QResizeEvent*) override {
        if (m_button) m_button->move(width() - TaskPopoverButton::side, 4);
    }
    void paintEvent(QPaintEvent*) override {
        const auto colour = tint();
        if (!colour) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, themeColor(*colour));
    }
    void enterEvent(QEnterEvent*) override {
        m_hovering = true;
        showButton();
    }
    void leaveEvent(QEvent*) override {
        m_hovering = false;
        showButton();
    }

private:
    static constexpr int handoffRoom = 22;

    void showButton() {
        if (!m_button) return;
        const bool open = m_button->popover() != nullptr || (m_open && m_open());
        m_button->setVisible(m_hovering || open);
        if (m_button->isVisible()) m_button->raise();
        update();
    }

    std::function<void()> m_pick;
    TaskPopoverButton* m_button = nullptr;
    std::function<bool()> m_open;
    bool m_hovering = false;
    bool m_picked = false;
    bool m_focused = false;
};

// Holds a notes text so that its letters, not its insets, line up with the column's edge: the
// text reaches 8 points past either side and 3 points above and below.
class Outset final : public QWidget {
public:
    Outset(NotesTextView* text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        text->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::max(0, m_text->heightForWidth(width + 16) - 6); }
    QSize sizeHint() const override {
        const QSize inner = m_text->sizeHint();
        return {inner.width() - 16, std::max(0, inner.height() - 6)};
    }
    // The height follows the width given; one measured here, before the layout has given any,
    // would hold the page at the height of a text far narrower than the column.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override { m_text->setGeometry(-8, -3, width() + 16, height() + 6); }

private:
    NotesTextView* m_text;
};

// A quiet outlined capsule drawing symbols in place of a text: the back button's chevron and
// house, the More button's ellipsis.
class SymbolButton final : public ThemedButton {
public:
    SymbolButton(std::vector<std::pair<QString, double>> symbols, const QString& accessibleName, QWidget* parent)
        : ThemedButton(parent)
        , m_symbols(std::move(symbols)) {
        setAccessibleName(accessibleName);
        setText(accessibleName);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        double width = 0;
        for (const auto& symbol : m_symbols) width += symbol.second;
        width += 4 * static_cast<double>(m_symbols.size() - 1);
        return {std::max(28, static_cast<int>(std::ceil(width)) + 20), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(enabledOpacity());
        const QRectF bounds = rect();
        if (hovering() || isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
        double width = 0;
        for (const auto& symbol : m_symbols) width += symbol.second;
        width += 4 * static_cast<double>(m_symbols.size() - 1);
        double x = (bounds.width() - width) / 2;
        for (const auto& [name, size] : m_symbols) {
            drawSymbol(painter, name, QRectF(x, (bounds.height() - size) / 2, size, size), themeColor(Theme::ink), 1.6);
            x += size + 4;
        }
    }

private:
    std::vector<std::pair<QString, double>> m_symbols;
};

// The top edge of the side column once its content has moved under the fixed player: the page
// colour fading out downwards. It comes and goes in 0.15 s (at once with reduced motion), takes
// no clicks and is not there for screen readers.
class MediaFade final : public QWidget {
public:
    static constexpr std::chrono::milliseconds change{150};

    explicit MediaFade(QWidget* parent)
        : QWidget(parent)
        , m_change(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(32);
        setAccessibleName(QString());
        hide();
    }

    double opacity() const { return m_opacity; }

    void setShown(bool shown) {
        if (shown == m_shown) return;
        m_shown = shown;
        const double from = m_opacity;
        const double to = shown ? 1 : 0;
        const auto apply = [this](double opacity) {
            m_opacity = opacity;
            setVisible(m_shown || m_opacity > 0);
            update();
        };
        if (ThemeEnvironment::current().reduceMotion()) {
            m_change.stop();
            apply(to);
            return;
        }
        apply(from);
        m_change.start(change, Easing::easeOut, Animation::Repeat::once,
                       [apply, from, to](double value) { apply(from + (to - from) * value); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        QLinearGradient gradient(0, 0, 0, height());
        QColor colour = themeColor(Theme::page);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(0.375, colour);
        colour.setAlphaF(0);
        gradient.setColorAt(1, colour);
        painter.fillRect(rect(), gradient);
    }

private:
    Animation m_change;
    double m_opacity = 0;
    bool m_shown = false;
};

// A symbol of the recordings window drawn at a text's size, in a colour of the theme.
class InlineSymbol final : public QWidget {
public:
    InlineSymbol(std::string name, double size, DynamicColor colour, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_size(size)
        , m_colour(colour) {
        const int side = static_cast<int>(std::ceil(size)) + 2;
        setFixedSize(side, side);
        setAccessibleName(QString()); // the word beside it says the same
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
        paintRecordingsSymbol(painter, m_name, box, themeColor(m_colour));
    }

private:
    std::string m_name;
    double m_size;
    DynamicColor m_colour;
};

// A column whose content is at most `width` wide, from the leading edge.
class LimitedColumn final : public QWidget {
public:
    LimitedColumn(int width, QWidget* parent)
        : QWidget(parent)
        , m_width(width) {}
    QSize sizeHint() const override {
        QSize size = QWidget::sizeHint();
        size.setWidth(std::min(size.width(), m_width));
        return size;
    }

private:
    int m_width;
};

} // namespace

RecordingDetailView::RecordingDetailView(RecordingsModel& model, OpenRecording opened, RecordingDetailServices services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_detail(model, std::move(opened))
    , m_player(std::make_unique<MediaPlayerController>(services.mainQueue, services.renderQueue, services.reader,
                                                       services.players)) {
    setAutoFillBackground(false);
    auto* root = stack(this, 0);
    buildHeader(root);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // The main column: the scrolling content with the ask dock over its foot.
    m_main = new QWidget(this);
    auto* mainLayout = stack(m_main, 0);
    m_scroll = new QScrollArea(m_main);
    mainLayout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(columnMargin, 8, columnMargin, bottomRoom);
    m_columnContent = new LimitedColumn(static_cast<int>(DetailLayout::columnWidth), page);
    m_columnContent->setMaximumWidth(static_cast<int>(DetailLayout::columnWidth));
    pageLayout->addWidget(m_columnContent, 1, Qt::AlignTop);
    pageLayout->addStretch(0);
    m_scroll->setWidget(page);
    body->addWidget(m_main, 1);
    // Content that arrives late (the related recordings) lengthens the page; a pose at the end
    // of the notes stays at the end.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_appliedNotesEnd) m_scroll->verticalScrollBar()->setValue(maximum);
    });
    // The scroll area fills what it is given; the page colour shows through instead.
    page->setAutoFillBackground(false);

    auto* column = stack(m_columnContent, 0);
    if (m_detail.info()) {
        m_titleField = new QLineEdit(m_columnContent);
        m_titleField->setFrame(false);
        // The field's own inset would move the title off the column's edge.
        m_titleField->setTextMargins(-2, 0, 0, 0);
        m_titleField->setFont(themeFont(Theme::pageTitle));
        m_titleField->setAccessibleName(localizedText("Title"));
        QPalette palette = m_titleField->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_titleField->setPalette(palette);
        connect(m_titleField, &QLineEdit::textEdited, this, [this](const QString& edited) { m_detail.title = edited.toStdString(); });
        connect(m_titleField, &QLineEdit::editingFinished, this, [this] { commitTitle(); });
        column->addWidget(m_titleField);
    } else {
        m_titleText = text("", Theme::pageTitle, Theme::ink, m_columnContent);
        column->addWidget(m_titleText);
    }
    m_subtitle = text("", Theme::body, Theme::secondaryInk, m_columnContent);
    column->addSpacing(2);
    column->addWidget(m_subtitle);
    m_notice = text("", smallText, Theme::accent, m_columnContent);
    m_notice->hide();
    column->addWidget(m_notice);
    m_suggestionSlot = new QVBoxLayout;
    m_suggestionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_suggestionSlot);
    m_mediaRowSlot = new QVBoxLayout;
    m_mediaRowSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_mediaRowSlot);

    m_tabs = new UnderlineTabs({std::string(rawValue(DetailTab::summary)), std::string(rawValue(DetailTab::transcript))},
                               [](const std::string& key) { return localized(key); }, m_columnContent);
    m_tabs->onSelect = [this](const std::string& tab) {
        if (const auto chosen = fromRawValue<DetailTab>(tab)) {
            m_detail.model().tab = *chosen;
            m_detail.model().changed.emit();
        }
    };
    m_tabsGap = new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_tabsGap);
    column->addWidget(m_tabs, 0, Qt::AlignLeft);
    column->addSpacing(16);
    m_tabSlot = new QVBoxLayout;
    m_tabSlot->setContentsMargins(0, 0, 0, 0);
    m_tabSlot->setSpacing(0);
    column->addLayout(m_tabSlot);
    column->addStretch(1);

    m_side = new QWidget(this);
    m_side->setFixedWidth(static_cast<int>(DetailLayout::sideColumnWidth) + sideTrailing);
    auto* sideLayout = stack(m_side, 0);
    sideLayout->setContentsMargins(0, 0, sideTrailing, 0);
    m_sideFixed = new QVBoxLayout;
    m_sideFixed->setContentsMargins(0, 0, 0, 0);
    sideLayout->addLayout(m_sideFixed);
    m_sideScroll = new QScrollArea(m_side);
    m_sideScroll->setFrameShape(QFrame::NoFrame);
    m_sideScroll->setWidgetResizable(true);
    m_sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sideScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sideScroll->viewport()->setAutoFillBackground(false);
    auto* sidePage = new QWidget(m_sideScroll);
    m_sideSlot = stack(sidePage, 0);
    m_sideSlot->setContentsMargins(0, 0, 0, 40);
    m_sideScroll->setWidget(sidePage);
    sidePage->setAutoFillBackground(false);
    sideLayout->addWidget(m_sideScroll, 1);
    m_fade = new MediaFade(m_side);
    connect(m_sideScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        const bool scrolled = DetailLayout::isScrolled(offset);
        if (scrolled == m_sideScrolled) return;
        m_sideScrolled = scrolled;
        placeFade();
    });
    body->addWidget(m_side, 0);

    if (m_detail.opened().team && model.team) {
        m_teamDocuments = std::make_unique<TeamDocuments>(
            m_detail, *model.team,
            TeamDocuments::Hooks{.media = [this](std::optional<std::string> address) { takeTeamMedia(std::move(address)); },
                                 .changed = [this] { refresh(); }});
    }
    if (services.evidence) {
        EvidenceSavePanel* panel = services.savePanel;
        if (!panel) {
            m_ownSavePanel = std::make_unique<QtEvidenceSavePanel>();
            panel = m_ownSavePanel.get();
        }
        m_evidence = std::make_unique<EvidenceController>(services.mainQueue, *panel, services.evidenceWork);
        m_evidenceChanged = m_evidence->changed.connect([this] { updateMomentCard(); });
    }

    m_modelChanged = model.changed.connect([this] { refresh(); });
    m_playerChanged = m_player->changed.connect([this] { playerChanged(); });
    m_liveChanged = model.live.changed.connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        recolour();
        update();
    });
    recolour();

    if (services.ask) {
        if (auto dock = m_detail.askDock([this] { copyForEmail(); }))
            m_dock = std::make_unique<AskBarDockView>(*dock, model, *services.ask, services.mainQueue, m_main);
    }
    m_toast = new HandoffToast(model.handoff, m_main);
    m_toast->openURL = [workspace = services.workspace](const std::string& url) {
        if (workspace) workspace->openURL(url);
    };
    // The toast sizes itself to its status first; then it is placed again.
    m_handoffChanged = model.handoff.changed.connect([this] { placeBottom(); });
    // The dock raises its bar and fade on every change of the model; this runs after it, so
    // the toast and the selection bar stay on top.
    m_restack = model.changed.connect([this] { placeBottom(); });
    m_main->installEventFilter(this);
    m_narrow = !DetailLayout::isWide(width());
    load();
    refresh();
}

RecordingDetailView::~RecordingDetailView() {
    m_alive.reset();
}

void RecordingDetailView::buildHeader(QVBoxLayout* root) {
    // The top bar: the way back on the leading side, the recording's own controls trailing.
    auto* back = new SymbolButton({{QStringLiteral("chevron.left"), 9}, {QStringLiteral("house"), 12}},
                                  localizedText("Back to Home"), this);
    back->setToolTip(localizedText("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        m_detail.model().opened.reset();
        m_detail.model().changed.emit();
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    connect(shortcut, &QShortcut::activated, back, &QAbstractButton::click);
    m_back = back;
    auto* trailing = new QWidget(this);
    m_trailing = new QHBoxLayout(trailing);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(8);
    rebuildShareButton();
    if (m_detail.info()) {
        auto* more = new SymbolButton({{QStringLiteral("ellipsis"), 14}}, localizedText("More"), this);
        more->setToolTip(localizedText("More"));
        more->setEnabled(m_detail.processingStep() != RecordingLive::Step::saving);
        connect(more, &QAbstractButton::clicked, this, [this, more] {
            if (auto menu = buildMoreMenu()) menu->exec(more->mapToGlobal(QPoint(0, more->height() + 4)));
        });
        m_more = more;
        m_trailing->addWidget(more);
    }
    root->addWidget(new TopBar(back, trailing, this));
}

void RecordingDetailView::load() {
    RecordingsModel& model = m_detail.model();
    const bool shown = model.opened == m_detail.opened();
    if (model.pendingSeek && shown) m_detail.setDetailsExpanded(true);
    m_detail.loadTitle();
    if (const auto record = m_detail.info()) {
        m_lastDuration = record->duration;
        if (const auto moment = m_detail.posterMoment()) {
            m_shownMoment = moment->time;
            m_player->setPosterTime(moment->time);
        }
        m_player->setUrl(m_detail.videoFile());
        m_player->preparePoster();
        loadWaveform();
        if (model.pendingSeek && shown) {
            m_player->play(model.pendingSeek);
            model.pendingSeek.reset();
        }
    } else if (m_teamDocuments) {
        m_teamDocuments->follow();
    }
    loadRoster();
    if (m_titleField) showTitleInField();
    if (m_titleText) m_titleText->setText(qtText(m_detail.title));
}

std::unique_ptr<QMenu> RecordingDetailView::buildMoreMenu() {
    const auto facts = DetailActions::menuFacts(m_detail);
    const auto sections = DetailActions::moreMenu(facts);
    if (sections.empty()) return nullptr;
    // Evidence cards are made from the tray menu and the command line; this menu offers them
    // once the screen shows its evidence controls.
    const auto available = DetailActions::availability(m_detail, false, false);
    auto menu = std::make_unique<QMenu>(this);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (index > 0) menu->addSeparator();
        for (const RecordingMenuItem& item : sections[index]) {
            QAction* action = menu->addAction(qtText(RecordingMenus::title(item, facts, true)));
            action->setEnabled(!DetailActions::isDisabled(item, available));
            connect(action, &QAction::triggered, this, [this, item] { perform(item); });
        }
    }
    return menu;
}

void RecordingDetailView::loadRoster() {
    // The team's members, for the people the share suggestion may name; a teammate's
    // recording is shared already and suggests nobody.
    RecordingsModel& model = m_detail.model();
    if (m_detail.opened().team || !model.onListMembers) return;
    model.onListMembers([this, alive = std::weak_ptr<bool>(m_alive)](std::optional<std::vector<std::string>> names) {
        if (alive.expired()) return;
        m_roster = std::move(names);
        updateShareSuggestion();
    });
}

void RecordingDetailView::takeTeamMedia(std::optional<std::string> address) {
    m_player->setStream(std::move(address));
    m_player->preparePoster();
    RecordingsModel& model = m_detail.model();
    if (model.pendingSeek && model.opened == m_detail.opened() && m_player->hasMedia()) {
        m_player->play(model.pendingSeek);
        model.pendingSeek.reset();
    }
    refresh();
}

void RecordingDetailView::perform(const RecordingMenuItem& item) {
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    using Case = RecordingMenuItem::Case;
    // The share button's entries (copies, hand-offs, sharing) run through the hand-off.
    if (item.type == Case::exportMedia) {
        if (const auto file = m_detail.videoFile()) exportFile(*file, file->filename().string());
    } else if (item.type == Case::exportNotes) {
        if (!record || !m_detail.summaryMarkdown()) return;
        try {
            exportFile(model.library.file(record->id, "summary.md"), DetailActions::exportName(record->displayTitle(), ".md"));
        } catch (const std::exception&) {
            showNotice(localized("The file couldn’t be exported."));
        }
    } else if (item.type == Case::showInFinder) {
        if (const auto file = m_detail.videoFile(); file && m_services.workspace) m_services.workspace->reveal(*file);
    } else if (item.type == Case::regenerateNotes) {
        if (record && model.onRedoNotes) model.onRedoNotes(record->id);
    } else if (item.type == Case::redo) {
        if (record && model.onRedo) model.onRedo(record->id);
    } else if (item.type == Case::trash) {
        if (record) model.requestTrash({record->id});
    } else if (item.type == Case::copyTranscript) {
        const auto transcript = m_detail.transcriptMarkdown();
        if (!transcript) return;
        copyPlainText(*transcript);
        model.handoff.show(localized("Transcript copied"));
    } else if (item.type == Case::copyMediaLink) {
        if (m_teamDocuments) m_teamDocuments->copyMediaLink([this](const std::string& address) { copyPlainText(address); });
    } else if (item.type == Case::followUpEmail) {
        if (!record) return;
        model.show(RecordingsPlace::ask);
        // Asked of the same conversation as the dock's questions.
        AskModel& asked = m_services.ask ? *m_services.ask : model.ask;
        asked.ask(localized("Write a follow-up email"), record->id, false);
    }
}

void RecordingDetailView::copyPlainText(const std::string& text) {
    PasteboardSnapshot snapshot;
    snapshot.items.push_back({{"text/plain", text}});
    if (m_services.pasteboard) m_services.pasteboard->restore(snapshot);
}

std::optional<HandoffContext> RecordingDetailView::handoffContext() const {
    return m_detail.handoffContext();
}

void RecordingDetailView::rebuildShareButton() {
    if (!m_trailing || !offersHandoff()) return;
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    const auto step = m_detail.processingStep();
    const bool saving = step == RecordingLive::Step::saving;
    const bool ownRecording = record.has_value();
    if (!ownRecording && !m_detail.sharedEntry()) {
        if (m_share) {
            m_share->hide();
            m_share->deleteLater();
            m_share = nullptr;
        }
        m_shareInputs.reset();
        return;
    }
    const std::optional<bool> shared =
        ownRecording && !saving ? std::optional(model.isShared(*record)) : std::nullopt;
    const std::optional<std::string> primaryTitle =
        ownRecording && step ? std::optional<std::string>("Share recording") : std::nullopt;
    const RecordingMenus::Facts facts = DetailActions::menuFacts(m_detail);
    const auto inputs = std::tuple(shared, primaryTitle, facts);
    // The button holds what it was made with; it is made again only when that changes.
    if (m_share && m_shareInputs == inputs) return;
    m_shareInputs = inputs;

    ShareButton::Options options;
    options.context = [this] { return handoffContext(); };
    options.openIntegrations = [&model] {
        if (model.onOpenIntegrations) model.onOpenIntegrations();
    };
    if (shared) {
        options.sharing = ShareButton::Sharing{*shared, [&model, id = record->id](bool share) {
                                                   if (model.onShare) model.onShare(id, share);
                                               }};
    }
    options.primaryTitle = primaryTitle;
    options.menuOnly = !ownRecording;
    options.facts = facts;
    options.perform = [this](const RecordingMenuItem& item) { perform(item); };
    options.isDisabled = [this](const RecordingMenuItem& item) {
        return DetailActions::isDisabled(item, DetailActions::availability(m_detail, false, false));
    };
    if (ownRecording) {
        options.teamLink = [this]() -> std::optional<std::string> {
            const auto current = m_detail.info();
            TeamSync* team = m_detail.model().team;
            if (!current || !team) return std::nullopt;
            return DetailActions::teamLink(team->publishedSlug(*current), current->id);
        };
    } else {
        options.teamLink = [] { return std::optional<std::string>(); };
    }
    options.copyText = [this](const std::string& text) { copyPlainText(text); };

    auto* button = new ShareButton(model.handoff, *m_services.settings, *m_services.keychain, std::move(options),
                                   m_trailing->parentWidget());
    if (m_share) {
        m_trailing->replaceWidget(m_share, button);
        m_share->hide();
        m_share->deleteLater();
    } else {
        m_trailing->insertWidget(0, button);
    }
    m_share = button;
}

void RecordingDetailView::updateBottomBar() {
    RecordingsModel& model = m_detail.model();
    const bool picking = m_detail.selecting && m_detail.info() && offersHandoff();
    const auto tasks = picking ? m_detail.selectedTasks() : std::vector<HandoffTask>{};
    if (m_selectionBar && (!picking || tasks != m_selectionTasks)) {
        m_selectionBar->hide();
        m_selectionBar->deleteLater();
        m_selectionBar = nullptr;
    }
    if (picking && !m_selectionBar) {
        m_selectionTasks = tasks;
        m_selectionBar = new SelectionBar(
            model.handoff, *m_services.settings, *m_services.keychain, [this] { return handoffContext(); }, tasks,
            [&model] {
                if (model.onOpenIntegrations) model.onOpenIntegrations();
            },
            [this] {
                m_detail.clearSelection();
                refresh();
            },
            720, m_main);
        if (auto exporter = evidenceExporter()) m_selectionBar->sendMenu()->items().exporter.emplace(std::move(*exporter));
        m_selectionBar->show();
    }
    // The bar over picked tasks takes the ask bar's place, over a fade of its own (the dock
    // raises its own fade whenever the model changes).
    if (m_dock) {
        m_dock->bar()->setVisible(!picking);
        m_dock->fade()->setVisible(!picking);
    }
    if (picking && !m_selectionFade) m_selectionFade = new AskBarFade(m_main);
    if (m_selectionFade) m_selectionFade->setVisible(picking);
    placeBottom();
}

void RecordingDetailView::updateShareSuggestion() {
    std::vector<std::string> people;
    if (offersHandoff()) {
        const TeamSettings& team = m_services.settings->current().team;
        const auto me = team.effectiveMemberName(std::nullopt);
        people = m_detail.shareSuggestions(m_roster.value_or(std::vector<std::string>{}), me.value_or(""));
    }
    if (m_suggestion && people == m_suggested) return;
    if (m_suggestion) {
        clear(m_suggestionSlot);
        m_suggestion = nullptr;
    }
    m_suggested = people;
    // The suggestion brings the tabs a little closer to the title block.
    m_tabsGap->changeSize(0, people.empty() ? 24 : 18, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_columnContent->layout()->invalidate();
    if (people.empty()) return;
    auto* holder = new QWidget(m_columnContent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 14, 0, 0);
    RecordingsModel& model = m_detail.model();
    m_suggestion = new ShareSuggestionBar(
        people,
        [&model, id = m_detail.info()->id] {
            if (model.onShare) model.onShare(id, true);
        },
        [this] {
            showNotice(m_detail.dismissShareHint());
        },
        holder);
    layout->addWidget(m_suggestion, 0, Qt::AlignLeft);
    layout->addStretch(1);
    m_suggestionSlot->addWidget(holder);
}

void RecordingDetailView::placeBottom() {
    if (!m_main) return;
    const int width = m_main->width();
    if (m_selectionBar) {
        // 40 each side, 20 below; the capsule's own shadow margin is part of the bar.
        const int barWidth = std::max(0, width - 2 * columnMargin);
        const int height = m_selectionBar->sizeHint().height();
        const int top = m_main->height() - 20 - height;
        m_selectionBar->setGeometry(columnMargin, top, barWidth, height);
        if (m_selectionFade) {
            m_selectionFade->setGeometry(0, top - 36 + SelectionBar::shadowMargin, width, m_main->height() - top + 36);
            m_selectionFade->raise();
        }
        m_selectionBar->raise();
    }
    if (m_toast && m_toast->isVisible()) {
        const QSize size = m_toast->sizeHint();
        const int room = std::min(static_cast<int>(DetailLayout::columnWidth), std::max(0, width - 2 * columnMargin));
        const int shown = std::min(size.width(), room);
        m_toast->setGeometry((width - shown) / 2, m_main->height() - 84 - size.height(), shown, size.height());
        m_toast->raise();
    }
}

bool RecordingDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeBottom();
    return QWidget::eventFilter(watched, event);
}

TaskPopover* RecordingDetailView::taskPopover() const {
    return static_cast<TaskPopover*>(m_popover.data());
}

QWidget* RecordingDetailView::makeTaskPopover(const HandoffTask& task) {
    if (!offersHandoff()) return nullptr;
    const auto context = handoffContext();
    if (!context) return nullptr;
    RecordingsModel& model = m_detail.model();
    TaskPopover::Actions actions;
    actions.openIntegrations = [&model] {
        if (model.onOpenIntegrations) model.onOpenIntegrations();
    };
    actions.seek = [this](double seconds) { seek(seconds); };
    if (m_evidence && m_services.pasteboard) actions.copyCard = [this](const EvidenceItem& item) { copyEvidence(item); };
    if (m_evidence) actions.saveEvidence = [this](const EvidenceItem& item, bool gif) { saveEvidence(item, gif); };
    auto* popover = new TaskPopover(task, *context, evidenceExporter(), model.handoff, *m_services.settings,
                                    *m_services.keychain, m_services.mainQueue, std::move(actions));
    m_popover = popover;
    return popover;
}

TaskPopover* RecordingDetailView::openTaskPopover(const HandoffTask& task) {
    const std::string key = HandoffContext::momentKey(task.text, task.time);
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* row = dynamic_cast<PickableRow*>(child);
        if (!row || !row->handoffButton() || row->property("taskKey").toString() != qtText(key)) continue;
        m_popoverTask = key;
        layOutPages();
        row->syncPopover();
        return taskPopover();
    }
    return nullptr;
}

TaskPopoverButton* RecordingDetailView::handoffButton(const std::string& taskText) const {
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* row = dynamic_cast<PickableRow*>(child);
        if (row && row->handoffButton() && row->property("taskText").toString() == qtText(taskText)) return row->handoffButton();
    }
    return nullptr;
}

void RecordingDetailView::reopenTaskPopover(std::optional<std::string> key) {
    // The rows were built again: the open popover went with its row, so the new row opens it
    // again once it is laid out. A task named by the design pictures opens once by itself.
    const auto& wanted = m_detail.model().previewPopover;
    if (!key && wanted && m_autoOpened != wanted) {
        m_autoOpened = wanted;
        if (const auto context = handoffContext())
            for (const HandoffTask& task : context->tasks())
                if (task.text == *wanted) key = HandoffContext::momentKey(task.text, task.time);
    }
    if (!key) return;
    m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive), key] {
        if (alive.expired()) return;
        for (QWidget* child : findChildren<QWidget*>()) {
            auto* row = dynamic_cast<PickableRow*>(child);
            if (!row || !row->handoffButton() || row->property("taskKey").toString() != qtText(*key)) continue;
            m_popoverTask = key;
            layOutPages();
            row->syncPopover();
            return;
        }
    });
}

void RecordingDetailView::copyForEmail() {
    const auto record = m_detail.info();
    if (!record) return;
    const auto context = m_detail.model().handoffContext(*record);
    if (!context) return;
    const Handoff::Email email = Handoff::email(*context, std::nullopt);
    const QString html = qtText(email.html);
    PasteboardSnapshot snapshot;
    snapshot.items.push_back({{"text/html", email.html}, {"text/rtf", rtfOfHtml(html)}, {"text/plain", email.text}});
    if (m_services.pasteboard) m_services.pasteboard->restore(snapshot);
}

void RecordingDetailView::exportFile(const std::filesystem::path& source, const std::string& suggestedName) {
    std::optional<std::filesystem::path> target;
    if (m_services.chooseExportTarget) {
        target = m_services.chooseExportTarget(suggestedName);
    } else {
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), qtText(suggestedName));
        if (!chosen.isEmpty()) target = std::filesystem::path(chosen.toStdString());
    }
    if (!target) return;
    showNotice(DetailActions::exportFile(source, *target));
}

void RecordingDetailView::followRecord() {
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    // The media file was finished: its poster, player and waveform are made again.
    const double duration = record ? record->duration : 0;
    if (m_lastDuration == 0 && duration > 0) {
        m_player->setUrl(m_detail.videoFile());
        m_player->preparePoster();
        loadWaveform();
    }
    m_lastDuration = duration;
    // The design pictures' poses: a task selection and the details opened.
    if (model.previewSelection != m_appliedPreviewSelection) {
        m_appliedPreviewSelection = model.previewSelection;
        if (model.previewSelection) m_detail.applyPreviewSelection(*model.previewSelection);
    }
    if (model.previewSummaryDetailsExpanded) m_detail.setDetailsExpanded(true);
    // A seek asked for while this recording is open; one for another recording is left to it.
    const bool shown = model.opened && *model.opened == m_detail.opened();
    if (model.pendingSeek && shown && m_player->hasMedia()) {
        m_detail.setDetailsExpanded(true);
        const double seconds = *model.pendingSeek;
        model.pendingSeek.reset();
        m_player->play(seconds);
    }
}

void RecordingDetailView::recolour() {
    if (!m_titleField) return;
    QPalette palette = m_titleField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, themeColor(Theme::ink));
    palette.setColor(QPalette::Highlight, themeColor(Theme::selectedFill));
    palette.setColor(QPalette::HighlightedText, themeColor(Theme::ink));
    m_titleField->setPalette(palette);
}

void RecordingDetailView::loadWaveform() {
    const auto record = m_detail.info();
    const auto file = m_detail.videoFile();
    if (!record || record->kind != RecordingInfo::Kind::audio || record->duration <= 0 || !file || !m_services.peaks) return;
    // A result that arrives after the view went is dropped.
    m_services.peaks->peaks(*file, [this, alive = std::weak_ptr<bool>(m_alive)](std::optional<AudioPeaks> peaks) {
        if (alive.expired()) return;
        m_waveform = std::move(peaks);
        for (QWidget* child : findChildren<QWidget*>())
            if (auto* card = dynamic_cast<AudioPlayerCard*>(child)) card->setWaveform(m_waveform);
    });
}

void RecordingDetailView::commitTitle() {
    showNotice(m_detail.commitTitle());
    if (m_titleField) showTitleInField();
}

void RecordingDetailView::showTitleInField() {
    if (m_titleField->text().toStdString() != m_detail.title) m_titleField->setText(qtText(m_detail.title));
    // A line edit keeps its cursor where the text was set or typed, at the end, so a title longer
    // than the field would read from somewhere in its middle; outside editing it reads from its start.
    if (!m_titleField->hasFocus()) m_titleField->setCursorPosition(0);
}

void RecordingDetailView::showNotice(const std::optional<std::string>& message) {
    m_notice->setText(message ? qtText(*message) : QString());
    m_notice->setVisible(message.has_value());
}

QString RecordingDetailView::notice() const {
    return m_notice->isVisible() ? m_notice->text() : QString();
}

void RecordingDetailView::seek(double seconds) {
    m_player->play(seconds);
}

void RecordingDetailView::refresh() {
    RecordingsModel& model = m_detail.model();
    // The window is about to show something else; nothing of this recording is rebuilt.
    if (model.opened != m_detail.opened()) return;
    if (m_teamDocuments) m_teamDocuments->follow();
    m_detail.followDisplayTitle();
    followRecord();
    if (m_titleField && !m_titleField->hasFocus()) showTitleInField();
    if (m_titleText) m_titleText->setText(qtText(m_detail.title));
    m_subtitle->setText(qtText(facts().metaLine()));
    rebuildShareButton();
    updateShareSuggestion();
    updateBottomBar();

    m_tabs->setSelection(std::string(rawValue(model.tab)));
    m_notesViews.clear();
    m_openDetails = nullptr;
    m_timeline = nullptr;
    m_momentCard = nullptr;
    // The rows are built anew with their popover closed; reopenTaskPopover opens it again.
    std::optional<std::string> openTask = std::exchange(m_popoverTask, std::nullopt);
    clear(m_mediaRowSlot);
    clear(m_tabSlot);
    clear(m_sideSlot);

    if (m_narrow) {
        auto* row = new QWidget(m_columnContent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(20);
        QWidget* media = mediaArea(row);
        media->setFixedWidth(static_cast<int>(DetailLayout::narrowMediaWidth(m_detail.isAudio(), m_detail.aspect())));
        layout->addWidget(media, 0, Qt::AlignTop);
        auto* beside = new QWidget(row);
        auto* besideLayout = stack(beside, 16);
        besideLayout->addWidget(factsBlock(beside));
        if (QWidget* card = buildMomentCard(beside)) besideLayout->addWidget(card);
        besideLayout->addStretch(1);
        layout->addWidget(beside, 1, Qt::AlignTop);
        m_mediaRowSlot->addWidget(row);
    }
    m_tabSlot->addWidget(model.tab == DetailTab::summary ? notesColumn(m_columnContent) : transcriptColumn(m_columnContent));

    m_side->setVisible(!m_narrow);
    clear(m_sideFixed);
    if (!m_narrow) {
        // Tall enough, the player stays at the top while the cards scroll under it.
        m_roomy = DetailLayout::isRoomy(m_side->height() > 0 ? m_side->height() : height(), m_detail.isAudio(), m_detail.aspect());
        QWidget* sidePage = m_sideScroll->widget();
        if (m_roomy) {
            auto* fixed = new QWidget(m_side);
            auto* layout = stack(fixed, 0);
            layout->setContentsMargins(0, 12, 0, 12);
            layout->addWidget(mediaArea(fixed));
            m_sideFixed->addWidget(fixed);
            m_sideSlot->addSpacing(4);
        } else {
            m_sideSlot->addSpacing(12);
            m_sideSlot->addWidget(mediaArea(sidePage));
            m_sideSlot->addSpacing(16);
        }
        m_sideSlot->addWidget(sideCards(sidePage));
        if (QWidget* card = buildMomentCard(sidePage)) {
            m_sideSlot->addSpacing(20);
            m_sideSlot->addWidget(card);
        }
        m_sideSlot->addSpacing(20);
        m_sideSlot->addWidget(factsBlock(sidePage));
        m_sideSlot->addStretch(1);
    }
    placeFade();
    applyPreviewScrolls();
    reopenTaskPopover(openTask);
}

DetailFacts RecordingDetailView::facts() const {
    // The person at this computer: the account's full name, else the login name.
    std::string me = SpeakerIdentification::accountFullName().value_or("");
    if (me.empty()) {
        if (const char* login = std::getenv("USER")) me = login;
    }
    return DetailFacts::of(m_detail, m_detail.model().now(), me);
}

QWidget* RecordingDetailView::factsBlock(QWidget* parent) {
    const DetailFacts shown = facts();
    auto* block = new QWidget(parent);
    auto* layout = stack(block, 8);
    auto* source = new QHBoxLayout;
    source->setSpacing(6);
    source->addWidget(new SourceIcon(shown.sourceBundle, 16, shown.audio, false, m_services.workspace, block));
    source->addWidget(text(shown.sourceText(), smallText, Theme::ink, block));
    source->addWidget(text("\u00B7", smallText, Theme::tertiaryInk, block));
    source->addWidget(new Avatar(shown.author, 16, block));
    source->addWidget(text(shown.ownerLabel, smallText, Theme::ink, block));
    source->addStretch(1);
    layout->addLayout(source);
    auto* visibility = new QHBoxLayout;
    visibility->setSpacing(5);
    visibility->addWidget(text(localized("Visible to"), smallText, Theme::secondaryInk, block));
    visibility->addSpacing(1);
    const DynamicColor tone = shown.shared ? Theme::accent : Theme::ink;
    visibility->addWidget(new InlineSymbol(shown.shared ? "person.2.fill" : "lock", 9, tone, block), 0, Qt::AlignVCenter);
    auto* who = text(localized(shown.shared ? "Team" : "Only me"), smallText, tone, block);
    who->setObjectName(QStringLiteral("visibility"));
    visibility->addWidget(who);
    visibility->addStretch(1);
    layout->addLayout(visibility);
    return block;
}

QWidget* RecordingDetailView::mediaArea(QWidget* parent) {
    if (m_detail.isAudio()) {
        return new AudioPlayerCard(*m_player, m_waveform, m_detail.duration(), nullptr, parent);
    }
    auto* box = new QWidget(parent);
    auto* layout = stack(box, 8);
    layout->addWidget(new PlayerSurface(*m_player, m_detail.aspect(), box));
    if (m_detail.duration() > 0) {
        std::vector<VideoTimeline::Moment> moments;
        for (const auto& [time, text] : m_detail.timedTasks()) moments.push_back({time, text});
        const auto record = m_detail.info();
        const std::set<std::string> done = record ? std::set<std::string>(record->doneChanges.begin(), record->doneChanges.end())
                                                  : std::set<std::string>{};
        const auto focused = m_player->hasPlayer() ? m_detail.focusedItem() : m_detail.posterMoment();
        m_timeline = new VideoTimelineView(VideoTimeline(m_detail.duration(), std::move(moments), done, m_player->time(),
                                                         focused ? std::optional(focused->time) : std::nullopt, true,
                                                         [this](double seconds) {
                                                             m_detail.focusExactTime(seconds);
                                                             m_player->play(seconds);
                                                             updateFocus();
                                                         }),
                                           box);
        layout->addWidget(m_timeline);
    }
    return box;
}

QWidget* RecordingDetailView::notesText(const std::vector<NoteBlock>& blocks, std::optional<int> highlighted,
                                         QWidget* parent, bool interactive) {
    auto* view = new NotesTextView(parent, m_services.pasteboard);
    view->setOnSeek([this](double seconds) { seek(seconds); });
    std::vector<NoteBlock> shown = blocks;
    if (!shown.empty()) shown.front().spaceBefore = 0;
    view->setBlocks(shown);
    view->setHighlighted(highlighted);
    if (interactive) {
        // The bullet under the pointer becomes the focused moment.
        view->setOnHover([this, shown](int index) {
            const auto& item = shown[static_cast<std::size_t>(index)].item;
            if (!item || item->size() < 2) return;
            const auto markdown = m_detail.summaryMarkdown();
            if (!markdown) return;
            const auto numbers = SummaryBody::momentNumbers(SummaryDocument::parse(*markdown).sections);
            const auto number = numbers.find({(*item)[0], (*item)[1]});
            if (number == numbers.end() || m_detail.focus == number->second) return;
            m_detail.focus = number->second;
            updateFocus();
        });
        m_notesViews.emplace_back(view, shown);
    }
    return new Outset(view, parent);
}

QWidget* RecordingDetailView::summaryBody(const std::string& markdown, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* layout = stack(body, 0);
    const SummaryDocument document = SummaryDocument::parse(markdown);
    std::vector<TranscriptDocument::Paragraph> transcript;
    if (const auto text = m_detail.transcriptMarkdown()) transcript = TranscriptDocument::paragraphs(*text);
    const std::vector<NoteBlock> blocks = SummaryBody::noteBlocks(document, transcript);
    const std::size_t lead = SummaryBody::leadCount(blocks);
    const auto focused = m_detail.selecting ? std::nullopt : m_detail.focusedItem();
    const std::optional<std::string> highlightedText = focused ? std::optional(focused->text) : std::nullopt;
    const std::vector<NoteBlock> leadBlocks(blocks.begin(), blocks.begin() + static_cast<long>(lead));
    if (lead > 0) layout->addWidget(notesText(leadBlocks, SummaryBody::highlightedBlock(leadBlocks, highlightedText), body, true));
    const std::vector<NoteBlock> rest(blocks.begin() + static_cast<long>(lead), blocks.end());
    if (SummaryDocument::highlights(document).hasSubstance && !rest.empty()) {
        const bool expanded = m_detail.detailsExpanded();
        auto* disclosure = new QuietButton(qtText(localized(expanded ? "Hide details" : "View details")) +
                                               (expanded ? QStringLiteral("  \u2303") : QStringLiteral("  \u2304")),
                                           QuietButton::Border::none, Theme::secondaryInk, body);
        disclosure->setAccessibleName(localizedText(expanded ? "Hide details" : "View details"));
        disclosure->setObjectName(QStringLiteral("summary-details"));
        connect(disclosure, &QAbstractButton::clicked, this, [this] {
            m_detail.setDetailsExpanded(!m_detail.detailsExpanded());
            refresh();
        });
        layout->addSpacing(20);
        layout->addWidget(disclosure, 0, Qt::AlignLeft);
        const auto addDetails = [this, layout, rest](QWidget* holder, int at) {
            const auto now = m_detail.selecting ? std::nullopt : m_detail.focusedItem();
            const std::optional<std::string> text = now ? std::optional(now->text) : std::nullopt;
            layout->insertSpacing(at, 12);
            QWidget* details = notesText(rest, SummaryBody::highlightedBlock(rest, text), holder, true);
            layout->insertWidget(at + 1, details);
            return details;
        };
        if (expanded) {
            addDetails(body, layout->count());
        } else {
            // The playhead reaching a moment of the details opens them: only the details are
            // added, so that a playback tick does not build and lay out the whole view again.
            m_openDetails = [this, body = QPointer<QWidget>(body), disclosure = QPointer<QuietButton>(disclosure),
                             addDetails] {
                if (!body || !disclosure) return false;
                disclosure->setText(qtText(localized("Hide details")) + QStringLiteral("  \u2303"));
                disclosure->setAccessibleName(localizedText("Hide details"));
                addDetails(body, body->layout()->indexOf(disclosure) + 1)->show();
                return true;
            };
        }
    } else if (!rest.empty()) {
        if (lead > 0) layout->addSpacing(16);
        layout->addWidget(notesText(rest, SummaryBody::highlightedBlock(rest, highlightedText), body, true));
    }
    if (m_narrow) {
        layout->addSpacing(20);
        layout->addWidget(sideCards(body));
        layout->addSpacing(16);
    }
    return body;
}

QWidget* RecordingDetailView::writerLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto label = m_detail.engineLabel();
    if (label) layout->addWidget(new WrittenBy(*label, line));
    if (const auto record = m_detail.info()) {
        if (label) layout->addWidget(text("\u00B7", smallText, Theme::secondaryInk, line));
        auto* picker = new TemplatePickerButton(m_detail.templateID(), record->template_,
                                                NoteTemplates{m_detail.model().settings.current().recording.noteTemplates},
                                                [this](const std::optional<std::string>& name) {
                                                    showNotice(m_detail.pickTemplate(name));
                                                },
                                                line);
        picker->setEnabled(m_detail.templatePickerEnabled());
        layout->addWidget(picker);
    }
    layout->addStretch(1);
    return line;
}

QWidget* RecordingDetailView::notesColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = stack(column, 0);
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    const RecordingLive& live = model.live;
    m_shownNotes = m_detail.notesState();
    const auto redoNotes = [this] {
        const auto info = m_detail.info();
        if (info && m_detail.model().onRedoNotes) m_detail.model().onRedoNotes(info->id);
    };
    switch (m_shownNotes) {
    case NotesColumnState::notes: {
        if (const auto failure = m_detail.notesFailureNote()) {
            layout->addWidget(new StageNoteView(failure->content(), redoNotes, column));
            layout->addSpacing(20);
        }
        layout->addWidget(summaryBody(m_detail.summaryMarkdown().value_or(""), column));
        layout->addSpacing(28);
        layout->addWidget(writerLine(column));
        if (model.team) {
            layout->addSpacing(40);
            layout->addWidget(new RelatedRecordingsSection(model, *model.team, m_detail.opened(), m_services.mainQueue, column));
        }
        break;
    }
    case NotesColumnState::draft: {
        layout->setSpacing(20);
        const auto step = m_detail.processingStep().value_or(RecordingLive::Step::summarizing);
        layout->addWidget(new LiveStepsView(step, live.since(), true, true, std::nullopt, column));
        if (live.reviewStatus()) layout->addWidget(text(*live.reviewStatus(), smallText, Theme::secondaryInk, column));
        const auto blocks = SummaryBody::noteBlocks(SummaryDocument::parse(m_detail.provisionalNotes().value_or("")), {});
        layout->addWidget(notesText(blocks, std::nullopt, column));
        if (m_narrow) layout->addWidget(sideCards(column));
        break;
    }
    case NotesColumnState::interrupted: {
        layout->setSpacing(20);
        layout->addWidget(text(localized("Provisional notes"), Theme::subheading, Theme::secondaryInk, column));
        layout->addWidget(new StageNoteView(m_detail.interruptedNote().content(), redoNotes, column));
        const auto blocks = SummaryBody::noteBlocks(SummaryDocument::parse(m_detail.provisionalNotes().value_or("")), {});
        layout->addWidget(notesText(blocks, std::nullopt, column));
        if (m_narrow) layout->addWidget(sideCards(column));
        break;
    }
    case NotesColumnState::stageNote:
        layout->addWidget(new StageNoteView(m_detail.notesStageNote().content(), record ? std::function<void()>(redoNotes) : [] {},
                                            column));
        break;
    case NotesColumnState::liveSteps: {
        const bool own = m_detail.isLive();
        layout->addWidget(new LiveStepsView(*m_detail.processingStep(), own ? std::optional(live.since()) : std::nullopt, false,
                                            false, own ? live.ticker() : std::nullopt, column));
        if (own && live.reviewStatus()) {
            layout->addSpacing(12);
            layout->addWidget(text(*live.reviewStatus(), smallText, Theme::secondaryInk, column));
        }
        break;
    }
    }
    return column;
}

QWidget* RecordingDetailView::transcriptColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = stack(column, 0);
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    const RecordingLive& live = model.live;
    m_shownTranscript = m_detail.transcriptState();
    const std::optional<double> playing = m_player->hasPlayer() ? std::optional(m_player->time()) : std::nullopt;
    const auto seekTo = [this](double seconds) { seek(seconds); };
    switch (m_shownTranscript) {
    case TranscriptColumnState::transcript: {
        const std::string markdown = m_detail.transcriptMarkdown().value_or("");
        if (record && live.improving().contains(record->id)) {
            layout->addWidget(new ImprovingNoteView(live.preparing(), column));
            layout->addSpacing(16);
        }
        TranscriptBody::Rename rename;
        if (record) {
            rename = [this, id = record->id](const std::string& from, const std::string& to) {
                m_detail.model().renameSpeaker(id, from, to);
            };
        }
        const auto speakers = SpeakerLabels::markedSpeakers(markdown);
        TranscriptBody::CanRename canRename = [speakers](const std::string& from, const std::string& to) {
            return speakers && SpeakerLabels::canRename(from, to, *speakers);
        };
        layout->addWidget(new TranscriptBodyView(
            TranscriptBody(TranscriptDocument::paragraphs(markdown), playing, rename, canRename), seekTo, column));
        break;
    }
    case TranscriptColumnState::liveTranscript:
        layout->addWidget(new LiveStepsView(RecordingLive::Step::transcribing, live.since(), true, false, std::nullopt, column));
        layout->addSpacing(16);
        layout->addWidget(new TranscriptBodyView(
            TranscriptBody(m_detail.liveTranscript().value_or(std::vector<TranscriptDocument::Paragraph>{}), playing, {},
                           [](const std::string&, const std::string&) { return false; }),
            seekTo, column));
        break;
    case TranscriptColumnState::stageNote: {
        const auto redo = [this] {
            const auto info = m_detail.info();
            if (info && m_detail.model().onRedo) m_detail.model().onRedo(info->id);
        };
        layout->addWidget(new StageNoteView(m_detail.transcriptStageNote().content(), redo, column));
        break;
    }
    case TranscriptColumnState::liveSteps:
        layout->addWidget(new LiveStepsView(*m_detail.processingStep(),
                                            m_detail.isLive() ? std::optional(live.since()) : std::nullopt, false, false,
                                            std::nullopt, column));
        break;
    }
    return column;
}

QWidget* RecordingDetailView::sideCards(QWidget* parent) {
    auto* cards = new QWidget(parent);
    auto* layout = stack(cards, 12);
    auto markdown = m_detail.summaryMarkdown();
    if (!markdown) markdown = m_detail.provisionalNotes();
    if (!markdown) return cards;
    const SummaryDocument document = SummaryDocument::parse(*markdown);
    const auto& sections = document.sections;
    const auto seekTo = [this](double seconds) { seek(seconds); };
    const auto tasks = SummaryBody::taskSectionIndices(sections);
    const auto record = m_detail.info();
    const auto focused = m_detail.selecting ? std::nullopt : m_detail.focusedItem();
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const auto& section = sections[index];
        if (!SummaryBody::isCardSection(sections, index) || !hasRealItems(section)) continue;
        int count = 0;
        for (const auto& item : section.items) count += SummaryDocument::isPlaceholder(item.text) ? 0 : 1;
        const bool collapsed = m_detail.collapsedCards.contains(index);
        auto* card = new SideCardView(SummaryBody::cardTitle(section), count, collapsed,
                                      [this, index, collapsed] {
                                          if (collapsed) m_detail.collapsedCards.erase(index);
                                          else m_detail.collapsedCards.insert(index);
                                          // Rebuilt on the next turn: the click is still being delivered.
                                          m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive)] {
                                              if (!alive.expired()) refresh();
                                          });
                                      },
                                      cards);
        const bool firstTaskCard = !tasks.empty() && index == *tasks.begin();
        if (firstTaskCard && record && SummaryDocument::taskSections(sections).size() >= 2) {
            const bool picking = m_detail.selecting;
            auto* select = new QuietButton(localizedText(picking ? "Select All" : "Select"), QuietButton::Border::bordered,
                                           Theme::ink, card);
            select->setToolTip(localizedText(picking ? "Pick every task" : "Pick tasks to send together (Ctrl+click a task)"));
            connect(select, &QAbstractButton::clicked, this, [this, picking, text = *markdown] {
                if (picking) m_detail.selectAll(text);
                else m_detail.selecting = true;
                refresh();
            });
            card->addAccessory(select);
        }
        for (const auto& paragraph : section.paragraphs) {
            if (!SummaryDocument::isPlaceholder(paragraph)) card->addRow(text(paragraph, Theme::body, Theme::ink, card));
        }
        for (std::size_t item = 0; item < section.items.size(); ++item) {
            const auto& entry = section.items[item];
            if (SummaryDocument::isPlaceholder(entry.text)) continue;
            if (tasks.contains(index)) {
                auto* row = new ChangeRowView(taskRow(entry, record), card);
                if (!record) {
                    card->addRow(row);
                    continue;
                }
                const std::string key = HandoffContext::momentKey(entry.text, entry.time);
                std::optional<TaskPopoverButton::Presented> presented;
                std::function<QWidget*()> popover;
                if (offersHandoff() && handoffContext()) {
                    presented = TaskPopoverButton::Presented{
                        [this, key] { return m_popoverTask == key; },
                        [this, key](bool open) {
                            if (open) m_popoverTask = key;
                            else if (m_popoverTask == key) m_popoverTask.reset();
                        }};
                    popover = [this, text = entry.text, time = entry.time]() -> QWidget* {
                        const auto context = handoffContext();
                        if (!context) return nullptr;
                        // The context's own task carries the section's kind and the done mark.
                        for (const HandoffTask& task : context->tasks())
                            if (task.text == text && task.time == time) return makeTaskPopover(task);
                        return nullptr;
                    };
                }
                auto* pickable = new PickableRow(row, m_detail.selecting, m_detail.selected.contains(key),
                                                 [this, key] {
                                                     m_detail.toggleTask(key);
                                                     refresh();
                                                 },
                                                 presented, popover, card);
                pickable->setProperty("taskKey", qtText(key));
                pickable->setProperty("taskText", qtText(entry.text));
                pickable->setFocused(focused && entry.time && focused->text == entry.text && focused->time == *entry.time);
                card->addRow(pickable);
                continue;
            }
            const std::optional<std::string> marker =
                section.numbered ? std::optional(std::to_string(item + 1) + ".") : std::nullopt;
            const bool current = focused && focused->text == entry.text && entry.time && *entry.time == focused->time;
            card->addRow(new SideRowView(marker, entry.text, entry.time, current, seekTo, card));
        }
        layout->addWidget(card);
    }
    return cards;
}

std::optional<EvidenceExporter> RecordingDetailView::evidenceExporter() const {
    const auto record = m_detail.info();
    if (!record || !m_services.evidence) return std::nullopt;
    return EvidenceExporter(m_detail.model().library, *record, *m_services.evidence);
}

QWidget* RecordingDetailView::buildMomentCard(QWidget* parent) {
    const auto moment = m_detail.posterMoment();
    if (!moment || !m_evidence || !m_detail.info()) return nullptr;
    MomentCardView::Actions actions;
    actions.play = [this](double seconds) { m_player->play(seconds); };
    if (m_services.pasteboard) actions.copy = [this](const EvidenceItem& item) { copyEvidence(item); };
    actions.save = [this](const EvidenceItem& item, bool gif) { saveEvidence(item, gif); };
    auto* card = new MomentCardView(*moment, MomentCard::of(*moment, m_evidence->busy, m_evidence->message, m_detail.isAudio()),
                                    std::move(actions), parent);
    m_momentCard = card;
    return card;
}

void RecordingDetailView::updateMomentCard() {
    if (!m_momentCard || !m_evidence) return;
    const auto moment = m_detail.posterMoment();
    if (!moment) return;
    m_momentCard->setMoment(*moment, MomentCard::of(*moment, m_evidence->busy, m_evidence->message, m_detail.isAudio()));
}

void RecordingDetailView::copyEvidence(const EvidenceItem& item) {
    const auto exporter = evidenceExporter();
    if (!exporter || !m_evidence || !m_services.pasteboard) return;
    m_evidence->perform(item, EvidenceController::copyCard(item, *exporter, *m_services.pasteboard));
}

void RecordingDetailView::saveEvidence(const EvidenceItem& item, bool gif) {
    const auto exporter = evidenceExporter();
    if (!exporter || !m_evidence) return;
    if (gif && m_detail.isAudio()) return;
    const std::string name = item.fileName(gif ? "gif" : "png");
    m_evidence->chooseDestination(name, [this, alive = std::weak_ptr<bool>(m_alive), item, gif,
                                         exporter = *exporter](std::filesystem::path chosen) {
        if (alive.expired() || !m_evidence) return;
        m_evidence->perform(item, gif ? EvidenceController::saveGIF(item, exporter, std::move(chosen))
                                      : EvidenceController::saveCard(item, exporter, std::move(chosen)));
    });
}

ChangeRow RecordingDetailView::taskRow(const SummaryDocument::Item& item, const std::optional<RecordingInfo>& record) {
    ChangeRow row;
    row.text = item.text;
    row.time = item.time;
    row.seek = [this](double seconds) { seek(seconds); };
    row.selectable = true;
    if (record) {
        // Done marks and sent tasks are kept under the item's text.
        const auto& done = record->doneChanges;
        row.done = std::find(done.begin(), done.end(), item.text) != done.end();
        row.toggle = [this, id = record->id, key = item.text] { m_detail.model().toggleDone(id, key); };
        if (const auto sent = record->sentTasks.find(item.text); sent != record->sentTasks.end())
            row.caption = sentTasksLabel(sent->second);
    }
    if (!row.caption) row.caption = item.byline();
    return row;
}

void RecordingDetailView::showMoment(double seconds) {
    // A playing player keeps its place; a paused one moves there; before the first play the
    // still picture is rendered again for that time.
    if (m_player->hasPlayer()) {
        if (m_player->playing()) return;
        m_player->setTime(seconds);
        m_player->seekPlayer(seconds);
        return;
    }
    if (seconds == m_player->posterTime()) return;
    m_player->setPosterTime(seconds);
    m_player->preparePoster();
}

void RecordingDetailView::updateFocus() {
    const auto focused = m_detail.selecting ? std::nullopt : m_detail.focusedItem();
    const std::optional<std::string> text = focused ? std::optional(focused->text) : std::nullopt;
    for (auto& [view, blocks] : m_notesViews)
        if (view) view->setHighlighted(SummaryBody::highlightedBlock(blocks, text));
    const QString focusedKey = focused ? qtText(HandoffContext::momentKey(focused->text, focused->time)) : QString();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* task = dynamic_cast<PickableRow*>(child))
            task->setFocused(focused && task->property("taskKey").toString() == focusedKey);
    }
    for (QWidget* child : m_side->findChildren<QWidget*>())
        if (auto* row = dynamic_cast<SideRowView*>(child))
            row->setHighlighted(focused && row->text() == focused->text && row->time() == focused->time);
    if (m_narrow)
        for (QWidget* child : m_columnContent->findChildren<QWidget*>())
            if (auto* row = dynamic_cast<SideRowView*>(child))
                row->setHighlighted(focused && row->text() == focused->text && row->time() == focused->time);
    updateMomentCard();
    const auto moment = m_detail.posterMoment();
    if (moment && moment->time != m_shownMoment) {
        m_shownMoment = moment->time;
        showMoment(moment->time);
    }
    if (m_timeline) {
        const auto shown = m_player->hasPlayer() ? m_detail.focusedItem() : moment;
        m_timeline->timeline().setFocused(shown ? std::optional(shown->time) : std::nullopt);
        m_timeline->update();
    }
    // A focused item that the details list opens them.
    if (focused && !m_detail.detailsExpanded()) {
        const auto markdown = m_detail.summaryMarkdown();
        if (markdown && SummaryDocument::highlights(SummaryDocument::parse(*markdown)).noteTexts.contains(focused->text)) {
            m_detail.setDetailsExpanded(true);
            if (const auto open = std::exchange(m_openDetails, nullptr); open && open()) return;
            m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired()) refresh();
            });
        }
    }
}

void RecordingDetailView::playerChanged() {
    if (m_timeline) {
        m_timeline->timeline().setTime(m_player->time());
        m_timeline->update();
    }
    if (m_player->hasPlayer() && m_player->playing() && m_detail.followPlayhead(m_player->time())) updateFocus();
}

void RecordingDetailView::placeFade() {
    auto* fade = static_cast<MediaFade*>(m_fade);
    const bool roomy = !m_narrow && m_roomy;
    if (roomy) {
        fade->setGeometry(0, m_sideScroll->y(), m_sideScroll->width(), 32);
        fade->raise();
    }
    fade->setShown(roomy && m_sideScrolled);
}

double RecordingDetailView::mediaFadeOpacity() const {
    return static_cast<MediaFade*>(m_fade)->opacity();
}

namespace {

bool layoutHolds(QLayout& layout, const QWidget* widget) {
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        if (item->widget() == widget) return true;
        if (QLayout* inner = item->layout(); inner && layoutHolds(*inner, widget)) return true;
    }
    return false;
}

} // namespace

void RecordingDetailView::layOutScrolledPage(QScrollArea& area) {
    QWidget* page = area.widget();
    if (!page) return;
    // Widgets added to a shown layout are only shown on a later turn, and until then the layout
    // leaves them out; those nobody hid are shown now, parents before their children. Children
    // outside any layout (overlays and the like) stay as they are.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide) && parent->isVisible() &&
            parent->layout() && layoutHolds(*parent->layout(), child))
            child->show();
    }
    if (QLayout* layout = page->layout()) layout->activate();
    // A layout request makes the area size its page from the page's hint and set its bars' range.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&area, &request);
}

void RecordingDetailView::layOutPages() {
    // A popover is placed once, beside its button as it stands: rows built on this turn are
    // laid out first, or it would open where a new row sits before Qt has placed it.
    layOutScrolledPage(*m_scroll);
    layOutScrolledPage(*m_sideScroll);
}

void RecordingDetailView::applyPreviewScrolls() {
    // The design pictures' poses, applied on the next turn so that the new content is laid out.
    RecordingsModel& model = m_detail.model();
    const bool notesEnd = model.previewNotesEnd;
    const auto side = model.previewSideScroll;
    if (notesEnd == m_appliedNotesEnd && (!side || side == m_appliedSideScroll)) return;
    m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive), notesEnd, side] {
        if (alive.expired()) return;
        // Queued turns can come before Qt's own layout requests, which would leave the bars with
        // the range of the content that was just replaced; each page is laid out first.
        layOutScrolledPage(*m_sideScroll);
        if (notesEnd != m_appliedNotesEnd) {
            m_appliedNotesEnd = notesEnd;
            layOutScrolledPage(*m_scroll);
            QScrollBar* bar = m_scroll->verticalScrollBar();
            bar->setValue(notesEnd ? bar->maximum() : 0);
        }
        if (side && side != m_appliedSideScroll) {
            m_appliedSideScroll = side;
            m_sideScroll->verticalScrollBar()->setValue(static_cast<int>(*side));
        }
    });
}

void RecordingDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFade();
    const auto layoutNow = [this] {
        const bool narrow = !DetailLayout::isWide(width());
        const bool roomy = DetailLayout::isRoomy(m_side->height() > 0 ? m_side->height() : height(), m_detail.isAudio(),
                                                 m_detail.aspect());
        return std::pair(narrow, narrow ? m_roomy : roomy);
    };
    if (layoutNow() == std::pair(m_narrow, m_roomy) || m_refreshQueued) return;
    // The switch waits for the next turn of the main queue, never inside a layout pass.
    m_refreshQueued = true;
    m_services.mainQueue.post([this, layoutNow, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired()) return;
        m_refreshQueued = false;
        const auto [narrow, roomy] = layoutNow();
        if (narrow == m_narrow && roomy == m_roomy) return;
        m_narrow = narrow;
        refresh();
    });
}

void RecordingDetailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_titleField) commitTitle();
    m_player->pausePlayer();
    m_player->setPlaying(false);
}

void RecordingDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

} // namespace tovrin
