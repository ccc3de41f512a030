// Times two drawings of the recording indicator, offscreen:
//
//   indicator_bench pill         a repaint of the recording pill at device pixel ratio 2, beside
//                                a plain QPainter drawing of the same shapes into the same image
//   indicator_bench transcript   appending a turn to a live transcript of 50 and of 5,000 turns
//                                and following the end, with the repaint of the list
//
// Each prints its figures and "ok" or "over" against its goal (the pill at most 1.5 times
// the plain drawing; a turn at 5,000 at most twice the turn at 50 and under a third of a
// 60 Hz frame).

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "OrvelCore/MenuBar/IndicatorModel.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Transcription/LiveTranscriptView.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

IndicatorModel::Levels levels(double phase) {
    IndicatorModel::Levels result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<float>(0.5 + 0.45 * std::sin(phase + static_cast<double>(i) * 0.7));
    return result;
}

// The shapes of the pill drawn straight: shadow rings, capsule, outline, 44 rounded bars,
// two lines and the time, the stop disc and square.
void plainPill(QPainter& painter, const IndicatorModel& model) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(0, 0, 320, 44);
    painter.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawPath(capsulePath(capsule.adjusted(-i, -i + 3, i, i + 3)));
    }
    painter.setBrush(Qt::white);
    painter.drawPath(capsulePath(capsule));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 25), 1));
    painter.drawPath(capsulePath(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.setPen(Qt::NoPen);
    const double bar = (96 - 25.2) / 22;
    for (int i = 0; i < 22; ++i) {
        const double k = std::max(13.0 * model.microphoneLevels[static_cast<std::size_t>(i)], 1.0);
        painter.setBrush(QColor(46, 110, 235, 200));
        painter.drawRoundedRect(QRectF(150 + i * (bar + 1.2), 22 - k, bar, k), bar / 2, bar / 2);
        painter.setBrush(QColor(102, 107, 117, 160));
        painter.drawRoundedRect(QRectF(150 + i * (bar + 1.2), 22.5, bar, k), bar / 2, bar / 2);
    }
    painter.setPen(QColor(28, 31, 33));
    painter.setFont(themeFont(13, FontStyle::Weight::semibold));
    painter.drawText(QRectF(48, 7, 100, 16), Qt::AlignLeft, "Recording");
    painter.setFont(themeFont(11, FontStyle::Weight::regular));
    painter.drawText(QRectF(48, 24, 100, 13), Qt::AlignLeft, "Entire screen");
    painter.setFont(themeFont(14, FontStyle::Weight::medium, FontStyle::Design::monospaced));
    painter.drawText(QRectF(230, 0, 45, 44), Qt::AlignVCenter, "12:07");
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 15));
    painter.drawEllipse(QRectF(283, 7, 30, 30));
    painter.setBrush(QColor(230, 51, 41));
    painter.drawRoundedRect(QRectF(292.5, 16.5, 11, 11), 3, 3);
}

int pill() {
    ManualMainQueue queue;
    ThemeEnvironment theme(queue, queue);
    IndicatorModel model;
    model.setMode(IndicatorModel::Mode::recording());
    model.source = "Entire screen";
    model.elapsed = "12:07";
    model.health = AudioHealth::ok;
    model.systemAudio = true;
    IndicatorView view(model, {}, nullptr);
    auto& pill = view.recordingPill();
    QImage image(640, 88, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    constexpr int rounds = 2000;
    // Warm both up: fonts, glyph caches.
    for (int i = 0; i < 50; ++i) pill.render(&image);

    double viewTime = 0;
    double plainTime = 0;
    for (int i = 0; i < rounds; ++i) {
        model.microphoneLevels = levels(i * 0.3);
        model.systemLevels = levels(i * 0.3 + 1);
        model.changed.emit();
        image.fill(Qt::transparent);
        auto started = Clock::now();
        pill.render(&image);
        viewTime += millisecondsSince(started);

        image.fill(Qt::transparent);
        started = Clock::now();
        {
            QPainter painter(&image);
            plainPill(painter, model);
        }
        plainTime += millisecondsSince(started);
    }
    const double ratio = viewTime / plainTime;
    std::cout << "pill repaint " << viewTime / rounds << " ms, plain drawing " << plainTime / rounds
              << " ms, ratio " << ratio << " (goal at most 1.5): " << (ratio <= 1.5 ? "ok" : "over") << "\n";
    return 0;
}

class QuietSession final : public LiveMeeting::Session {
public:
    std::vector<RecordingTranscript::Segment> segments() const override { return {}; }
    double committedEnd() const override { return 0; }
    const AudioTimeline& timeline() const override { return audio; }
    void setEager(bool) override {}
    AudioTimeline audio;
};

double appendCost(ManualMainQueue& queue, int turns) {
    auto meeting = std::make_shared<LiveMeeting>(LiveMeeting::Services{queue, queue}, "bench",
                                                 std::make_shared<QuietSession>(), nullptr, std::vector<std::string>{});
    std::vector<LiveTurn> list;
    for (int i = 0; i < turns; ++i)
        list.push_back({i % 3 == 0 ? LiveSpeakers::Who::me() : LiveSpeakers::Who::other("Ana"), 4.0 * i, 4.0 * i + 3,
                        "A line of what was said in the meeting, long enough to wrap onto a second line here."});
    meeting->showSample(list, std::nullopt, 0);
    LiveTranscriptView view(meeting, {}, nullptr);
    view.show();
    QApplication::processEvents();
    QImage image(720, 600, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    constexpr int rounds = 40;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        list.push_back({LiveSpeakers::Who::other("Bob"), 4.0 * (turns + i), 4.0 * (turns + i) + 3, "One more line."});
        const auto started = Clock::now();
        meeting->showSample(list, std::nullopt, 0);
        view.settle();
        view.render(&image);
        total += millisecondsSince(started);
    }
    return total / rounds;
}

int transcript() {
    ManualMainQueue queue;
    ThemeEnvironment theme(queue, queue);
    theme.appearance().setReduceMotionOverride(true); // the jump to the end at once
    const double small = appendCost(queue, 50);
    const double large = appendCost(queue, 5000);
    const double frameThird = 1000.0 / 60 / 3;
    const bool ok = large <= 2 * small && large < frameThird;
    std::cout << "append and follow: " << small << " ms at 50 turns, " << large << " ms at 5000 turns (goal at most "
              << 2 * small << " ms and under " << frameThird << " ms): " << (ok ? "ok" : "over") << "\n";
    return 0;
}

} // namespace
} // namespace tovrin

int main(int argumentCount, char** arguments) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtCount = 1;
    QApplication application(qtCount, arguments);
    const std::string mode = argumentCount > 1 ? arguments[1] : "";
    if (mode == "pill") return tovrin::pill();
    if (mode == "transcript") return tovrin::transcript();
    std::cerr << "usage: indicator_bench pill | transcript\n";
    return 2;
}
