#include "OrvelUI/Recordings/PlayerSurface.hpp"

#include <QMouseEvent>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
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
    settle();
    playing->play(3.0);
    playing->player()->onFrame(testCard(320, 180, 90));
    playing->player()->onTick(3.2);

    ThemeSheet sheet(760);
    auto add = [&](const QString& caption, MediaPlayerController& player, double aspect) {
        auto* surface = new PlayerSurface(player, aspect);
        surface->setFixedSize(320, surface->heightForWidth(320));
        sheet.add(caption, surface);
        return surface;
    };
    add("poster at 0:01", *poster, 16.0 / 9);
    add("before the poster, no file", *pending, 16.0 / 9);
    add("portrait in a box without a size", *tall, 1.6);
    PlayerSurface* pointed = add("pointer over, at 1:02:05", *hovered, 16.0 / 9);
    add("playing", *playing, 16.0 / 9);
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
        PlayerSurface surface(*player, c.aspect);
        EXPECT_TRUE(surface.hasHeightForWidth());
        EXPECT_EQ(surface.heightForWidth(c.width), c.height);
    }
}

TEST_F(PlayerSurfaceView, aClickAnywhereOnThePosterPlaysFromThePosterTime) {
    for (const QPointF at : {QPointF(30, 150), QPointF(300, 20)}) {
        auto player = controller(landscape, 3.0);
        settle();
        PlayerSurface surface(*player, 16.0 / 9);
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
    PlayerSurface surface(*player, 16.0 / 9);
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
    PlayerSurface surface(*player, 16.0 / 9);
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

} // namespace
} // namespace tovrin
