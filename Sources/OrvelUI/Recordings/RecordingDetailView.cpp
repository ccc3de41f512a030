#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TeamDocuments.hpp"
#include "OrvelUI/Evidence/QtEvidenceSavePanel.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/PlayerSurface.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/TaskRowView.hpp"
#include "OrvelUI/Recordings/TitleField.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

using namespace DetailViewParts;

namespace {

// Where the keyboard was among the parts a refresh makes again: a task's row, by its key, a
// control of the player, by its place in the bar, a side card's title, by its section, the
// button that starts picking tasks, or a speaker's label in the transcript, by its name.
struct FocusSpot {
    QString taskKey;
    int playerControl = -1;
    int cardSection = -1;
    bool selectTasks = false;
    QString speaker;
    bool any() const {
        return !taskKey.isEmpty() || playerControl >= 0 || cardSection >= 0 || selectTasks || !speaker.isEmpty();
    }
};

const char* const cardSectionProperty = "cardSection";
const QString selectTasksName = QStringLiteral("selectTasks");

FocusSpot focusSpot(const QWidget& view) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !view.isAncestorOf(focused)) return {};
    if (const QVariant section = focused->property(cardSectionProperty); section.isValid())
        return {.cardSection = section.toInt()};
    if (focused->objectName() == selectTasksName) return {.selectTasks = true};
    for (QWidget* at = focused; at && at != &view; at = at->parentWidget()) {
        if (auto* row = dynamic_cast<TaskRowView*>(at)) return {.taskKey = row->property("taskKey").toString()};
        if (auto* surface = dynamic_cast<PlayerSurface*>(at)) return {.playerControl = surface->focusedControl()};
        if (auto* card = dynamic_cast<AudioPlayerCard*>(at)) return {.playerControl = focused == card->playButton() ? 0 : 1};
    }
    return {};
}

// The part made again that stands where `spot` was, if it is shown.
QWidget* madeAgain(QWidget& view, const FocusSpot& spot) {
    for (QWidget* child : view.findChildren<QWidget*>()) {
        if (spot.cardSection >= 0 && child->property(cardSectionProperty) == QVariant(spot.cardSection)) return child;
        if (spot.selectTasks && child->objectName() == selectTasksName) return child;
        if (auto* label = qobject_cast<QAbstractButton*>(child);
            label && !spot.speaker.isEmpty() && label->objectName() == QStringLiteral("speaker") && label->text() == spot.speaker)
            return label;
    }
    return nullptr;
}

void giveFocusBack(QWidget& view, const FocusSpot& spot) {
    if (QWidget* part = madeAgain(view, spot)) {
        part->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* child : view.findChildren<QWidget*>()) {
        if (auto* surface = dynamic_cast<PlayerSurface*>(child); surface && spot.playerControl >= 0) {
            surface->focusControl(spot.playerControl);
            return;
        }
        if (auto* card = dynamic_cast<AudioPlayerCard*>(child); card && spot.playerControl >= 0) {
            (spot.playerControl == 0 ? static_cast<QWidget*>(card->playButton()) : card->scrubber())->setFocus(Qt::OtherFocusReason);
            return;
        }
        auto* row = dynamic_cast<TaskRowView*>(child);
        if (!row || spot.taskKey.isEmpty() || row->property("taskKey").toString() != spot.taskKey) continue;
        // While picking the row is the control; otherwise its first part is.
        QWidget* target = row;
        if (!(row->focusPolicy() & Qt::TabFocus))
            for (QWidget* part : row->findChildren<QWidget*>())
                if (part->focusPolicy() & Qt::TabFocus) {
                    target = part;
                    break;
                }
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The part is gone (its task sent away, its card no more): the page's first stop takes the
    // keyboard rather than nothing.
    if (QApplication::focusWidget() || !view.isVisible()) return;
    for (QWidget* stop = view.nextInFocusChain(); stop && stop != &view; stop = stop->nextInFocusChain()) {
        if (!view.isAncestorOf(stop) || !(stop->focusPolicy() & Qt::TabFocus) || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::OtherFocusReason);
        return;
    }
}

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

bool layoutHolds(QLayout& layout, const QWidget* widget) {
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        if (item->widget() == widget) return true;
        if (QLayout* inner = item->layout(); inner && layoutHolds(*inner, widget)) return true;
    }
    return false;
}

} // namespace

RecordingDetailView::RecordingDetailView(RecordingsModel& model, OpenRecording opened, RecordingDetailServices services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_detail(model, std::move(opened))
    , m_player(std::make_unique<MediaPlayerController>(services.mainQueue, services.renderQueue, services.reader,
                                                       services.players)) {
    setAutoFillBackground(false);
    // The screen this page replaces is hidden once the page is made: the keyboard leaves it now,
    // so that it does not pass through the window's next stop on its way to the page's first.
    if (QWidget* had = QApplication::focusWidget(); had && parent && had->window() == parent->window()) releaseKeyboardQuietly(*had);
    auto* root = stack(this, 0);
    buildHeader(root);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // The main column: the scrolling content with the ask dock over its foot.
    m_main = new QWidget(this);
    auto* mainLayout = stack(m_main, 0);
    m_scroll = barlessScrollArea(m_main, "Recording page");
    mainLayout->addWidget(m_scroll);
    auto* page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    // The page and the columns in it draw nothing of their own and grow downwards, as the notes
    // details open: only what they gain is drawn again, not the title, tabs and notes above.
    page->setAttribute(Qt::WA_StaticContents);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(columnMargin, 8, columnMargin, bottomRoom);
    m_columnContent = new LimitedColumn(static_cast<int>(DetailLayout::columnWidth), page);
    m_columnContent->setMaximumWidth(static_cast<int>(DetailLayout::columnWidth));
    m_columnContent->setAttribute(Qt::WA_StaticContents);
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
    buildTitleBlock(column);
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

    buildSideColumn(body);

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
    m_toast->shownAgain = [this] { placeBottom(); };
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
        m_player->setUrl(m_detail.mediaToPlay());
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

void RecordingDetailView::followRecord() {
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    // The media file was finished: its poster, player and waveform are made again.
    const double duration = record ? record->duration : 0;
    if (m_lastDuration == 0 && duration > 0) {
        m_player->setUrl(m_detail.mediaToPlay());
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

void RecordingDetailView::refresh() {
    RecordingsModel& model = m_detail.model();
    // The window is about to show something else; nothing of this recording is rebuilt.
    if (model.opened != m_detail.opened()) return;
    FocusSpot focus = focusSpot(*this);
    if (const auto wanted = std::exchange(m_focusWanted, std::nullopt))
        focus = {.selectTasks = wanted->selectTasks, .speaker = wanted->speaker};
    // The parts made again take the keyboard back below; meanwhile it rests nowhere, rather than
    // on whatever follows the part that goes, which a screen reader would announce in passing.
    if (QWidget* had = QApplication::focusWidget(); focus.any() && had && isAncestorOf(had)) releaseKeyboardQuietly(*had);
    if (m_teamDocuments) m_teamDocuments->follow();
    m_detail.followDisplayTitle();
    followRecord();
    if (m_titleField && !m_titleField->hasFocus()) showTitleInField();
    if (m_titleText) m_titleText->setText(qtText(m_detail.title));
    m_subtitle->setText(qtText(facts().metaLine()));
    updateTitleNotes();
    rebuildShareButton();
    // The menu waits only while the media file is being saved; it opens once that is over.
    if (m_more) m_more->setEnabled(m_detail.moreMenuEnabled());
    updateShareSuggestion();
    updateBottomBar();

    m_tabs->setSelection(std::string(rawValue(model.tab)));
    m_notesViews.clear();
    m_taskRows.clear();
    m_sideRows.clear();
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
    // Parts made again go to the end of the window's Tab order; in the order they are laid out,
    // Tab follows the screen: the top bar with the way back first, the main column, its docked
    // bar, then the side column from its player down.
    KeyboardFocus::arrangeTabOrder(*this);
    // The focus stays with the task or the control it was on, once the new one shows.
    if (focus.any())
        m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive), focus] {
            if (!alive.expired()) giveFocusBack(*this, focus);
        });
}

void RecordingDetailView::updateFocus() {
    const auto focused = m_detail.selecting ? std::nullopt : m_detail.focusedItem();
    const std::optional<std::string> text = focused ? std::optional(focused->text) : std::nullopt;
    for (auto& [view, blocks] : m_notesViews)
        if (view) view->setHighlighted(SummaryBody::highlightedBlock(blocks, text));
    const QString focusedKey = focused ? qtText(HandoffContext::momentKey(focused->text, focused->time)) : QString();
    for (const auto& task : m_taskRows)
        if (task) task->setFocused(focused && task->property("taskKey").toString() == focusedKey);
    for (const auto& row : m_sideRows)
        if (row) row->setHighlighted(focused && row->text() == focused->text && row->time() == focused->time);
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
        if (m_detail.isNotesItem(focused->text)) {
            m_detail.setDetailsExpanded(true);
            if (const auto open = std::exchange(m_openDetails, nullptr); open && open()) return;
            m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired()) refresh();
            });
        }
    }
}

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

void RecordingDetailView::showInScrolledPage(QWidget& widget, QScrollArea& area) {
    QWidget* page = area.widget();
    // Showing a widget lays out its parents at once, the innermost first, each within the
    // height it had: each squeezes its rows, and they are laid out and drawn again as the next
    // one up makes room. Their layouts wait while it shows, and the page is then given its new
    // height and laid out from the top, each widget at the size it keeps.
    std::vector<QWidget*> parents;
    for (QWidget* parent = widget.parentWidget(); parent && parent->layout() && parent->layout()->isEnabled();
         parent = parent->parentWidget()) {
        parents.push_back(parent);
        if (parent == page) break;
    }
    for (QWidget* parent : parents) parent->layout()->setEnabled(false);
    widget.show();
    for (QWidget* parent : parents) {
        parent->layout()->setEnabled(true);
        parent->layout()->invalidate();
        parent->updateGeometry();
    }
    if (parents.empty() || parents.back() != page) return;
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&area, &request);
    std::for_each(parents.rbegin(), parents.rend(), [](QWidget* parent) { parent->layout()->activate(); });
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
    // The page goes while its window stays: the keyboard leaves with it, rather than passing
    // through the window's next stop (which a screen reader would announce) on its way to
    // where the window puts it.
    if (QWidget* had = QApplication::focusWidget(); had && isAncestorOf(had) && window()->isVisible()) releaseKeyboardQuietly(*had);
    if (m_titleField) commitTitle();
    m_player->pausePlayer();
    m_player->setPlaying(false);
}

void RecordingDetailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

bool RecordingDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeBottom();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovrin
