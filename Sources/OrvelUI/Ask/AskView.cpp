#include "OrvelUI/Ask/AskView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelUI/Ask/CitedTextView.hpp"
#include "OrvelCore/Recordings/NotesContent.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Recordings/WrittenBy.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ProgressRing.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr FontStyle titleFont = Theme::pageTitle;
constexpr FontStyle bodyFont = Theme::body;
constexpr FontStyle rowTitleFont{13, FontStyle::Weight::medium, FontStyle::Design::standard};
constexpr FontStyle captionFont = Theme::caption;
constexpr FontStyle labelFont = Theme::captionStrong;
constexpr double symbolSize = 11;

// A symbol of the theme drawn in one colour, as large as the symbol font.
class SymbolMark final : public QWidget {
public:
    SymbolMark(QString name, DynamicColor colour, QWidget* parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_colour(colour) {
        setFixedSize(static_cast<int>(symbolSize) + 2, static_cast<int>(symbolSize) + 2);
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawSymbol(painter, m_name, QRectF(rect()).adjusted(1, 1, -1, -1), themeColor(m_colour), 1.4);
    }

private:
    QString m_name;
    DynamicColor m_colour;
};

// A row of the sources list: the recording's icon, its title over the list rows' second
// line, and its day; a click opens it. The icon takes no clicks, so the whole row is the
// button.
class SourceRow final : public ThemedButton {
public:
    static constexpr int height = 52;
    static constexpr int iconSize = 28;
    static constexpr int gap = 12;

    static constexpr int lineGap = 2;

    SourceRow(const RecordingInfo& recording, Workspace* workspace, std::function<void()> open, QWidget* parent)
        : ThemedButton(parent)
        , m_subtitle(qtText(HistoryItem(recording).subtitle()))
        , m_day(qtText(dayLabel(recording.createdAt))) {
        setText(qtText(recording.displayTitle()));
        setAccessibleName(text());
        setAccessibleDescription(m_subtitle);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(height);
        auto* icon = new SourceIcon(recording.sourceBundleID, iconSize, recording.kind == RecordingInfo::Kind::audio,
                                    recording.kind == RecordingInfo::Kind::voiceNote, workspace, this);
        icon->setGeometry(0, (height - iconSize) / 2, iconSize, iconSize);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] { open(); });
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return {400, height}; }
    const QString& subtitle() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        const QFont day = themeFont(captionFont);
        const double dayWidth = QFontMetricsF(day).horizontalAdvance(m_day);
        painter.setFont(day);
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(QRectF(area.right() - dayWidth, 0, dayWidth, area.height()), Qt::AlignVCenter | Qt::AlignRight, m_day);
        const QFont title = themeFont(rowTitleFont);
        const QFont subtitle = themeFont(captionFont);
        const QFontMetricsF titleMetrics(title);
        const QFontMetricsF subtitleMetrics(subtitle);
        const double left = iconSize + gap;
        const double textWidth = std::max(0.0, area.width() - left - dayWidth - gap);
        // The two lines together, centred in the row.
        const double top = (area.height() - titleMetrics.height() - lineGap - subtitleMetrics.height()) / 2;
        painter.setFont(title);
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRectF(left, top, textWidth, titleMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
        painter.setFont(subtitle);
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(QRectF(left, top + titleMetrics.height() + lineGap, textWidth, subtitleMetrics.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }

private:
    QString m_subtitle;
    QString m_day;
};

ThemeText* wrappedText(const std::string& text, FontStyle font, DynamicColor colour, QWidget* parent) {
    auto* label = new ThemeText(qtText(text), font, colour, parent, Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Suggestion rows ---------------------------------------------------------------------------

SuggestionRow::SuggestionRow(const std::string& text, std::function<void()> action, QWidget* parent)
    : ThemedButton(parent) {
    setText(qtText(text));
    setFont(themeFont(bodyFont));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize SuggestionRow::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 40, 44};
}

void SuggestionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QRectF arrow(area.right() - symbolSize, area.center().y() - symbolSize / 2, symbolSize, symbolSize);
    painter.setFont(font());
    painter.setPen(themeColor(Theme::ink));
    const double textWidth = arrow.left() - 8;
    painter.drawText(QRectF(0, 0, textWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(textWidth)));
    drawSymbol(painter, "arrow.up.right", arrow, themeColor(hovering() ? Theme::ink : Theme::tertiaryInk), 1.4);
}

// Answer list -------------------------------------------------------------------------------

AnswerList::AnswerList(RecordingsModel& model, const AskModel::Turn& turn, const std::vector<AskAnswer::AnswerLine>& lines,
                       std::function<void(const std::string& link)> cite, Workspace* workspace, MeetingImageStore* images,
                       QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const std::vector<SharedEntry> none;
    const auto& shared = model.team ? model.team->shared() : none;
    const auto entries = AskPage::answerList(lines, turn, model.recordings, shared,
                                             [&model](const std::string& id, std::optional<double> near) {
                                                 return model.taskItem(id, near);
                                             });
    for (const AskPage::ListEntry& entry : entries) {
        if (!entry.isItem) {
            stack->addWidget(new CitedTextView(AskAnswer::citedText(entry.text), cite, this));
            stack->addSpacing(8);
            continue;
        }
        const std::optional<OpenRecording> source = entry.source;
        const auto open = [&model, source](std::optional<double> time) {
            if (source) model.open(source->id, source->team, time);
        };
        if (entry.header) {
            if (entry.spaceAboveHeader) stack->addSpacing(12);
            ChangeSourceHeader header;
            header.bundleID = entry.header->bundleID;
            header.title = entry.header->title;
            header.detail = entry.header->detail();
            if (entry.header->meetingIdentity) header.meetingIdentity = MeetingIdentity::fromJson(*entry.header->meetingIdentity);
            header.open = [open] { open(std::nullopt); };
            stack->addWidget(new ChangeSourceHeaderView(std::move(header), images, workspace, this));
        }
        stack->addWidget(new Hairline(this));
        ChangeRow row;
        row.text = entry.text;
        row.time = entry.time;
        row.done = entry.done;
        row.selectable = true;
        row.seek = [open](double seconds) { open(seconds); };
        if (entry.linked && entry.recordingID) {
            const std::string key = entry.text;
            const std::string id = *entry.recordingID;
            row.toggle = [&model, key, id] { model.toggleDone(id, key); };
            if (!entry.sent.empty()) row.caption = sentTasksLabel(entry.sent);
        }
        if (entry.opens()) row.open = [open, time = entry.time] { open(time); };
        auto* holder = new QWidget(this);
        auto* inset = new QHBoxLayout(holder);
        inset->setContentsMargins(static_cast<int>(entry.leadingInset()), 0, 0, 0);
        inset->setSpacing(0);
        inset->addWidget(new ChangeRowView(std::move(row), holder));
        stack->addWidget(holder);
    }
}

// Turns -------------------------------------------------------------------------------------

TurnView::TurnView(RecordingsModel& model, const AskModel::Turn& turn, std::function<void()> retry, Workspace* workspace,
                   MeetingImageStore* images, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* question = wrappedText(turn.question, titleFont, Theme::ink, this);
    question->setContentsMargins(0, 0, 0, 6);
    stack->addWidget(question);

    if (turn.scope) {
        for (const RecordingInfo& recording : model.recordings) {
            if (recording.id != *turn.scope) continue;
            auto* chip = new Chip(qtText(recording.displayTitle()), QString("film"), Theme::secondaryInk, this);
            stack->addWidget(chip, 0, Qt::AlignLeft);
            break;
        }
    }

    const auto cite = [&model, turn](const std::string& link) { AskView::cite(model, turn, link); };
    if (turn.answer) {
        const auto lines = AskAnswer::answerLines(*turn.answer);
        const bool list = std::any_of(lines.begin(), lines.end(), [](const AskAnswer::AnswerLine& line) { return line.isItem; });
        if (list) {
            stack->addWidget(new AnswerList(model, turn, lines, cite, workspace, images, this));
        } else {
            stack->addWidget(new CitedTextView(AskAnswer::citedText(*turn.answer), cite, this));
            const auto cited = AskPage::citedRecordings(*turn.answer, turn, model.recordings);
            if (!cited.empty()) {
                auto* sources = new QWidget(this);
                auto* sourceStack = new QVBoxLayout(sources);
                sourceStack->setContentsMargins(0, 6, 0, 0);
                sourceStack->setSpacing(0);
                sourceStack->addWidget(new ThemeText(localizedText("Sources"), labelFont, Theme::secondaryInk, sources));
                sourceStack->addSpacing(6);
                for (const RecordingInfo& recording : cited) {
                    const std::string id = recording.id;
                    sourceStack->addWidget(
                        new SourceRow(recording, workspace, [&model, id] { model.open(id, false, std::nullopt); }, sources));
                }
                stack->addWidget(sources);
            }
        }
        if (turn.author) stack->addWidget(new WrittenBy(*turn.author, this));
    } else if (turn.tooLong) {
        stack->addWidget(wrappedText(AskPage::tooLongLine(), bodyFont, Theme::secondaryInk, this));
        if (turn.author) stack->addWidget(new WrittenBy(*turn.author, this));
    } else if (turn.failed) {
        auto* failure = new QWidget(this);
        auto* failureStack = new QVBoxLayout(failure);
        failureStack->setContentsMargins(0, 0, 0, 0);
        failureStack->setSpacing(10);
        const AskPage::FailureNote note = AskPage::failureNote(turn);
        failureStack->addWidget(wrappedText(note.text, bodyFont, Theme::secondaryInk, failure));
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        auto* again = new QuietButton(localizedText("Try Again"), QuietButton::Border::bordered, Theme::ink, failure);
        connect(again, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
            if (retry) retry();
        });
        buttons->addWidget(again);
        if (note.settingsButton) {
            auto* settings =
                new QuietButton(qtText(*note.settingsButton), QuietButton::Border::bordered, Theme::ink, failure);
            connect(settings, &QAbstractButton::clicked, this, [&model] {
                if (model.onOpenRecordingSettings) model.onOpenRecordingSettings();
            });
            buttons->addWidget(settings);
        }
        buttons->addStretch(1);
        failureStack->addLayout(buttons);
        stack->addWidget(failure);
    } else {
        auto* reading = new QWidget(this);
        auto* readingRow = new QHBoxLayout(reading);
        readingRow->setContentsMargins(0, 0, 0, 0);
        readingRow->setSpacing(8);
        readingRow->addWidget(new ProgressRing(ProgressRing::Size::small, reading));
        readingRow->addWidget(new ThemeText(qtText(AskPage::readingLine(turn)), bodyFont, Theme::secondaryInk, reading));
        readingRow->addStretch(1);
        stack->addWidget(reading);
    }
}

// The page ----------------------------------------------------------------------------------

AskView::AskView(RecordingsModel& model, QWidget* parent)
    : AskView(model, nullptr, parent) {}

AskView::AskView(RecordingsModel& model, Workspace* workspace, QWidget* parent)
    : AskView(model, workspace, nullptr, parent) {}

AskView::AskView(RecordingsModel& model, Workspace* workspace, MeetingImageStore* images, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_workspace(workspace)
    , m_images(images) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(TopBar::spacing);
    m_clear = new QuietButton(localizedText("Clear"), QuietButton::Border::bordered, Theme::ink, trailing);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.ask.clear(); });
    trailingRow->addWidget(m_clear);
    trailingRow->addWidget(new RecordButton(
        [this] {
            if (m_model.onRecord) m_model.onRecord();
        },
        trailing));
    page->addWidget(new TopBar(nullptr, trailing, this));

    // The conversation scrolls under the ask bar, which floats over its foot.
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    applyOverlayScroller(m_scroll, true);
    describeScrollingPanel(*m_scroll, localizedText("Conversation"));
    // The column wraps its text to the width it is given: nothing scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyLayout->addWidget(m_scroll);
    page->addWidget(body, 1);
    AskBarDock dock;
    dock.suggestion = "Group by app";
    dock.placeholder = "Ask anything";
    dock.width = columnWidth;
    m_dock = new AskBarDockView(std::move(dock), m_model, m_model.ask, m_model.mainQueue(), body);

    m_connections.push_back(m_model.changed.connect([this] { scheduleRebuild(); }));
    m_connections.push_back(m_model.ask.changed.connect([this] { scheduleRebuild(); }));
    m_connections.push_back(m_model.suggestions.changed.connect([this] { scheduleRebuild(); }));
    rebuild();
}

AskView::~AskView() = default;

void AskView::cite(RecordingsModel& model, const AskModel::Turn& turn, const std::string& link) {
    const auto moment = AskPage::citedMoment(link, turn);
    if (!moment) return;
    model.open(moment->recording.id, moment->recording.team, moment->seconds);
}

void AskView::askQuestion(const std::string& question) {
    m_model.ask.ask(question, std::nullopt, true);
}

void AskView::scheduleRebuild() {
    // Several models change at once; one redraw serves them all.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void AskView::rebuild() {
    m_clear->setVisible(!m_model.ask.turns().empty());
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(columnWidth + 2 * sideInset);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(sideInset, 8, sideInset, bottomMargin);
    column->setSpacing(0);
    if (m_model.ask.turns().empty()) {
        fillEmptyState(column);
    } else {
        fillTurns(column);
    }
    column->addStretch(1);
    centring->addWidget(m_column, 100);
    centring->addStretch(1);
    m_scroll->setWidget(content);
    // The page colour behind the window shows through the conversation.
    content->setAutoFillBackground(false);
    // A new turn does not move the page: the scroll position is the user's.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void AskView::fillEmptyState(QVBoxLayout* column) {
    column->addWidget(new ThemeText(localizedText("Ask"), titleFont, Theme::ink, m_column));
    column->addSpacing(4);
    column->addWidget(new ThemeText(qtText(AskPage::countLine(m_model.recordings)), captionFont, Theme::secondaryInk, m_column));
    column->addSpacing(28);
    const auto& questions = m_model.suggestions.questions();
    if (!questions.empty()) {
        auto* header = new QWidget(m_column);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(6);
        headerRow->addWidget(new SymbolMark("sparkles", Theme::secondaryInk, header), 0, Qt::AlignVCenter);
        headerRow->addWidget(new ThemeText(localizedText("From your last two days"), labelFont, Theme::secondaryInk, header),
                             0, Qt::AlignVCenter);
        if (m_model.suggestions.writing())
            headerRow->addWidget(new ProgressRing(ProgressRing::Size::mini, header), 0, Qt::AlignVCenter);
        headerRow->addStretch(1);
        column->addWidget(header);
        column->addSpacing(10);
    }
    for (const std::string& question : AskPage::suggestionRows(questions)) {
        column->addWidget(new SuggestionRow(question, [this, question] { askQuestion(question); }, m_column));
        column->addWidget(new Hairline(m_column));
    }
}

void AskView::fillTurns(QVBoxLayout* column) {
    bool first = true;
    for (const AskModel::Turn& turn : m_model.ask.turns()) {
        if (!first) {
            column->addSpacing(28);
            column->addWidget(new Hairline(m_column));
            column->addSpacing(28);
        }
        first = false;
        column->addWidget(new TurnView(
            m_model, turn,
            [this, question = turn.question, scope = turn.scope, team = turn.includesTeam] {
                m_model.ask.ask(question, scope, team);
            },
            m_workspace, m_images, m_column));
    }
}


} // namespace tovrin
