#include "OrvelCore/Recordings/RecordingsWindow.hpp"

#include <algorithm>
#include <chrono>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

namespace {

// The window of a run without a toolkit window: it is up once shown.
class StateOnlySurface final : public RecordingsWindowSurface {
public:
    bool isVisible() const override { return m_visible; }
    bool isMinimized() const override { return false; }
    void present() override { m_visible = true; }
    std::optional<std::string> snapshotPNG() override { return std::nullopt; }

private:
    bool m_visible = false;
};

} // namespace

RecordingsWindow::RecordingsWindow(Services services)
    : model(services.library, services.settings, services.live, services.mainQueue, services.clock,
            services.suggestionsFile)
    , team(services.team)
    , m_services(std::move(services)) {
    model.team = &team;
}

RecordingsWindow::~RecordingsWindow() {
    m_life.reset();
}

void RecordingsWindow::show(std::optional<std::string> recording, std::optional<double> seek, bool teamView,
                            Origin origin) {
    if (!preview && !m_services.access.requestAccess()) return;
    model.reload();
    const std::weak_ptr<bool> life = m_life;
    if (recording && teamView) {
        team.refresh([this, life, id = *recording, seek] {
            if (life.expired()) return;
            const auto& shared = team.shared();
            const bool listed =
                std::any_of(shared.begin(), shared.end(), [&](const SharedEntry& entry) { return entry.id() == id; });
            if (!listed) {
                Log::info("recordings: no shared recording " + id + " in the team's list");
                return;
            }
            Log::info("recordings: showing the team recording " + id);
            model.open(id, true, seek);
        });
    } else {
        team.refresh([] {});
        if (recording) {
            const bool listed = origin == Origin::program ||
                                std::any_of(model.recordings.begin(), model.recordings.end(),
                                            [&](const RecordingInfo& info) { return info.id == *recording; });
            if (listed) {
                Log::info("recordings: showing " + *recording);
                model.open(*recording, false, seek);
            } else
                Log::info("recordings: no recording " + *recording + " in the library");
        }
    }
    if (!m_surface) {
        if (makeSurface) m_surface = makeSurface(*this);
        if (!m_surface) m_surface = std::make_shared<StateOnlySurface>();
        model.presentationWindow = m_surface.get();
    }
    if (!m_surface->isVisible() || m_surface->isMinimized()) model.calendarFlap.arm(std::weak_ptr<const CalendarFlapEntrance::Window>(m_surface));
    m_surface->present();
}

void RecordingsWindow::showAndSnapshot() {
    if (!preview && !m_services.access.requestAccess()) return;
    show(std::nullopt, std::nullopt, false);
    const std::weak_ptr<bool> life = m_life;
    m_services.mainQueue.after(std::chrono::seconds(1), [this, life] {
        if (!life.expired()) writeSnapshot();
    });
}

std::filesystem::path RecordingsWindow::snapshotFile() const {
    const auto layout = Paths::Layout::current(m_services.environment);
    return layout.new_.caches / snapshotFileName;
}

void RecordingsWindow::writeSnapshot() {
    if (!m_surface) return;
    const auto png = m_surface->snapshotPNG();
    if (!png) return;
    try {
        const auto file = snapshotFile();
        Paths::prepareDirectory(file.parent_path());
        writeFileAtomically(file, *png, 0600);
        Log::info("recordings: wrote " + file.string());
    } catch (const std::exception& error) {
        Log::info("recordings: the window's picture was not written: " + std::string(error.what()));
    }
}

bool RecordingsWindow::isShowingRecording(const std::string& id) const {
    if (!applicationActive || !applicationActive() || !isVisible()) return false;
    return model.opened && !model.opened->team && model.opened->id == id;
}

} // namespace tovrin
