// The detail view's player: the video surface with its timeline or the audio card, and how the
// focused moment and the playhead move each other.
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <utility>

#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "OrvelUI/Recordings/PlayerSurface.hpp"
#include "OrvelUI/Recordings/RecordingDetailViewParts.hpp"
#include "OrvelUI/Recordings/VideoTimelineView.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"

namespace tovrin {

using namespace DetailViewParts;

QWidget* RecordingDetailView::mediaArea(QWidget* parent) {
    if (m_detail.isAudio()) {
        return new AudioPlayerCard(*m_player, m_waveform, m_detail.duration(), nullptr, parent);
    }
    auto* box = new QWidget(parent);
    auto* layout = stack(box, 8);
    auto* surface = new PlayerSurface(*m_player, m_detail.aspect(), m_detail.duration(), box);
    surface->setTitle(qtText(m_detail.title));
    layout->addWidget(surface);
    if (m_detail.duration() > 0) {
        std::vector<VideoTimeline::Moment> moments;
        for (const auto& [time, text] : m_detail.timedTasks()) moments.push_back({time, text});
        const auto record = m_detail.info();
        const std::set<std::string> done = record ? std::set<std::string>(record->doneChanges.begin(), record->doneChanges.end())
                                                  : std::set<std::string>{};
        const auto focused = m_player->hasPlayer() ? m_detail.focusedItem() : m_detail.posterMoment();
        m_timeline = new VideoTimelineView(VideoTimeline(m_detail.duration(), std::move(moments), done, m_player->time(),
                                                         focused ? std::optional(focused->time) : std::nullopt, true,
                                                         [this](double seconds) {
                                                             m_detail.focusExactTime(seconds);
                                                             m_player->play(seconds);
                                                             updateFocus();
                                                         }),
                                           box);
        layout->addWidget(m_timeline);
    }
    return box;
}

void RecordingDetailView::loadWaveform() {
    const auto record = m_detail.info();
    const auto file = m_detail.videoFile();
    if (!record || record->kind != RecordingInfo::Kind::audio || record->duration <= 0 || !file || !m_services.peaks) return;
    // A result that arrives after the view went is dropped.
    m_services.peaks->peaks(*file, [this, alive = std::weak_ptr<bool>(m_alive)](std::optional<AudioPeaks> peaks) {
        if (alive.expired()) return;
        m_waveform = std::move(peaks);
        for (QWidget* child : findChildren<QWidget*>())
            if (auto* card = dynamic_cast<AudioPlayerCard*>(child)) card->setWaveform(m_waveform);
    });
}

void RecordingDetailView::seek(double seconds) {
    m_player->play(seconds);
}

void RecordingDetailView::showMoment(double seconds) {
    // A playing player keeps its place; a paused one moves there; before the first play the
    // still picture is rendered again for that time.
    if (m_player->hasPlayer()) {
        if (m_player->playing()) return;
        m_player->setTime(seconds);
        m_player->seekPlayer(seconds);
        return;
    }
    if (seconds == m_player->posterTime()) return;
    m_player->setPosterTime(seconds);
    m_player->preparePoster();
}

void RecordingDetailView::playerChanged() {
    // The media's own length replaces the record's in the subtitle, the scrubber and the
    // timeline, rebuilt on the next turn: this may run inside a press on the player.
    if (m_detail.setMediaLength(m_player->length())) {
        m_services.mainQueue.post([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired()) refresh();
        });
    }
    if (m_timeline) {
        m_timeline->timeline().setTime(m_player->time());
        m_timeline->update();
    }
    if (m_player->hasPlayer() && m_player->playing() && m_detail.followPlayhead(m_player->time())) updateFocus();
}

} // namespace tovrin
