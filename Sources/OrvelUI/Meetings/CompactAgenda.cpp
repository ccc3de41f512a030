#include "OrvelUI/Meetings/CompactAgenda.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Meetings/AgendaBlocks.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr std::chrono::seconds recheck{60};

} // namespace

CompactAgenda::CompactAgenda(MeetingAgenda& agenda, RecordingsModel& model, QWidget* parent)
    : QWidget(parent), m_agenda(agenda), m_model(model), m_column(new QVBoxLayout(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_connections.push_back(m_agenda.changed.connect([this] { rebuild(); }));
    m_connections.push_back(m_model.changed.connect([this] { rebuild(); }));
    m_minutes = ThemeEnvironment::current().mainQueue().every(recheck, [this] { rebuild(); });
    rebuild();
}

CompactAgenda::~CompactAgenda() {
    if (m_minutes) ThemeEnvironment::current().mainQueue().cancel(*m_minutes);
}

bool CompactAgenda::expandedNow() const { return m_expanded || m_model.previewAgendaExpanded; }

std::vector<AgendaMeeting> CompactAgenda::shownMeetings() const {
    std::vector<AgendaMeeting> meetings;
    if (!m_shown) return meetings;
    const std::size_t shown = AgendaListing::compactShown(m_shown->content.meetingCount(), m_shown->expanded,
                                                          m_shown->showingAll, m_shown->limit);
    for (const auto& day : m_shown->content.days)
        for (const auto& row : day.rows)
            if (meetings.size() < shown) meetings.push_back(row.meeting);
    return meetings;
}

void CompactAgenda::rebuild(bool force) {
    Shown next{.content = AgendaListing::content(m_agenda, ThemeEnvironment::current().clock().now()),
               .busy = m_model.calendarRecordingBusy,
               .expanded = expandedNow(),
               .showingAll = m_showingAll,
               .limit = m_model.previewAgendaCount};
    if (!force && m_shown == next) return;
    m_shown = std::move(next);
    const Shown& shown = *m_shown;

    // The card comes late, with the calendars' answer, and is made anew when a button of it
    // opens or closes the list: its controls go where it stands in the Tab order, and the
    // keyboard stays on the button pressed (or its like), not on what followed the old card.
    KeyboardHandover handover(m_card);
    // A button of the old card may be the one being clicked: it goes once its signal is over.
    if (m_card) {
        m_column->removeWidget(m_card);
        m_card->hide();
        m_card->deleteLater();
    }
    m_toggle = nullptr;
    m_showAll = nullptr;
    m_card = new BorderedCard(this);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);

    if (shown.content.notice != AgendaListing::Notice::none) {
        column->addWidget(AgendaBlocks::notice(shown.content.notice, true, m_model.onOpenCalendars, m_card));
        if (shown.content.error)
            column->addWidget(new ThemeText(QString::fromStdString(*shown.content.error), Theme::caption,
                                            Theme::warning, m_card, Qt::PlainText));
        m_column->addWidget(m_card);
        handover.settle(*m_card);
        return;
    }

    const std::size_t total = shown.content.meetingCount();
    const std::size_t count = AgendaListing::compactShown(total, shown.expanded, shown.showingAll, shown.limit);
    std::size_t listed = 0;
    for (const AgendaListing::Day& day : shown.content.days) {
        if (listed >= count) break;
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(AgendaBlocks::dayHeader(m_model.calendarFlap, day, true, m_card), 1);
        if (listed == 0) {
            // The first day's heading carries the control that opens or closes the list.
            std::optional<std::string> label;
            QString description;
            if (shown.expanded || shown.showingAll) {
                if (total > 1) label = localized("Show less");
            } else {
                label = AgendaListing::compactMoreLabel(total, false, false, shown.limit);
                // "2 more" says how many, and only its place beside the day says of what.
                description = localizedText("Shows more of your upcoming meetings");
            }
            if (label) {
                auto* toggle =
                    new QuietButton(QString::fromStdString(*label), QuietButton::Border::none, Theme::secondaryInk, m_card);
                toggle->setAccessibleDescription(description);
                toggle->setCursor(Qt::PointingHandCursor);
                connect(toggle, &QAbstractButton::clicked, this, [this] {
                    const bool open = expandedNow() || m_showingAll;
                    m_expanded = !open;
                    m_showingAll = false;
                    rebuild(true);
                });
                m_toggle = toggle;
                heading->addWidget(toggle, 0, Qt::AlignVCenter);
            }
        } else {
            column->addSpacing(6);
            column->addWidget(new Hairline(m_card));
            column->addSpacing(10);
        }
        column->addLayout(heading);
        column->addSpacing(4);
        for (const AgendaListing::Row& row : day.rows) {
            if (listed >= count) break;
            std::function<void()> record;
            if (listed == 0) {
                record = [this, meeting = row.meeting] {
                    if (m_model.onRecordMeeting) m_model.onRecordMeeting(meeting);
                };
            }
            column->addWidget(new AgendaBlocks::MeetingRow(row, true, shown.busy, std::move(record), m_card));
            ++listed;
        }
    }
    if (shown.expanded && !shown.showingAll) {
        if (const auto more = AgendaListing::compactMoreLabel(total, true, false, shown.limit)) {
            auto* showAll =
                new QuietButton(QString::fromStdString(*more), QuietButton::Border::none, Theme::secondaryInk, m_card);
            showAll->setCursor(Qt::PointingHandCursor);
            connect(showAll, &QAbstractButton::clicked, this, [this] {
                m_showingAll = true;
                rebuild(true);
            });
            m_showAll = showAll;
            column->addSpacing(4);
            column->addWidget(showAll, 0, Qt::AlignLeft);
        }
    }
    if (shown.content.error) {
        column->addSpacing(6);
        auto* error = new ThemeText(QString::fromStdString(*shown.content.error), Theme::caption, Theme::warning,
                                    m_card, Qt::PlainText);
        error->setWordWrap(true);
        column->addWidget(error);
    }
    m_column->addWidget(m_card);
    handover.settle(*m_card, m_toggle);
}

} // namespace tovrin
