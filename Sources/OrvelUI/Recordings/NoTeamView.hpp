#pragma once

#include <QWidget>

#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/NoTeam.hpp"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tovrin {

// The no-team-storage card, across the full width of its column, 24 points below what is
// above it. It redraws its offer when the window model changes.
class NoTeamView final : public QWidget {
public:
    explicit NoTeamView(RecordingsModel& model, QWidget* parent = nullptr);

    const std::vector<QAbstractButton*>& buttons() const { return m_buttons; }
    QString line() const;
    // The card inside the top margin.
    QWidget* card() const { return m_card; }

    void refresh();

private:
    NoTeam m_noTeam;
    QWidget* m_card;
    QVBoxLayout* m_content;
    QLabel* m_line = nullptr;
    std::vector<QAbstractButton*> m_buttons;
    std::vector<QWidget*> m_parts;
    Connection m_modelChanged;
};

} // namespace tovrin
