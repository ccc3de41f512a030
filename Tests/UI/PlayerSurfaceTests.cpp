#include "OrvelUI/Recordings/PlayerSurface.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "Support/FakeMediaPlayers.hpp"
#include "Support/FakeMediaReader.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// A picture of soft bands with a light square, so that scaling and placement show.
MediaReader::Picture testCard(int width, int height, std::uint8_t tint) {
    MediaReader::Picture picture{.width = width, .height = height};
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &picture.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool square = std::abs(x - width / 2) < width / 8 && std::abs(y - height / 2) < height / 8;
            pixel[0] = square ? 240 : static_cast<std::uint8_t>(40 + 150 * x / width);
            pixel[1] = square ? 240 : static_cast<std::uint8_t>(60 + 120 * y / height);
            pixel[2] = square ? 230 : tint;
            pixel[3] = 255;
        }
    return picture;
}

void mouse(QWidget& widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QApplication::sendEvent(&widget, &event);
}

class PlayerSurfaceView : public ThemeSheetTest {
protected:
    PlayerSurfaceView() {
        reader.files[landscape] = {.info = MediaReader::Info{.duration = 10.0, .width = 320, .height = 180},
                                   .pictures = {{1.0, testCard(320, 180, 170)}, {3.0, testCard(320, 180, 90)}}};
        reader.files[portrait] = {.info = MediaReader::Info{.duration = 10.0, .width = 90, .height = 160},
                                  .pictures = {{1.0, testCard(90, 160, 120)}}};
        reader.files[hour] = {.info = MediaReader::Info{.duration = 4000.0, .width = 320, .height = 180},
                              .pictures = {{3725.0, testCard(320, 180, 60)}}};
        players.playable = {landscape, portrait, hour};
    }

    std::unique_ptr<MediaPlayerController> controller(std::optional<fs::path> file, double posterTime = 1.0) {
        auto made = std::make_unique<MediaPlayerController>(queue, renderQueue, reader, players);
        made->setUrl(std::move(file));
        made->setPosterTime(posterTime);
        made->preparePoster();
        return made;
    }

    void settle() {
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
    }

    const fs::path landscape = "/media/landscape.mp4";
    const fs::path portrait = "/media/portrait.mp4";
    const fs::path hour = "/media/hour.mp4";
    FakeMediaReader reader;
    FakeMediaPlayers players;
    SerialQueue renderQueue{"poster rendering"};
};

TEST_F(PlayerSurfaceView, sheet) {
    auto poster = controller(landscape);
    auto pending = controller(std::nullopt);
    auto tall = controller(portrait);
    auto hovered = controller(hour, 3725);
    auto playing = controller(landscape);
    auto muted = controller(landscape);
    settle();
    playing->play(3.0);
    playing->player()->onFrame(testCard(320, 180, 90));
    playing->player()->onTick(3.2);
    muted->play(7.5);
    muted->player()->onFrame(testCard(320, 180, 60));
    muted->pausePlayer();
    muted->setPlaying(false);
    muted->setMuted(true);

    ThemeSheet sheet(760);
    auto add = [&](const QString& caption, MediaPlayerController& player, double aspect) {
        auto* surface = new PlayerSurface(player, aspect, 10);
        surface->setFixedSize(320, surface->heightForWidth(320));
        sheet.add(caption, surface);
        return surface;
    };
    add("poster at 0:01", *poster, 16.0 / 9);
    add("no media: the pill is dimmed", *pending, 16.0 / 9);
    add("portrait in a box without a size", *tall, 1.6);
    PlayerSurface* pointed = add("pointer over, at 1:02:05", *hovered, 16.0 / 9);
    add("playing at 0:03 of 0:10", *playing, 16.0 / 9);
    auto* narrow = new PlayerSurface(*muted, 16.0 / 9, 10);
    narrow->setFixedSize(230, narrow->heightForWidth(230));
    sheet.add("paused, muted, narrow", narrow);
    sheet.show();
    mouse(*pointed, QEvent::MouseMove, {200, 40});
    ASSERT_TRUE(pointed->hovering());
    expectGoldenInBothAppearances(sheet, "player-surface");
}

TEST_F(PlayerSurfaceView, keepsTheProportionsOfTheVideo) {
    auto player = controller(landscape);
    const struct {
        double aspect;
        int width;
        int height;
    } cases[] = {{1920.0 / 1080, 640, 360}, {playerSurfaceAspect(std::nullopt, 1080), 640, 400},
                 {playerSurfaceAspect(1920, 0), 320, 200}};
    for (const auto& c : cases) {
        PlayerSurface surface(*player, c.aspect, 10);
        EXPECT_TRUE(surface.hasHeightForWidth());
        EXPECT_EQ(surface.heightForWidth(c.width), c.height);
    }
}

TEST_F(PlayerSurfaceView, aClickAnywhereOnThePosterPlaysFromThePosterTime) {
    for (const QPointF at : {QPointF(30, 150), QPointF(300, 20)}) {
        auto player = controller(landscape, 3.0);
        settle();
        PlayerSurface surface(*player, 16.0 / 9, 10);
        surface.resize(320, 180);
        surface.show();
        mouse(surface, QEvent::MouseButtonPress, at);
        ASSERT_TRUE(player->hasPlayer());
        EXPECT_EQ(players.last->seeks, (std::vector<FakeMediaPlayers::Seek>{{3.0, true}}));
        EXPECT_TRUE(player->playing());
    }
}

TEST_F(PlayerSurfaceView, namesTheButtonWithTheTimeAndHoverFollowsThePointer) {
    auto player = controller(hour, 3725);
    settle();
    PlayerSurface surface(*player, 16.0 / 9, 10);
    surface.resize(320, 180);
    surface.show();
    EXPECT_EQ(surface.accessibleName(), "Play, 1:02:05");
    EXPECT_EQ(surface.toolTip(), "Play");
    mouse(surface, QEvent::MouseMove, {100, 100});
    EXPECT_TRUE(surface.hovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&surface, &leave);
    EXPECT_FALSE(surface.hovering());
}

TEST_F(PlayerSurfaceView, theInlineControlsPauseResumeAndOpenFullScreen) {
    auto player = controller(landscape);
    player->play(std::nullopt);
    PlayerSurface surface(*player, 16.0 / 9, 10);
    surface.resize(320, 180);
    surface.show();
    mouse(surface, QEvent::MouseButtonPress, surface.playPauseRect().center());
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(players.last->pauses, 1);
    mouse(surface, QEvent::MouseButtonPress, surface.playPauseRect().center());
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(players.last->seeks.size(), 1u) << "resuming does not seek";

    mouse(surface, QEvent::MouseButtonPress, surface.fullScreenRect().center());
    ASSERT_TRUE(surface.isShowingFullScreen());
    surface.toggleFullScreen();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(surface.isShowingFullScreen());
    EXPECT_TRUE(player->hasPlayer()) << "the surface never goes back to the poster";
}

// Presses and drags on the inline controls, at the height of the bar.
void dragAlong(QWidget& widget, double fromX, double toX, double y) {
    mouse(widget, QEvent::MouseButtonPress, {fromX, y});
    mouse(widget, QEvent::MouseMove, {(fromX + toX) / 2, y});
    mouse(widget, QEvent::MouseMove, {toX, y});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(toX, y), widget.mapToGlobal(QPointF(toX, y)), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(&widget, &release);
}

void key(QWidget& widget, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

TEST_F(PlayerSurfaceView, spacePlaysAndPausesBeforeAndAfterTheFirstPlay) {
    auto player = controller(landscape, 2.0);
    settle();
    PlayerSurface surface(*player, 16.0 / 9, 10);
    surface.resize(320, 180);
    surface.show();
    const struct {
        const char* name;
        bool playing;
        int plays;
        int pauses;
    } presses[] = {
        {"the first play, from the poster time", true, 1, 0},
        {"a pause", false, 1, 1},
        {"resumed", true, 2, 1},
        {"paused again", false, 2, 2},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        key(surface, Qt::Key_Space);
        ASSERT_TRUE(player->hasPlayer());
        EXPECT_EQ(player->playing(), press.playing);
        EXPECT_EQ(players.last->plays, press.plays);
        EXPECT_EQ(players.last->pauses, press.pauses);
    }
    EXPECT_EQ(players.last->seeks, (std::vector<FakeMediaPlayers::Seek>{{2.0, true}})) << "only the first play seeks";
}

TEST_F(PlayerSurfaceView, theScrubberSeeksExactlyAndTheSoundControlsReachThePlayerInlineAndInFullScreen) {
    auto player = controller(landscape);
    settle();
    PlayerSurface inlineSurface(*player, 16.0 / 9, 10);
    inlineSurface.resize(320, 180);
    inlineSurface.show();
    key(inlineSurface, Qt::Key_Space);
    ASSERT_TRUE(player->hasPlayer());
    FakeMediaPlayers::Player& platform = *players.last;

    mouse(inlineSurface, QEvent::MouseButtonPress, inlineSurface.fullScreenRect().center());
    ASSERT_TRUE(inlineSurface.fullScreenSurface());
    PlayerSurface& whole = *inlineSurface.fullScreenSurface();
    whole.resize(1280, 800);

    for (PlayerSurface* surface : {&inlineSurface, &whole}) {
        SCOPED_TRACE(surface == &whole ? "full screen" : "inline");
        platform.seeks.clear();
        const QRectF track = surface->controlRect(PlayerControls::Part::track);
        ASSERT_GE(track.width(), PlayerControls::shortestTrack);
        const double y = track.center().y();
        // A drag goes through the media; it lands on 70 % of its ten seconds.
        const bool wasPlaying = player->playing();
        dragAlong(*surface, track.left() + track.width() * 0.2, track.left() + track.width() * 0.7, y);
        ASSERT_EQ(platform.seeks.size(), 3u) << "one exact seek for the press and each move";
        EXPECT_NEAR(platform.seeks.front().seconds, 2.0, 1e-9);
        EXPECT_NEAR(platform.seeks.back().seconds, 7.0, 1e-9);
        EXPECT_TRUE(platform.seeks.back().exact);
        EXPECT_NEAR(player->time(), 7.0, 1e-9);
        EXPECT_EQ(player->playing(), wasPlaying) << "a seek neither starts nor stops playback";

        mouse(*surface, QEvent::MouseButtonPress, surface->controlRect(PlayerControls::Part::mute).center());
        EXPECT_TRUE(player->muted());
        EXPECT_EQ(platform.volume, 0);
        mouse(*surface, QEvent::MouseButtonPress, surface->controlRect(PlayerControls::Part::mute).center());
        EXPECT_FALSE(player->muted());
        EXPECT_EQ(platform.volume, 1);

        const QRectF slider = surface->controlRect(PlayerControls::Part::volume);
        ASSERT_GT(slider.width(), 0);
        player->setMuted(true);
        dragAlong(*surface, slider.right(), slider.left() + slider.width() / 4, slider.center().y());
        EXPECT_FALSE(player->muted()) << "moving the volume lifts the mute";
        EXPECT_NEAR(player->volume(), 0.25, 1e-9);
        EXPECT_NEAR(platform.volume, 0.25, 1e-9);
        player->setVolume(1);

        key(*surface, Qt::Key_Space);
        EXPECT_NE(player->playing(), wasPlaying) << "Space works here too";
    }

    key(whole, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(inlineSurface.isShowingFullScreen()) << "Escape leaves full screen";
    key(inlineSurface, Qt::Key_Escape);
    EXPECT_TRUE(inlineSurface.isVisible()) << "inline, Escape closes nothing";

    // A surface that goes while its full screen shows takes that window with it.
    {
        PlayerSurface going(*player, 16.0 / 9, 10);
        going.toggleFullScreen();
        ASSERT_TRUE(going.fullScreenSurface());
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<PlayerSurface*>(window) && window->isFullScreen()) << "a full-screen window was left";
}

TEST_F(PlayerSurfaceView, theBarsPartsAreNamedControlsInTabOrderAndTheKeysOfADesktopPlayerAnswerOnEach) {
    auto player = controller(landscape, 2.0);
    settle();
    PlayerSurface surface(*player, 16.0 / 9, 10);
    surface.resize(320, 180);
    surface.show();
    const auto role = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->role(); };

    // Before the first play only the play button shows, saying where it starts.
    ASSERT_TRUE(surface.playButton());
    EXPECT_EQ(role(surface.playButton()), QAccessible::Button);
    EXPECT_EQ(surface.playButton()->accessibleName(), "Play, 0:02");
    EXPECT_FALSE(surface.scrubber()->isVisibleTo(&surface));
    key(surface, Qt::Key_Space);
    ASSERT_TRUE(player->hasPlayer());
    key(surface, Qt::Key_Space);
    ASSERT_FALSE(player->playing());

    // Playing, every part of the bar is a control Tab reaches in the order of the bar.
    const std::vector<QWidget*> parts = {surface.playButton(), surface.scrubber(), surface.muteButton(), surface.volumeSlider(),
                                         surface.fullScreenButton()};
    std::vector<QWidget*> stops;
    for (QWidget* at = surface.nextInFocusChain(); at != &surface; at = at->nextInFocusChain())
        if (surface.isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(&surface)) stops.push_back(at);
    EXPECT_EQ(stops, parts);
    const struct {
        QWidget* part;
        QAccessible::Role role;
        const char* name;
    } named[] = {{surface.playButton(), QAccessible::Button, "Play"},
                 {surface.scrubber(), QAccessible::Slider, "Position"},
                 {surface.muteButton(), QAccessible::Button, "Mute"},
                 {surface.volumeSlider(), QAccessible::Slider, "Volume"},
                 {surface.fullScreenButton(), QAccessible::Button, "Enter Full Screen"}};
    for (const auto& each : named) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(role(each.part), each.role);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(each.part)->text(QAccessible::Name).toStdString(), each.name);
    }
    QAccessibleValueInterface* position = QAccessible::queryAccessibleInterface(surface.scrubber())->valueInterface();
    ASSERT_TRUE(position);
    EXPECT_EQ(position->maximumValue().toDouble(), 10);
    position->setCurrentValue(4.0);
    EXPECT_NEAR(player->time(), 4.0, 1e-9) << "a screen reader sets the position";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(surface.scrubber())->text(QAccessible::Value), "0:04 / 0:10");

    // The keys, sent to whichever part has the focus.
    const struct {
        QWidget* focus;
        int key;
        double time;
        double volume;
        bool muted;
    } presses[] = {
        {surface.scrubber(), Qt::Key_Right, 9.0, 1.0, false}, {surface.scrubber(), Qt::Key_Right, 10.0, 1.0, false},
        {surface.scrubber(), Qt::Key_Left, 5.0, 1.0, false},  {surface.playButton(), Qt::Key_Home, 0.0, 1.0, false},
        {surface.muteButton(), Qt::Key_End, 10.0, 1.0, false}, {surface.volumeSlider(), Qt::Key_Left, 5.0, 1.0, false},
        {surface.volumeSlider(), Qt::Key_Down, 5.0, 0.9, false}, {surface.fullScreenButton(), Qt::Key_Down, 5.0, 0.8, false},
        {surface.scrubber(), Qt::Key_Up, 5.0, 0.9, false},    {surface.playButton(), Qt::Key_M, 5.0, 0.9, true},
        {surface.scrubber(), Qt::Key_M, 5.0, 0.9, false},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(QKeySequence(press.key).toString().toStdString() + " on " + press.focus->accessibleName().toStdString());
        key(*press.focus, press.key);
        EXPECT_NEAR(player->time(), press.time, 1e-9);
        EXPECT_NEAR(player->volume(), press.volume, 1e-9);
        EXPECT_EQ(player->muted(), press.muted);
        EXPECT_FALSE(player->playing()) << "seeking neither starts nor stops playback";
    }
    EXPECT_EQ(surface.muteButton()->accessibleName(), "Mute");

    // F goes to full screen from any part; there the button leaves, and so do F and Escape.
    key(*surface.scrubber(), Qt::Key_F);
    ASSERT_TRUE(surface.fullScreenSurface());
    PlayerSurface& whole = *surface.fullScreenSurface();
    EXPECT_EQ(whole.fullScreenButton()->accessibleName(), "Exit Full Screen");
    key(*whole.volumeSlider(), Qt::Key_F);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(surface.isShowingFullScreen()) << "F leaves full screen";
    key(*surface.fullScreenButton(), Qt::Key_F);
    ASSERT_TRUE(surface.fullScreenSurface());
    key(*surface.fullScreenSurface()->playButton(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(surface.isShowingFullScreen()) << "Escape leaves full screen from a control";
}

// Tab along the bar of a paused video: the keyboard's ring goes round the part it reaches, over
// the picture, in both appearances.
TEST_F(PlayerSurfaceView, theKeyboardsRingShowsRoundThePartOfTheBarTabReaches) {
    KeyboardFocus::install();
    auto player = controller(landscape, 2.0);
    settle();
    player->play(3.0);
    player->player()->onFrame(testCard(320, 180, 90));
    player->player()->onTick(3.2);
    player->pausePlayer();
    player->setPlaying(false);
    ThemeSheet sheet(600);
    auto* surface = new PlayerSurface(*player, 16.0 / 9, 10);
    surface->setFixedSize(320, surface->heightForWidth(320));
    sheet.add("Tab from Play to Mute", surface);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    surface->playButton()->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < 2; ++press) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), surface->muteButton());
    EXPECT_TRUE(KeyboardFocus::showsRingOn(surface->muteButton()));
    expectGoldenInBothAppearances(sheet, "player-surface-keyboard-focus");
}

TEST_F(PlayerSurfaceView, withoutMediaThePillReactsToNothing) {
    auto player = controller(std::nullopt);
    settle();
    PlayerSurface surface(*player, 16.0 / 9, 0);
    surface.resize(320, 180);
    surface.show();
    EXPECT_FALSE(surface.isEnabled()) << "a screen reader hears it is unavailable";
    EXPECT_EQ(surface.toolTip(), "");
    EXPECT_EQ(surface.accessibleName(), "Play, 0:00");
    mouse(surface, QEvent::MouseMove, surface.pillRect().center());
    EXPECT_FALSE(surface.hovering());
    mouse(surface, QEvent::MouseButtonPress, surface.pillRect().center());
    key(surface, Qt::Key_Space);
    EXPECT_EQ(players.opened, 0);
    EXPECT_FALSE(player->hasPlayer());

    // A teammate's media that arrives later makes it a working button.
    players.streamable.insert("https://storage.example/talk.mp4");
    player->setStream("https://storage.example/talk.mp4");
    player->preparePoster();
    EXPECT_TRUE(surface.isEnabled());
    EXPECT_EQ(surface.toolTip(), "Play");
}

} // namespace
} // namespace tovrin
