#include "OrvelUI/MenuBar/FloatingIndicatorPanel.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <QImage>

#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelUI/MenuBar/IndicatorPillViews.hpp"
#include "Support/FileMode.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class FloatingIndicatorPanelTest : public ThemeSheetTest {
protected:
    FloatingIndicatorPanelTest() {
        surfaces.screens = &layout;
        surfaces.makePanel = [](RecordingIndicator& indicator) -> std::unique_ptr<IndicatorPanel> {
            return std::make_unique<FloatingIndicatorPanel>(
                indicator, indicator.placement() == RecordingIndicator::Placement::recording);
        };
    }
    std::unique_ptr<RecordingIndicator> make(RecordingIndicator::Placement placement) {
        return std::make_unique<RecordingIndicator>(
            placement, false,
            RecordingIndicator::Environment{.mainQueue = queue, .clock = queue, .defaults = defaults, .surfaces = surfaces});
    }

    QtScreenLayout layout;
    UserDefaults defaults;
    IndicatorSurfaces surfaces;
};

TEST_F(FloatingIndicatorPanelTest, theRecordingPanelShowsAtTheTopCentreAndFadesIn) {
    auto indicator = make(RecordingIndicator::Placement::recording);
    indicator->showInstruction("Choose a window, an app or a screen to record", 60);
    auto* panel = static_cast<FloatingIndicatorPanel*>(indicator->panel());
    ASSERT_NE(panel, nullptr);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry(), QRect(available.center().x() + 1 - 260, available.top() - 2, 520, 72));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    queue.advanceBy(200ms);
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1);
    EXPECT_FALSE(defaults.value(RecordingIndicator::originKey)) << "the indicator's own placement is not stored";
    expectMatchesGolden(renderedImage(*panel), "indicator-panel-error-light");
    indicator->hide();
    queue.advanceBy(200ms);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FloatingIndicatorPanelTest, theDictationPanelSwitchesClickThroughOnItsWindow) {
    auto indicator = make(RecordingIndicator::Placement::dictation);
    auto* panel = static_cast<FloatingIndicatorPanel*>(indicator->panel());
    ASSERT_NE(panel, nullptr);
    indicator->dictationStarted();
    ASSERT_NE(panel->windowHandle(), nullptr);
    EXPECT_TRUE(panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    QWindow* const window = panel->windowHandle();
    indicator->showError("No sound from USB Mic", "Use System Default", 4);
    EXPECT_FALSE(panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(panel->windowHandle(), window) << "the same window, not a new one";
}

// A press of the dictation key before the model is ready: the pill says what keeps it, in the
// words the settings use, whole in both languages.
TEST_F(FloatingIndicatorPanelTest, theDictationPanelSaysWhyTheModelIsNotReady) {
    auto indicator = make(RecordingIndicator::Placement::dictation);
    using Phase = ModelLoadStatus::Phase;
    const struct {
        Phase phase;
        std::string language;
        std::string name;
    } cases[] = {
        {Phase::failed("the model hub cannot be reached: Couldn't connect to server"), "en", "failed"},
        {Phase::failed("the model hub cannot be reached: Couldn't connect to server"), "es", "failed-es"},
        {Phase::downloading(0.42), "en", "downloading"},
        {Phase::downloading(0.42), "es", "downloading-es"},
    };
    for (const auto& c : cases) {
        useInterfaceLanguage(c.language);
        const ModelLoadStatus::State state{"whisper-base.en", c.phase, "Whisper Base (English)"};
        indicator->showModelNotReady(state, [] {});
        queue.advanceBy(200ms);
        auto* panel = static_cast<FloatingIndicatorPanel*>(indicator->panel());
        ASSERT_NE(panel, nullptr);
        for (const auto appearance : {Appearance::light, Appearance::dark}) {
            theme->appearance().setAppearanceOverride(appearance);
            expectMatchesGolden(renderedImage(*panel), "indicator-panel-model-" + c.name +
                                                           (appearance == Appearance::light ? "-light" : "-dark"));
        }
        theme->appearance().setAppearanceOverride(std::nullopt);
    }
    useInterfaceLanguage("en");
}

TEST_F(FloatingIndicatorPanelTest, snapshotsWriteTheVisiblePillLightThenDarkAndLeaveEveryOtherWindowAlone) {
    TemporaryFolder home;
    ScopedEnvironment environment({{"HOME", home.path().string()}, {"XDG_CACHE_HOME", (home / "cache").string()}});
    const auto folder = home / "cache" / "tovrin";
    auto indicator = make(RecordingIndicator::Placement::recording);
    indicator->writeSnapshots();
    queue.advanceBy(1s);
    EXPECT_FALSE(std::filesystem::exists(folder / "recording-indicator-light.png")) << "nothing while hidden";

    indicator->showRecording("Entire screen", true, false, false);
    queue.advanceBy(200ms);
    indicator->writeSnapshots();
    queue.advanceBy(399ms);
    EXPECT_FALSE(std::filesystem::exists(folder / "recording-indicator-light.png"));
    queue.advanceBy(1ms);
    ASSERT_TRUE(std::filesystem::exists(folder / "recording-indicator-light.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "recording-indicator-dark.png"));
    auto* panel = static_cast<FloatingIndicatorPanel*>(indicator->panel());
    EXPECT_EQ(panel->view().palette().appearance, Appearance::dark) << "the dark picture is next";
    EXPECT_EQ(theme->scheme(), Appearance::light) << "only the pill's own view is drawn dark";
    queue.advanceBy(400ms);
    ASSERT_TRUE(std::filesystem::exists(folder / "recording-indicator-dark.png"));
    EXPECT_EQ(theme->scheme(), Appearance::light);
    EXPECT_EQ(panel->view().palette().appearance, Appearance::light) << "the pill is back in the theme's appearance";
    EXPECT_FALSE(panel->view().appearance());
    for (const char* name : {"recording-indicator-light.png", "recording-indicator-dark.png"}) {
        EXPECT_EQ(modeOf(folder / name) & 0777, 0600u) << name;
        const QImage picture(QString::fromStdString((folder / name).string()));
        EXPECT_EQ(picture.size(), QSize(520, 72)) << name;
    }
    // The light picture has the white pill, the dark one the dark pill, in the middle.
    const QImage light(QString::fromStdString((folder / "recording-indicator-light.png").string()));
    const QImage dark(QString::fromStdString((folder / "recording-indicator-dark.png").string()));
    EXPECT_GT(qGray(light.pixel(200, 20)), 200);
    EXPECT_LT(qGray(dark.pixel(200, 20)), 60);
}

} // namespace
} // namespace tovrin
