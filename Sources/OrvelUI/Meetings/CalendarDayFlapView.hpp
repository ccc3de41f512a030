#pragma once

#include <QWidget>

#include <QImage>

#include <map>
#include <optional>
#include <utility>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"

namespace tovrin {

// The day of the month on two split-flap cards, tens on the left. When it appears, and at each
// new arming of its entrance, it asks the entrance to play; while one runs, the cards turn
// through the two faces before their digit. A frozen preview time poses them at that moment.
class CalendarDayFlapView final : public QWidget {
public:
    CalendarDayFlapView(CalendarFlapEntrance& entrance, int dayOfMonth, bool compact, QWidget* parent = nullptr);
    ~CalendarDayFlapView() override;

    QSize sizeHint() const override;

    // The entrance's elapsed time as the cards show it now; none when they rest on their digits.
    std::optional<double> shownElapsed() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void play();
    void followStart();
    void stopTicking();
    QSizeF cardSize() const;
    // One half of a card's face with `text`, drawn once per appearance: the turning half is
    // then a picture under the hinge's perspective, not text laid out again at every frame.
    const QImage& face(const QString& text, bool top);

    std::map<std::pair<QString, bool>, QImage> m_faces;
    qreal m_facesRatio = 0;

    CalendarFlapEntrance& m_entrance;
    int m_day;
    bool m_compact;
    std::optional<MainQueue::TimerID> m_tick;
    std::vector<Connection> m_connections;
};

} // namespace tovrin
