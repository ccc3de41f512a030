// Times the agenda panel's day-flap entrance, offscreen at device pixel ratio 1: a window of
// 1380 × 1150 with the panel on the right holding five meetings on four days, repainted for
// each of the 54 frames of the 0.9 s entrance at 60 Hz, beside a plain QPainter drawing of the
// same shapes with the days written on still cards. Prints the median and the 95th percentile
// per frame of both, and "ok" or "over" against the goals: at most a quarter of a 60 Hz frame,
// and at most 1.5 times the plain drawing.

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Meetings/AgendaListing.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Meetings/AgendaPanel.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int frames = 54;
constexpr int runs = 20;
constexpr double frameBudget = 1000.0 / 60.0;

double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

std::vector<AgendaMeeting> fourDays(Date anchor) {
    const auto make = [](std::string id, std::string title, Date start) {
        AgendaMeeting meeting;
        meeting.id = std::move(id);
        meeting.title = std::move(title);
        meeting.start = start;
        meeting.end = start + 1h;
        meeting.calendar = "Kelvane";
        return meeting;
    };
    return {make("day-0", "Design review", anchor), make("day-extra", "Daily team", anchor + 9000s),
            make("day-1", "Customer call", anchor + 48h), make("day-2", "Hiring sync", anchor + 120h),
            make("day-3", "Planning", anchor + 144h)};
}

// The panel's shapes drawn straight: the page, the panel's fill and line, the heading, and for
// each day two still cards with its digits and its words, then its rows with their texts.
void plainAgenda(QPainter& painter, const AgendaListing::Content& content) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, 1380, 1150), themeColor(Theme::page));
    const int left = 1380 - AgendaPanel::width;
    painter.fillRect(QRect(left - 1, 0, 1, 1150), themeColor(Theme::hairline));
    painter.fillRect(QRect(left, 0, AgendaPanel::width, 1150), themeColor(Theme::sunken));
    painter.setPen(themeColor(Theme::ink));
    painter.setFont(themeFont(Theme::heading));
    painter.drawText(QRect(left + 20, 22, 160, 28), Qt::AlignLeft | Qt::AlignVCenter, "Upcoming");
    painter.setPen(themeColor(Theme::secondaryInk));
    painter.setFont(themeFont(Theme::label));
    painter.drawText(QRect(left + 190, 22, 70, 28), Qt::AlignRight | Qt::AlignVCenter, "Refresh");
    int y = 64;
    const QFont digitFont = themeFont(48 * 0.62, Theme::Weight::medium, Theme::Design::monospaced);
    for (const auto& day : content.days) {
        for (int position = 0; position < 2; ++position) {
            const QRectF card(left + 20 + position * 27, y, 24, 48);
            QPainterPath shape;
            shape.addRoundedRect(card, 4.3, 4.3);
            painter.fillPath(shape, themeColor(Theme::surface));
            painter.setPen(QPen(themeColor(Theme::border), 1));
            painter.drawPath(shape);
            painter.setPen(themeColor(Theme::hairline));
            painter.drawLine(QPointF(card.left(), card.center().y()), QPointF(card.right(), card.center().y()));
            painter.setFont(digitFont);
            painter.setPen(themeColor(Theme::ink));
            const int digit = position == 0 ? day.dayOfMonth / 10 : day.dayOfMonth % 10;
            painter.drawText(card, Qt::AlignCenter, QString::number(digit));
        }
        painter.setFont(themeFont(Theme::subheading));
        painter.drawText(QRect(left + 83, y + 8, 150, 18), Qt::AlignLeft, QString::fromStdString(day.title));
        painter.setFont(themeFont(Theme::caption));
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(QRect(left + 83, y + 26, 150, 16), Qt::AlignLeft, QString::fromStdString(day.subtitle));
        y += 58;
        for (const auto& row : day.rows) {
            const QRectF frame(left + 20.5, y + 0.5, 239, 61);
            QPainterPath shape;
            shape.addRoundedRect(frame, 8, 8);
            painter.fillPath(shape, themeColor(Theme::surface));
            painter.setPen(QPen(themeColor(Theme::hairline), 1));
            painter.drawPath(shape);
            painter.setFont(themeFont(Theme::timestamp));
            painter.setPen(themeColor(Theme::secondaryInk));
            painter.drawText(QRect(left + 32, y + 8, 216, 16), Qt::AlignLeft, QString::fromStdString(row.time));
            painter.setFont(themeFont(Theme::label));
            painter.setPen(themeColor(Theme::ink));
            painter.drawText(QRect(left + 32, y + 24, 216, 18), Qt::AlignLeft,
                             QString::fromStdString(row.meeting.title));
            painter.setFont(themeFont(Theme::caption));
            painter.setPen(themeColor(Theme::tertiaryInk));
            painter.drawText(QRect(left + 32, y + 40, 216, 16), Qt::AlignLeft,
                             QString::fromStdString(row.meeting.calendar));
            y += 70;
        }
        y += 22;
    }
}

int run() {
    ManualMainQueue queue;
    ThemeEnvironment theme(queue, queue);
    useInterfaceLanguage("en");
    setInterfaceLocale("en_US");
    const Date anchor = Date(std::chrono::seconds(1'793'786'400)); // 4 November 2026, 10:00 UTC
    queue.setNow(anchor - 1h);

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    model.agenda.preview(fourDays(anchor), true, false);

    QWidget window;
    window.setFixedSize(1380, 1150);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto* panel = new AgendaPanel(model.agenda, model, &window);
    row->addWidget(panel);
    window.show();
    QApplication::processEvents();

    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    std::vector<double> viewTimes;
    std::vector<double> plainTimes;
    const auto content = AgendaListing::content(model.agenda, queue.now());
    for (int pass = 0; pass < runs; ++pass) {
        for (int frame = 0; frame < frames; ++frame) {
            model.calendarFlap.setPreviewElapsed(static_cast<double>(frame) / 60.0);
            const auto start = Steady::now();
            window.render(&image);
            viewTimes.push_back(millisecondsSince(start));

            const auto plainStart = Steady::now();
            QPainter painter(&image);
            plainAgenda(painter, content);
            painter.end();
            plainTimes.push_back(millisecondsSince(plainStart));
        }
    }

    const double viewMedian = percentile(viewTimes, 0.5);
    const double view95 = percentile(viewTimes, 0.95);
    const double plainMedian = percentile(plainTimes, 0.5);
    const double plain95 = percentile(plainTimes, 0.95);
    const bool withinFrame = view95 <= frameBudget / 4;
    const bool withinPlain = viewMedian <= 1.5 * plainMedian;
    std::cout << "agenda panel with the flap turning, " << frames << " frames x " << runs << " runs at 1380x1150\n"
              << "  view:  median " << viewMedian << " ms, p95 " << view95 << " ms\n"
              << "  plain: median " << plainMedian << " ms, p95 " << plain95 << " ms\n"
              << "  ratio of medians " << viewMedian / plainMedian << "\n"
              << "  quarter frame (" << frameBudget / 4 << " ms) at p95: " << (withinFrame ? "ok" : "over") << "\n"
              << "  at most 1.5 x plain: " << (withinPlain ? "ok" : "over") << "\n";
    return withinFrame && withinPlain ? 0 : 1;
}

} // namespace
} // namespace tovrin

int main(int argumentCount, char** arguments) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 0);
    QApplication application(argumentCount, arguments);
    return tovrin::run();
}
