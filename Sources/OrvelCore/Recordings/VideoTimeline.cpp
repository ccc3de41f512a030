#include "OrvelCore/Recordings/VideoTimeline.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/ClockText.hpp"

namespace tovrin {

VideoTimeline::VideoTimeline(double duration, std::vector<Moment> moments, std::set<std::string> done, double time,
                             std::optional<double> focused, bool playhead, std::function<void(double)> seek)
    : m_duration(duration)
    , m_moments(std::move(moments))
    , m_done(std::move(done))
    , m_time(time)
    , m_focused(focused)
    , m_playhead(playhead)
    , m_seek(std::move(seek)) {}

double VideoTimeline::fraction(double ratio) {
    if (std::isnan(ratio) || ratio < 0) return 0;
    return std::min(ratio, 1.0);
}

double VideoTimeline::position(double seconds, double width) const { return width * fraction(seconds / m_duration); }

double VideoTimeline::playedWidth(double width) const { return std::max(trackHeight, position(m_time, width)); }

std::vector<VideoTimeline::Marker> VideoTimeline::markers(double width) const {
    std::vector<Marker> markers;
    markers.reserve(m_moments.size());
    for (std::size_t index = 0; index < m_moments.size(); ++index) {
        const Moment& moment = m_moments[index];
        Marker marker;
        marker.centre = position(moment.time, width);
        marker.done = m_done.contains(moment.text);
        marker.above = m_focused && *m_focused == moment.time;
        if (marker.above) {
            marker.width = 3;
            marker.height = 18;
        } else {
            marker.width = 2;
            marker.height = m_hovered == index ? 14 : 10;
        }
        const std::string time = clockText(moment.time);
        marker.help = time + " " + moment.text;
        marker.accessibilityLabel = time + ", " + moment.text;
        markers.push_back(std::move(marker));
    }
    return markers;
}

void VideoTimeline::tap(double x, double width) const {
    if (!m_playhead || !m_seek) return;
    m_seek(m_duration * fraction(x / width));
}

void VideoTimeline::activateMarker(std::size_t index) const {
    if (index < m_moments.size() && m_seek) m_seek(m_moments[index].time);
}

void VideoTimeline::leaveMarker(std::size_t index) {
    if (m_hovered == index) m_hovered.reset();
}

} // namespace tovrin
