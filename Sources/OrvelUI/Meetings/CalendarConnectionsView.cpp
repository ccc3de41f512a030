#include "OrvelUI/Meetings/CalendarConnectionsView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/RowGroupCard.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

std::string buttonKey(CalendarPaneRow::Action action) {
    switch (action) {
    case CalendarPaneRow::Action::connect: return "Connect";
    case CalendarPaneRow::Action::reconnect: return "Reconnect";
    case CalendarPaneRow::Action::cancel: return "Cancel";
    case CalendarPaneRow::Action::disconnect: return "Disconnect";
    case CalendarPaneRow::Action::openSettings: return "Open the Desktop's Settings";
    case CalendarPaneRow::Action::none: break;
    }
    return {};
}

// What a screen reader hears: each row's button names the calendar it acts on, since the rows'
// "Connect" buttons are otherwise alike.
QString spokenButton(const CalendarPaneRow& row) {
    const QString title = localizedText(row.title);
    switch (row.action) {
    case CalendarPaneRow::Action::connect: return qtText(localizedFormat("Connect %@", {title.toStdString()}));
    case CalendarPaneRow::Action::reconnect: return qtText(localizedFormat("Reconnect %@", {title.toStdString()}));
    case CalendarPaneRow::Action::disconnect: return qtText(localizedFormat("Disconnect %@", {title.toStdString()}));
    case CalendarPaneRow::Action::cancel:
    case CalendarPaneRow::Action::openSettings:
    case CalendarPaneRow::Action::none: break;
    }
    return localizedText(buttonKey(row.action));
}

} // namespace

CalendarConnectionsView::CalendarConnectionsView(SettingsStore&, bool preview, CalendarPanePreview previewMode,
                                                 QWidget* parent)
    : QWidget(parent), m_preview(preview), m_mode(previewMode), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    if (!m_preview) {
        if (auto* connections = CalendarConnections::shared()) {
            m_changed = connections->changed.connect([this] { refresh(); });
            connections->loadStoredAccounts();
        }
    }
    refresh();
}

void CalendarConnectionsView::refresh() {
    CalendarConnections* connections = m_preview ? nullptr : CalendarConnections::shared();
    const CalendarPaneState state = connections ? CalendarConnectionsPane::liveState(*connections)
                                                : CalendarConnectionsPane::previewState(m_mode);
    m_rows = CalendarConnectionsPane::rows(state);
    // A button of the old rows may be the one being clicked: it goes once its signal is over.
    if (m_group) {
        m_column->removeWidget(m_group);
        m_group->hide();
        m_group->deleteLater();
    }
    m_group = new QWidget(this);
    auto* groupColumn = new QVBoxLayout(m_group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(8);
    // Rows, padding and hairlines as on every other settings page.
    auto* group = new RowGroupCard(m_group);
    for (const CalendarPaneRow& row : m_rows) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(new ThemeText(localizedText(row.title), Theme::label, Theme::ink, line, Qt::PlainText));
        const QString status = row.status.starts_with("Connected as ")
                                   ? localizedText("Connected as") + QStringLiteral(" ") +
                                         QString::fromStdString(row.status.substr(13))
                                   : localizedText(row.status);
        auto* statusText = new ThemeText(status, Theme::caption, row.warning ? Theme::warning : Theme::secondaryInk,
                                         line, Qt::PlainText);
        statusText->setWordWrap(true);
        words->addWidget(statusText);
        layout->addLayout(words, 1);
        if (row.action != CalendarPaneRow::Action::none) {
            auto* button = new QuietButton(localizedText(buttonKey(row.action)), QuietButton::Border::bordered,
                                           Theme::ink, line);
            button->setAccessibleName(spokenButton(row));
            button->setEnabled(row.enabled);
            connect(button, &QAbstractButton::clicked, this, [this, row] {
                if (m_preview) return;
                if (auto* live = CalendarConnections::shared()) CalendarConnectionsPane::perform(*live, row);
            });
            layout->addWidget(button, 0, Qt::AlignVCenter);
        }
        group->addRow(line);
    }
    groupColumn->addWidget(group);
    if (state.error) {
        auto* error = new ThemeText(QString::fromStdString(*state.error), Theme::caption, Theme::warning, m_group,
                                    Qt::PlainText);
        error->setWordWrap(true);
        groupColumn->addWidget(error);
    }
    m_column->addWidget(m_group);
}

} // namespace tovrin
