// The detail view's side column: the notes' cards with their task rows, the moment card, the
// recording's facts, the fade under the fixed player and the one at the column's foot.
#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Recordings/NotesContent.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/MomentCard.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Recordings/TaskRowView.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

using namespace DetailViewParts;

namespace {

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

} // namespace

void RecordingDetailView::buildSideColumn(QHBoxLayout* body) {
    m_side = new QWidget(this);
    m_side->setFixedWidth(static_cast<int>(DetailLayout::sideColumnWidth) + sideTrailing);
    auto* sideLayout = stack(m_side, 0);
    sideLayout->setContentsMargins(0, 0, sideTrailing, 0);
    m_sideFixed = new QVBoxLayout;
    m_sideFixed->setContentsMargins(0, 0, 0, 0);
    sideLayout->addLayout(m_sideFixed);
    m_sideScroll = barlessScrollArea(m_side, "Recording details");
    auto* sidePage = new QWidget(m_sideScroll);
    m_sideSlot = stack(sidePage, 0);
    m_sideSlot->setContentsMargins(0, 0, 0, 40);
    m_sideScroll->setWidget(sidePage);
    sidePage->setAutoFillBackground(false);
    sideLayout->addWidget(m_sideScroll, 1);
    // Both fades are children of the scroll area beside its viewport: they stay put while the
    // content scrolls, and screen readers, which meet an area through its viewport and bars,
    // never reach them.
    m_fade = new MediaFade(m_sideScroll);
    m_footerFade = new ScrollFooterFade(Theme::page, m_sideScroll);
    connect(m_sideScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        const bool scrolled = DetailLayout::isScrolled(offset);
        if (scrolled == m_sideScrolled) return;
        m_sideScrolled = scrolled;
        placeFade();
    });
    body->addWidget(m_side, 0);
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
        // Folding makes the card again; the keyboard finds its new title by the section.
        card->titleButton()->setProperty("cardSection", static_cast<int>(index));
        const bool firstTaskCard = !tasks.empty() && index == *tasks.begin();
        if (firstTaskCard && record && SummaryDocument::taskSections(sections).size() >= 2) {
            const bool picking = m_detail.selecting;
            auto* select = new QuietButton(localizedText(picking ? "Select All" : "Select"), QuietButton::Border::bordered,
                                           Theme::ink, card);
            select->setObjectName(QStringLiteral("selectTasks")); // where the keyboard goes once picking ends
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
                const std::string key = HandoffContext::momentKey(entry.text, entry.time);
                TaskRow row = taskRow(entry, record);
                row.highlighted = focused && entry.time && focused->text == entry.text && focused->time == *entry.time;
                std::optional<TaskPopoverButton::Presented> presented;
                std::function<QWidget*()> popover;
                if (record) {
                    row.selected = m_detail.selected.contains(key);
                    row.selecting = m_detail.selecting;
                    row.select = [this, key] {
                        m_detail.toggleTask(key);
                        refresh();
                    };
                }
                if (record && offersHandoff() && handoffContext()) {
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
                auto* view = new TaskRowView(std::move(row), presented, popover, card);
                view->setProperty("taskKey", qtText(key));
                view->setProperty("taskText", qtText(entry.text));
                card->addRow(view);
                m_taskRows.emplace_back(view);
                continue;
            }
            const std::optional<std::string> marker =
                section.numbered ? std::optional(std::to_string(item + 1) + ".") : std::nullopt;
            const bool current = focused && focused->text == entry.text && entry.time && *entry.time == focused->time;
            auto* view = new SideRowView(marker, entry.text, entry.time, current, seekTo, card);
            card->addRow(view);
            m_sideRows.emplace_back(view);
        }
        layout->addWidget(card);
    }
    return cards;
}

TaskRow RecordingDetailView::taskRow(const SummaryDocument::Item& item, const std::optional<RecordingInfo>& record) {
    TaskRow row{.text = item.text, .time = item.time, .owner = item.owner, .due = item.due};
    row.seek = [this](double seconds) { seek(seconds); };
    if (record) {
        // Done marks and sent tasks are kept under the item's text.
        const auto& done = record->doneChanges;
        row.done = std::find(done.begin(), done.end(), item.text) != done.end();
        row.toggle = [this, id = record->id, key = item.text] { m_detail.model().toggleDone(id, key); };
        if (const auto found = record->sentTasks.find(item.text); found != record->sentTasks.end())
            row.sent = sentTasksLabel(found->second);
    }
    return row;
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

void RecordingDetailView::placeFade() {
    auto* fade = static_cast<MediaFade*>(m_fade);
    const bool roomy = !m_narrow && m_roomy;
    if (roomy) {
        const QRect viewport = m_sideScroll->viewport()->geometry();
        fade->setGeometry(viewport.left(), viewport.top(), viewport.width(), 32);
        fade->raise();
    }
    fade->setShown(roomy && m_sideScrolled);
}

double RecordingDetailView::mediaFadeOpacity() const {
    return static_cast<MediaFade*>(m_fade)->opacity();
}

} // namespace tovrin
