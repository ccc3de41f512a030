#include "OrvelUI/Dictations/DictationsView.hpp"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstddef>
#include <memory>
#include <vector>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/ListedDictations.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/PageColumn.hpp"
#include "OrvelUI/Dictations/PageStack.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int inset = DictationRowView::overhang;

// What a page's rows are made and estimated from, shared by their two callbacks per day: the
// entries listed, their days by place, and each entry's character count for the estimates.
struct Listing {
    ListedDictations entries;
    std::vector<DictationDay> days;
    std::vector<int> characters;
};

ThemeText* insetText(const QString& text, FontStyle font, DynamicColor color, QWidget* parent, const char* role) {
    auto* label = new ThemeText(text, font, color, parent, Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(inset, 0, inset, 0);
    label->setObjectName(role);
    return label;
}

} // namespace

DictationsView::DictationsView(DictationsPage page, DictationAudioPlayer& audio, Pasteboard& pasteboard,
                               MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_page(std::make_shared<DictationsPage>(std::move(page)))
    , m_audio(audio)
    , m_pasteboard(pasteboard)
    , m_mainQueue(mainQueue)
    , m_scroll(nullptr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

DictationsView::~DictationsView() = default;

void DictationsView::setPage(DictationsPage page) {
    m_page = std::make_shared<DictationsPage>(std::move(page));
    build();
}

void DictationsView::build() {
    // The former page goes once control is back in the event loop: the row whose menu
    // deleted an entry may still be on the stack. Its rows keep their page until then.
    if (m_scroll) {
        m_scroll->hide();
        connect(m_scroll, &QObject::destroyed, [keep = m_page] {});
        m_scroll->deleteLater();
    }
    const auto page = m_page;
    m_dayHeaders.clear();
    auto* column = new PageStack(nullptr);
    m_content = column;
    column->onResized = [this] { revealVisibleRows(); };
    column->addWidget(insetText(localizedText("My dictations"), Theme::pageTitle, Theme::ink, m_content, "title"));

    // Without a search the page's own list is grouped as it stands, not copied first.
    auto listing = std::make_shared<Listing>();
    listing->entries = page->search.empty() ? page->dictations
                                            : ListedDictations(filteredDictations(page->dictations, page->search));
    if (listing->entries.empty()) {
        const auto empty = dictationsEmptyState(page->search, page->history, page->trigger);
        column->addSpacing(32);
        column->addWidget(insetText(qtText(empty.message), Theme::label, Theme::ink, m_content, "message"));
        if (empty.hint) {
            column->addSpacing(10);
            column->addWidget(insetText(qtText(*empty.hint), Theme::caption, Theme::secondaryInk, m_content, "hint"));
        }
    }
    // The rows' models and widgets are made as they scroll into view; until then a row's
    // place is an estimate from its entry alone, so the first paint costs the same whatever
    // the history's length. A day's rows are one run of the stack: one maker and one
    // estimate for all of them, reading the entries by their places in the list.
    listing->days = dictationDays(listing->entries);
    listing->characters.reserve(listing->entries.size());
    for (const auto& entry : listing->entries)
        listing->characters.push_back(DictationRowView::estimatedCharacters(entry));
    for (std::size_t dayIndex = 0; dayIndex < listing->days.size(); ++dayIndex) {
        const auto& day = listing->days[dayIndex];
        column->addSpacing(28);
        // A day's header is one line of its font, made with the first rows beneath it.
        const QString header = qtText(dayLabel(day.day));
        m_dayHeaders.push_back(header);
        column->addLazily(
            1,
            [header](std::size_t, QWidget* parent) -> QWidget* {
                return insetText(header, Theme::captionStrong, Theme::secondaryInk, parent, "day");
            },
            [](std::size_t, int) {
                static const QFontMetrics font(themeFont(Theme::captionStrong));
                return font.height();
            });
        column->addSpacing(4);
        column->addLazily(
            day.entries.size(),
            [this, page, listing, dayIndex](std::size_t row, QWidget* parent) -> QWidget* {
                const auto& entry = listing->entries[listing->days[dayIndex].entries[row]];
                return new DictationRowView(
                    std::make_unique<DictationRowModel>(*page, entry, m_audio, m_pasteboard, m_mainQueue), parent);
            },
            [listing, dayIndex](std::size_t row, int width) {
                const std::size_t place = listing->days[dayIndex].entries[row];
                return DictationRowView::estimatedHeight(listing->entries[place], listing->characters[place], width);
            });
    }

    auto* pageColumn = new PageColumn(m_content, 48, nullptr, inset);
    m_scroll = pageScrollArea(pageColumn, this);
    layout()->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { revealVisibleRows(); });
    revealVisibleRows();
}

void DictationsView::revealVisibleRows() {
    QWidget* viewport = m_scroll->viewport();
    const QPoint top = m_content->mapFrom(viewport, QPoint(0, 0));
    m_content->reveal(QRect(top, QSize(viewport->width(), 2 * viewport->height())));
}

void DictationsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout()->activate();
    revealVisibleRows();
}

std::vector<DictationRowView*> DictationsView::rows() const {
    std::vector<DictationRowView*> made;
    for (QWidget* widget : m_content->widgets()) {
        if (auto* row = qobject_cast<DictationRowView*>(widget)) made.push_back(row);
    }
    return made;
}



QStringList DictationsView::emptyTexts() const {
    QStringList texts;
    for (const char* role : {"message", "hint"}) {
        if (const auto* label = m_content->findChild<ThemeText*>(role, Qt::FindDirectChildrenOnly))
            texts.push_back(label->text());
    }
    return texts;
}

void DictationsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

} // namespace tovrin
