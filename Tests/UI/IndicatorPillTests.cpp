#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "OrvelUI/MenuBar/PillBlocks.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using IndicatorPills = ThemeSheetTest;
using Mode = IndicatorModel::Mode;

// Levels that rise and fall like speech, the same on every run.
IndicatorModel::Levels speech(double phase) {
    IndicatorModel::Levels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<float>(0.5 + 0.45 * std::sin(phase + static_cast<double>(i) * 0.7) *
                                                 std::cos(static_cast<double>(i) * 0.23));
    return levels;
}

// A page in the grey that the pills float over, light or dark with the theme.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeEnvironment::current().scheme() == Appearance::dark ? QColor("#3a3a3a")
                                                                                          : QColor("#d8d8d8"));
    }
};

struct Sample {
    std::function<void(IndicatorModel&, Date now)> set;
};

void recording(IndicatorModel& m) {
    m.setMode(Mode::recording());
    m.source = "Entire screen";
    m.elapsed = "12:07";
    m.health = AudioHealth::ok;
    m.microphoneLevels = speech(0);
    m.systemLevels = speech(2);
}

AgendaMeeting meeting(Date now, bool link) {
    AgendaMeeting m;
    m.id = "weekly";
    m.title = "Weekly planning with the design team";
    m.start = now + std::chrono::minutes(2);
    m.end = m.start + std::chrono::minutes(30);
    m.calendar = "Work";
    if (link) m.joinURL = "https://meet.google.com/abc-defg-hij";
    return m;
}

std::vector<Sample> samples() {
    return {
        // The recording pill: plain, needing attention, without the microphone, audio only,
        // with both sources and the transcript open, with neither source.
        {[](IndicatorModel& m, Date) { recording(m); }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.problem = IndicatorModel::Problem{"Screen capture stopped", "The portal ended the session"};
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.health = AudioHealth::silent;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.microphone = false;
             m.systemAudio = true;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.audioOnly = true;
             m.source = "Microphone";
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.systemAudio = true;
             m.transcriptAvailable = true;
             m.transcriptOpen = true;
             m.changed.emit();
         }},
        {[](IndicatorModel& m, Date) {
             recording(m);
             m.microphone = false;
             m.changed.emit();
         }},
        // The dictation pill through its states.
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{"Text Editor", false, 1};
             m.microphoneLevels = speech(1);
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.slowStart = true;
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.handsFree = true;
             m.microphoneLevels = speech(3);
             m.setMode(Mode::dictating());
         }},
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{std::nullopt, true, 1};
             m.setMode(Mode::transcribing());
         }},
        {[](IndicatorModel& m, Date) {
             m.target = DictationTarget{"Text Editor", false, 1};
             m.setMode(Mode::dictated(DeliveryOutcome::pasted()));
         }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::dictated(DeliveryOutcome::saved(SaveReason::secureField))); }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::dictated(DeliveryOutcome::savedAsNote())); }},
        // The call offer, with a short and a very long application name.
        {[](IndicatorModel& m, Date) { m.setMode(Mode::offer("Zoom")); }},
        {[](IndicatorModel& m, Date) { m.setMode(Mode::offer("Enterprise Video Conferencing Suite")); }},
        // The meeting reminder with and without a join link.
        {[](IndicatorModel& m, Date now) { m.setMode(Mode::meetingReminder(meeting(now, true))); }},
        {[](IndicatorModel& m, Date now) { m.setMode(Mode::meetingReminder(meeting(now, false))); }},
    };
}

TEST_F(IndicatorPills, everyPillInLightAndDark) {
    queue.setNow(Date{} + std::chrono::hours(24 * 20000 + 9) + std::chrono::minutes(58));
    const auto all = samples();
    std::vector<std::unique_ptr<IndicatorModel>> models;
    Backdrop sheet;
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& sample : all) {
        models.push_back(std::make_unique<IndicatorModel>());
        sample.set(*models.back(), queue.now());
        auto* view = new IndicatorView(*models.back(), {}, &sheet);
        view->setFixedSize(520, 64);
        layout->addWidget(view);
    }
    sheet.resize(520, 64 * static_cast<int>(all.size()));
    sheet.show();
    QApplication::processEvents();
    expectGoldenInBothAppearances(sheet, "indicator-pills");
}

} // namespace
} // namespace tovrin
