#include "ControllerFixture.hpp"

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Recording/RecordingAlerts.hpp"

namespace tovrin {

ControllerFixture::ControllerFixture()
    : settings(home / ".config/tovrin/settings.json", [](const std::string&) {})
    , library{home / "Videos/Tovrin"}
    , live(queue)
    , pipeline(queue)
    , recorders(queue)
    , inputs(devices)
    , notifications(notifier, queue, [this] { return isApp; }) {
    devices.set({{FakeAudioDevices::builtIn("alsa_input.pci", "Built-in Microphone", 1)},
                 "alsa_input.pci",
                 "ci_speaker.monitor"});
    screens.setContent({{{1, "Screen 1", {0, 0, 1280, 800}, true}}, {}});
    screens.setPointer(ScreenPoint{10, 10});
    queue.setNow(std::chrono::system_clock::time_point(std::chrono::seconds(1'767'261'600)));
}

ControllerFixture::~ControllerFixture() {
    m_controller.reset();
    queue.runPending();
}

RecordingController& ControllerFixture::make() {
    RecordingController::Services services{
        .mainQueue = queue,
        .clock = queue,
        .settings = settings,
        .menuBar = menuBar,
        .library = library,
        .live = live,
        .pipeline = pipeline,
        .team = team,
        .recorders = recorders,
        .media = media,
        .screens = screens,
        .microphoneUsers = microphoneUsers,
        .permissions = permissions,
        .inputs = inputs,
        .access = access,
        .alerts = alerts,
        .notifications = notifications,
        .workspace = workspace,
        .pasteboard = pasteboard,
        .shortcuts = shortcuts,
        .shortcutStatus = shortcutStatus,
        .updateStatus = updateStatus,
        .defaults = defaults,
        .evidence = evidence,
        .sourcePicker = sourcePicker,
        .relaunch = [this] { ++relaunches; },
        .isApp = [this] { return isApp; },
        .didMigrate = [this] { return didMigrate; },
        .environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home.path().string();
            const auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        },
        .calendarAccountNames = {},
        .indicatorSurfaces = &indicatorSurfaces.surfaces,
    };
    m_controller = std::make_unique<RecordingController>(std::move(services));
    queue.runPending();
    return *m_controller;
}

void ControllerFixture::changeSettings(const std::function<void(Settings&)>& change) {
    Settings next = settings.current();
    change(next);
    settings.save(next);
}

void ControllerFixture::runUntilState(State state) {
    queue.runUntil([&] { return m_controller->state() == state; });
}

void ControllerFixture::startRecording(bool audioOnly) {
    if (audioOnly)
        controller().recordAudio("menu");
    else
        controller().toggle("menu");
    runUntilState(State::recording);
}

void ControllerFixture::stopRecording() {
    controller().toggle("menu");
    runUntilState(State::idle);
    queue.runPending();
}

RecordingInfo ControllerFixture::addRecording(const std::string& id, RecordingInfo::Kind kind, Date created) {
    RecordingInfo info;
    info.id = id;
    info.kind = kind;
    info.createdAt = wholeSeconds(created);
    info.videoFile = kind == RecordingInfo::Kind::audio ? "Tovrin " + id + ".m4a" : "Tovrin " + id + ".mp4";
    info.duration = 12;
    info.transcript = RecordingInfo::Stage::done;
    info.summary = RecordingInfo::Stage::done;
    std::filesystem::create_directories(library.folder(id));
    library.save(info);
    return info;
}

bool ControllerFixture::logged(const std::string& line) const {
    for (const auto& written : log.lines())
        if (written == line) return true;
    return false;
}

int ControllerFixture::logCount(const std::string& line) const {
    int count = 0;
    for (const auto& written : log.lines())
        if (written == line) ++count;
    return count;
}

} // namespace tovrin
