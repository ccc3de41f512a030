// The detail view's top bar and title block: the way back, the recording's own buttons, the
// title, the line of facts under it and the notice of a failed write.
#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "OrvelCore/Recordings/ShareSuggestions.hpp"
#include "OrvelUI/Capture/CaptureViews.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/TitleField.hpp"
#include "OrvelUI/Recordings/TopBar.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

using namespace DetailViewParts;

namespace {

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

} // namespace

void RecordingDetailView::buildHeader(QVBoxLayout* root) {
    // The top bar: the way back on the leading side, the recording's own controls trailing.
    auto* back = new SymbolButton({{QStringLiteral("chevron.left"), 9}, {QStringLiteral("house"), 12}},
                                  localizedText("Back to Home"), this);
    back->setToolTip(localizedText("Back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        m_detail.model().opened.reset();
        m_detail.model().changed.emit();
    });
    // Ctrl+[ and, as in every desktop application with a way back, Alt+Left.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, back, &QAbstractButton::click);
    }
    m_back = back;
    auto* trailing = new QWidget(this);
    m_trailing = new QHBoxLayout(trailing);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(8);
    rebuildShareButton();
    if (m_detail.info()) {
        auto* more = new SymbolButton({{QStringLiteral("ellipsis"), 14}}, localizedText("More"), this);
        more->setToolTip(localizedText("More"));
        more->setEnabled(m_detail.moreMenuEnabled());
        connect(more, &QAbstractButton::clicked, this, [this, more] {
            if (auto menu = buildMoreMenu()) menu->exec(more->mapToGlobal(QPoint(0, more->height() + 4)));
        });
        m_more = more;
        m_trailing->addWidget(more);
    }
    root->addWidget(new TopBar(back, trailing, this));
}

void RecordingDetailView::buildTitleBlock(QVBoxLayout* column) {
    if (m_detail.info()) {
        m_titleField = new TitleField(m_columnContent);
        m_titleField->setFont(themeFont(Theme::pageTitle));
        m_titleField->setAccessibleName(localizedText("Title"));
        m_titleField->setPlaceholderText(localizedText("Title"));
        QPalette palette = m_titleField->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_titleField->setPalette(palette);
        connect(m_titleField, &TitleField::textEdited, this, [this](const QString& edited) { m_detail.title = edited.toStdString(); });
        connect(m_titleField, &TitleField::editingFinished, this, [this] { commitTitle(); });
        column->addWidget(m_titleField);
    } else {
        m_titleText = text("", Theme::pageTitle, Theme::ink, m_columnContent);
        column->addWidget(m_titleText);
    }
    m_subtitle = text("", Theme::body, Theme::secondaryInk, m_columnContent);
    // The label keeps room above and below its words that the field does not.
    column->addSpacing(m_titleField ? 6 : 2);
    column->addWidget(m_subtitle);
    m_titleNotesSlot = new QVBoxLayout;
    m_titleNotesSlot->setContentsMargins(0, 0, 0, 0);
    m_titleNotesSlot->setSpacing(0);
    column->addLayout(m_titleNotesSlot);
    m_notice = text("", smallText, Theme::accent, m_columnContent);
    m_notice->hide();
    column->addWidget(m_notice);
    m_suggestionSlot = new QVBoxLayout;
    m_suggestionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_suggestionSlot);
}

void RecordingDetailView::updateTitleNotes() {
    // Under the subtitle: the meeting's people, how the recording ended and what it lost.
    const auto record = m_detail.info();
    const auto meeting = m_detail.meetingLine();
    const std::optional<std::string> ended = record ? record->endedWith : std::nullopt;
    const std::vector<CaptureIssue> issues = record && record->partial ? record->issues : std::vector<CaptureIssue>{};
    auto shown = std::tuple(meeting, ended, issues);
    if (m_titleNotes == shown) return;
    m_titleNotes = std::move(shown);
    clear(m_titleNotesSlot);
    const auto padded = [this](int top) {
        auto* holder = new QWidget(m_columnContent);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, top, 0, 0);
        layout->setSpacing(6);
        m_titleNotesSlot->addWidget(holder);
        return std::pair(holder, layout);
    };
    if (meeting) {
        auto [holder, layout] = padded(8);
        if (meeting->badge) layout->addWidget(new MeetingBadgeView(*meeting->badge, 16, holder), 0, Qt::AlignVCenter);
        auto* line = text(meeting->text, smallText, Theme::secondaryInk, holder);
        line->setObjectName(QStringLiteral("meeting-line"));
        layout->addWidget(line, 1, Qt::AlignVCenter);
    }
    if (ended) {
        auto [holder, layout] = padded(10);
        layout->addWidget(new SourceEndedNote(*ended, holder), 1);
    }
    if (!issues.empty()) {
        auto [holder, layout] = padded(12);
        layout->addWidget(new PartialRecordingNote(issues, holder), 1);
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

void RecordingDetailView::commitTitle() {
    showNotice(m_detail.commitTitle());
    if (m_titleField) showTitleInField();
}

void RecordingDetailView::showTitleInField() {
    if (m_titleField->text().toStdString() != m_detail.title) m_titleField->setText(qtText(m_detail.title));
    // The field keeps its cursor where the text was set or typed, at the end, so a title longer
    // than three lines would read from somewhere in its middle; outside editing it reads from its start.
    if (!m_titleField->hasFocus()) m_titleField->setCursorPosition(0);
}

void RecordingDetailView::showNotice(const std::optional<std::string>& message) {
    m_notice->setText(message ? qtText(*message) : QString());
    m_notice->setVisible(message.has_value());
}

QString RecordingDetailView::notice() const {
    return m_notice->isVisible() ? m_notice->text() : QString();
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

} // namespace tovrin
