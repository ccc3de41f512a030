// The detail view's main column under the tabs: the notes with their details, and the transcript.
#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>
#include <functional>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"
#include "OrvelCore/Recordings/TranscriptBody.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Recordings/ProcessingNoteViews.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Recordings/TranscriptBodyView.hpp"
#include "OrvelUI/Recordings/WrittenBy.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

using namespace DetailViewParts;

namespace {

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

    // Readies the text for its showing at `width` while the holder is hidden; shown at that
    // width later, it is neither laid out nor shaped again.
    void layOutAt(int width) {
        m_text->layOutAt(width + 16, themeColor(Theme::page));
        resize(width, heightForWidth(width));
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_text->setGeometry(-8, -3, width() + 16, height() + 6); }

private:
    NotesTextView* m_text;
};

// Calls `changed` with the watched widget's width each time that width changes.
class WidthFollower final : public QObject {
public:
    WidthFollower(QWidget* watched, std::function<void(int)> changed)
        : QObject(watched)
        , m_changed(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            if (width != m_width) {
                m_width = width;
                m_changed(width);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_changed;
    int m_width = -1;
};

// Draws a disclosure button showing `shown` once where no one sees it, which rasterises its
// glyphs (the arrow comes from a font of its own) ahead of the moment it shows.
void drawOutOfSight(const QString& shown, double ratio) {
    QuietButton button(shown, QuietButton::Border::none, Theme::secondaryInk, nullptr);
    button.resize(button.sizeHint());
    QImage scratch((QSizeF(button.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    button.render(&scratch);
}

} // namespace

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
    // It draws nothing of its own and grows downwards, as the details open: only what it gains
    // is drawn, not what stands above them (see the page).
    body->setAttribute(Qt::WA_StaticContents);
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
        const QString openedText = qtText(localized("Hide details")) + QStringLiteral("  \u2303");
        connect(disclosure, &QAbstractButton::clicked, this, [this] {
            m_detail.setDetailsExpanded(!m_detail.detailsExpanded());
            refresh();
        });
        layout->addSpacing(20);
        layout->addWidget(disclosure, 0, Qt::AlignLeft);
        // notesText holds each text in an Outset.
        auto* details = static_cast<Outset*>(
            notesText(rest, SummaryBody::highlightedBlock(rest, highlightedText), body, true));
        if (expanded) {
            layout->addSpacing(12);
            layout->addWidget(details);
        } else {
            // The playhead reaching a moment of the details opens them. They are made now,
            // hidden, and laid out at the column's width whenever it changes, so that a
            // playback tick only shows them: it neither builds nor lays out any text.
            details->hide();
            layout->addWidget(details);
            drawOutOfSight(openedText, disclosure->devicePixelRatioF());
            new WidthFollower(body, [details = QPointer<Outset>(details)](int width) {
                if (details && details->isHidden()) details->layOutAt(width);
            });
            m_openDetails = [this, body = QPointer<QWidget>(body), disclosure = QPointer<QuietButton>(disclosure),
                             details = QPointer<Outset>(details), openedText] {
                if (!body || !disclosure || !details) return false;
                disclosure->setText(openedText);
                disclosure->setAccessibleName(localizedText("Hide details"));
                auto* column = static_cast<QBoxLayout*>(body->layout());
                column->insertSpacing(column->indexOf(details), 12);
                // Shown where the layout puts them, so that what lies above is not drawn again.
                details->move(details->x(), disclosure->geometry().bottom() + 1 + 12 + std::max(column->spacing(), 0));
                showInScrolledPage(*details, *m_scroll);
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
    if (SummaryBody::showsOlderNotes(document, m_detail.offersRegenerate())) {
        layout->addSpacing(12);
        auto* older = new OlderNotesView(
            [this] {
                const auto info = m_detail.info();
                if (info && m_detail.model().onRedoNotes) m_detail.model().onRedoNotes(info->id);
            },
            body);
        layout->addWidget(older, 0, Qt::AlignLeft);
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
    column->setAttribute(Qt::WA_StaticContents); // grows downwards, as the page does
    auto* layout = stack(column, 0);
    RecordingsModel& model = m_detail.model();
    const auto record = m_detail.info();
    const RecordingLive& live = model.live;
    m_shownNotes = m_detail.notesState();
    const auto redoNotes = [this] {
        const auto info = m_detail.info();
        if (info && m_detail.model().onRedoNotes) m_detail.model().onRedoNotes(info->id);
    };
    const auto openSettings = [this] {
        if (m_detail.model().onOpenRecordingSettings) m_detail.model().onOpenRecordingSettings();
    };
    switch (m_shownNotes) {
    case NotesColumnState::notes: {
        if (const auto failure = m_detail.notesFailureNote()) {
            layout->addWidget(new StageNoteView(failure->content(), redoNotes, column, openSettings));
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
        layout->addWidget(new StageNoteView(m_detail.interruptedNote().content(), redoNotes, column, openSettings));
        const auto blocks = SummaryBody::noteBlocks(SummaryDocument::parse(m_detail.provisionalNotes().value_or("")), {});
        layout->addWidget(notesText(blocks, std::nullopt, column));
        if (m_narrow) layout->addWidget(sideCards(column));
        break;
    }
    case NotesColumnState::stageNote:
        layout->addWidget(new StageNoteView(m_detail.notesStageNote().content(),
                                            record ? std::function<void()>(redoNotes) : [] {}, column, openSettings));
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
                // The transcript is made again under the new name; the keyboard goes to its label.
                m_focusWanted = FocusWanted{.speaker = qtText(Unicode::trimmedWhitespace(to))};
                m_detail.model().renameSpeaker(id, from, to);
                m_focusWanted.reset(); // nothing was renamed, nothing was made again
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

} // namespace tovrin
