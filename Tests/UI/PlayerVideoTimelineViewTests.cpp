#include "OrvelUI/Recordings/VideoTimelineView.hpp"

#include <QMouseEvent>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using VideoTimelineViews = ThemeSheetTest;

void mouse(QWidget& widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QApplication::sendEvent(&widget, &event);
}

const std::vector<VideoTimeline::Moment> tasks{{60, "Send the deck"}, {150, "Book the room"}, {300, "Ship the beta"}};

TEST_F(VideoTimelineViews, sheet) {
    ThemeSheet sheet(660);
    auto add = [&](const QString& caption, VideoTimeline timeline) {
        auto* view = new VideoTimelineView(std::move(timeline));
        view->setFixedWidth(410);
        sheet.add(caption, view);
        return view;
    };
    add("at the start", VideoTimeline(600, tasks, {}, 0, std::nullopt, true, {}));
    VideoTimelineView* pointed =
        add("playing, one done, one focused", VideoTimeline(600, tasks, {"Book the room"}, 200, 300.0, true, {}));
    add("at the end", VideoTimeline(600, tasks, {}, 600, std::nullopt, true, {}));
    add("marks only", VideoTimeline(600, tasks, {"Send the deck"}, 0, std::nullopt, false, {}));
    sheet.show();
    mouse(*pointed, QEvent::MouseMove, {45, 12});
    ASSERT_EQ(pointed->timeline().hovered(), 0u);
    expectGoldenInBothAppearances(sheet, "video-timeline");
}

TEST_F(VideoTimelineViews, clicksOnAMarkerOrTheTrackSeek) {
    std::vector<double> seeks;
    VideoTimelineView view(VideoTimeline(600, tasks, {}, 0, std::nullopt, true, [&](double at) { seeks.push_back(at); }));
    view.resize(410, 24); // a bar of 400
    view.show();
    mouse(view, QEvent::MouseButtonPress, {50, 12}); // within the marker at 40 on the bar
    mouse(view, QEvent::MouseButtonPress, {305, 3}); // the track, whatever the height
    EXPECT_EQ(seeks, (std::vector<double>{60, 450}));
    EXPECT_EQ(view.accessibleName(), "Timeline");

    seeks.clear();
    VideoTimelineView marks(VideoTimeline(600, tasks, {}, 0, std::nullopt, false, [&](double at) { seeks.push_back(at); }));
    marks.resize(410, 24);
    mouse(marks, QEvent::MouseButtonPress, {305, 12});
    mouse(marks, QEvent::MouseButtonPress, {105, 12});
    EXPECT_EQ(seeks, (std::vector<double>{150})) << "between markers nothing happens without a playhead";
}

} // namespace
} // namespace tovrin
