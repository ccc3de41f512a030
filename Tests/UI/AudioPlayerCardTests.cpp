#include "OrvelUI/Theme/AudioPlayerCard.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include "Support/FakePlayerController.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AudioPlayerCardView = ThemeSheetTest;

AudioPeaks speechLikePeaks(double seconds) {
    AudioPeaks peaks;
    peaks.duration = seconds;
    for (int index = 0; index < static_cast<int>(seconds * 10); ++index)
        peaks.peaks.push_back(static_cast<std::uint8_t>(150 + 100 * std::abs(std::sin(index * 0.37)) * (index % 7 ? 1 : 0.3)));
    return peaks;
}

void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(widget, &event);
}

TEST_F(AudioPlayerCardView, sheet) {
    ThemeSheet sheet(620);
    FakePlayerController paused;
    paused.currentTime = 75;
    FakePlayerController playing;
    playing.currentTime = 20;
    playing.isPlaying = true;
    FakePlayerController loading;
    auto* pausedCard = new AudioPlayerCard(paused, speechLikePeaks(120), 120, nullptr, nullptr);
    pausedCard->setFixedWidth(400);
    auto* playingCard = new AudioPlayerCard(playing, speechLikePeaks(60), 60, nullptr, nullptr);
    playingCard->setFixedWidth(400);
    auto* loadingCard = new AudioPlayerCard(loading, std::nullopt, 60, nullptr, nullptr);
    loadingCard->setFixedWidth(400);
    sheet.add("paused at 1:15", pausedCard);
    sheet.add("playing, pointer over", playingCard);
    sheet.add("peaks still loading", loadingCard);
    sheet.show();
    mouse(playingCard->scrubber(), QEvent::MouseMove, {300, 20});
    expectGoldenInBothAppearances(sheet, "audio-player-card");
}

TEST_F(AudioPlayerCardView, aClickInTheMiddleScrubsThenPlaysFromThere) {
    FakePlayerController player;
    AudioPlayerCard card(player, speechLikePeaks(60), 60, nullptr, nullptr);
    card.resize(424, 100);
    card.show();
    QApplication::processEvents();
    auto* scrubber = card.scrubber();
    ASSERT_EQ(scrubber->width(), 400);
    mouse(scrubber, QEvent::MouseButtonPress, {200, 20});
    EXPECT_EQ(player.poster, 30);
    EXPECT_TRUE(player.plays.empty());
    mouse(scrubber, QEvent::MouseButtonRelease, {200, 20});
    EXPECT_EQ(player.plays, (std::vector<std::optional<double>>{30.0}));
    EXPECT_TRUE(player.isPlaying);
    EXPECT_EQ(card.playButton()->toolTip(), "Pause");
}

TEST_F(AudioPlayerCardView, thePlayButtonSaysWhatItDoesAndWhere) {
    FakePlayerController player;
    player.currentTime = 75;
    AudioPlayerCard card(player, std::nullopt, 120, nullptr, nullptr);
    EXPECT_EQ(card.playButton()->accessibleName(), "Play, 1:15");
    EXPECT_EQ(card.playButton()->toolTip(), "Play");
    card.playButton()->click();
    EXPECT_EQ(player.plays, (std::vector<std::optional<double>>{std::nullopt}));
    EXPECT_EQ(card.playButton()->accessibleName(), "Pause, 0:00"); // a new player starts at its poster time
}

TEST_F(AudioPlayerCardView, theHoverLineFollowsThePointerAndGoesWhenItLeaves) {
    FakePlayerController player;
    AudioPlayerCard card(player, std::nullopt, 60, nullptr, nullptr);
    card.resize(424, 100);
    card.show();
    mouse(card.scrubber(), QEvent::MouseMove, {120, 10});
    EXPECT_EQ(card.scrubber()->pointer(), 120);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card.scrubber(), &leave);
    EXPECT_FALSE(card.scrubber()->pointer());
}

TEST_F(AudioPlayerCardView, stepsOfFiveSecondsStayWithinTheAudio) {
    struct Case {
        const char* name;
        double time;
        Qt::Key key;
        double expected;
    };
    const Case cases[] = {
        {"forward near the end", 58, Qt::Key_Right, 60},
        {"back near the start", 3, Qt::Key_Left, 0},
        {"forward in the middle", 20, Qt::Key_Up, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayerController player;
        player.currentTime = c.time;
        AudioPlayerCard card(player, std::nullopt, 60, nullptr, nullptr);
        EXPECT_EQ(card.scrubber()->accessibleName(), "Waveform");
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(card.scrubber(), &press);
        EXPECT_EQ(player.currentTime, c.expected);
        EXPECT_TRUE(player.plays.empty()); // a step moves without playing
    }
}

TEST_F(AudioPlayerCardView, theWaveformIsASliderAScreenReaderReadsAndSets) {
    FakePlayerController player;
    player.currentTime = 75;
    AudioPlayerCard card(player, std::nullopt, 120, nullptr, nullptr);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(card.scrubber());
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), "Waveform");
    EXPECT_EQ(slider->text(QAccessible::Value), "1:15");
    EXPECT_EQ(slider->childCount(), 0);
    QAccessibleValueInterface* value = slider->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toDouble(), 75);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 120);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 5);

    const struct {
        const char* name;
        std::function<void()> act;
        double expected;
    } cases[] = {
        {"set within the audio", [&] { value->setCurrentValue(42.5); }, 42.5},
        {"set past its end", [&] { value->setCurrentValue(400.0); }, 120},
        {"set before its start", [&] { value->setCurrentValue(-3.0); }, 0},
        {"increased", [&] { slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction()); }, 5},
        {"decreased", [&] { slider->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction()); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(player.currentTime, c.expected);
        EXPECT_EQ(value->currentValue().toDouble(), c.expected) << "the value follows the player";
    }
    EXPECT_TRUE(player.plays.empty()) << "setting the position does not play";
}

} // namespace
} // namespace tovrin
