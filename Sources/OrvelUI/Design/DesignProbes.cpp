#include "OrvelUI/Design/DesignRun.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/CalendarOAuthConfig.hpp"
#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelUI/Capture/CaptureViews.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Recordings/RecordingsRoot.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Platform/Linux/QtImageProbe.hpp"

namespace tovrin::design {
namespace {

// A browser that opens nothing: it keeps the address the sign-in hands it.
class HandOffBrowser final : public Workspace {
public:
    bool openURL(const std::string& url) override {
        opened = url;
        return true;
    }
    void reveal(const fs::path&) override {}
    bool isInstalled(const std::string&) override { return false; }
    void copyText(const std::string&) override {}
    void copyFile(const fs::path&) override {}

    std::optional<std::string> opened;
};

// Ends a probe: its report and its one line of the capture log in the output folder, and what
// went wrong on standard error. 0 when the probe held, else 1.
int finishProbe(const fs::path& out, const std::string& name, const Json& report, const std::string& line, bool held,
                std::ostream& errors) {
    const bool written = writeDesignReport(out, name + ".json", report) &&
                         writeDesignFile(out, CaptureLog::fileName, name + ": " + line);
    if (!held) errors << "design: " << name << ": " << line << "\n";
    return held && written ? 0 : 1;
}

// Only the clients the program ships with: the user's own configuration stays unread.
std::optional<CalendarOAuthConfig> packagedClients() {
    return CalendarOAuthConfig::load(CalendarOAuthConfig::resourceURL(), std::nullopt);
}

// Whether `url` is the provider's sign-in page asked for by a client with a proof key.
bool isProvidersSignIn(CalendarProvider provider, const std::string& url) {
    return url.starts_with(CalendarProviders::authorizationEndpoint(provider) + "?") &&
           url.find("code_challenge_method=S256") != std::string::npos && url.find("client_id=") != std::string::npos;
}

// The page colour of the appearance shown, under the views of a probe's picture.
class Backdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), themeColor(Theme::page)); }
};

// Puts the run in the appearance of `variant` ("light" or "dark") and names its pictures so.
void showAppearance(DesignRun& run, std::string_view variant) {
    run.theme->appearance().setAppearanceOverride(variant == "light" ? Appearance::light : Appearance::dark);
    run.target->variant = std::string(variant);
}

// `window` pictured as `name` in both appearances, the pictures kept.
SceneTask bothAppearances(DesignRun& run, std::string name, QWidget* window) {
    for (const char* variant : {"light", "dark"}) {
        showAppearance(run, variant);
        co_await captureWindow(name, window, *run.target, 0.2);
    }
    publishPictures(*run.target);
}

// Every path under `folder`, to see afterwards that nothing went.
std::set<fs::path> pathsUnder(const fs::path& folder) {
    std::set<fs::path> paths;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        paths.insert(entry->path());
    return paths;
}

// The line that names what is wrong, or `good` when nothing is.
std::string verdictLine(const std::vector<std::string>& faults, const std::string& good) {
    if (faults.empty()) return good;
    std::string line;
    for (const auto& fault : faults) line += (line.empty() ? "" : "; ") + fault;
    return line;
}

} // namespace

int finishPictureProbe(DesignRun& run, std::ostream& errors) {
    ProbeVerdict verdict = run.verdict.value_or(ProbeVerdict{.name = "self-check", .line = "it did not run"});
    if (verdict.held && run.target->written == 0) {
        verdict.held = false;
        verdict.line = "no picture was written";
    }
    run.log.append(verdict.name + ": " + verdict.line);
    const bool written = writeDesignReport(run.out, verdict.name + ".json", verdict.report) &&
                         writeDesignFile(run.out, CaptureLog::fileName, run.log.text());
    if (!verdict.held) errors << "design: " << verdict.name << ": " << verdict.line << "\n";
    return verdict.held && written ? 0 : 1;
}

SceneTask trashConfirmationProbe(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    run.recordings->show(std::nullopt, std::nullopt, false);
    auto* view = dynamic_cast<RecordingsWindowView*>(run.recordingsWidget());
    ProbeVerdict verdict{.name = "trash-confirmation"};
    std::vector<std::string> faults;
    // The fixtures are the sample library of the run's own folder; a move that reached the
    // Trash is a fault, and none is made even then.
    int moves = 0;
    model.recycle = [&moves](std::vector<fs::path>, std::function<void(std::optional<std::string>)> completion) {
        ++moves;
        completion(std::string("a design run moves nothing to the Trash"));
    };
    const std::set<fs::path> before = pathsUnder(run.library.root);
    model.show(RecordingsPlace::home);
    std::vector<std::string> ids;
    for (int turn = 0; turn < 100 && ids.size() < 3; ++turn) {
        co_await run.timers.sleep(0.02);
        ids.clear();
        for (const auto& info : model.recordings)
            if (!model.isUnfinished(info.id)) ids.push_back(info.id);
    }
    if (!view || ids.size() < 3) faults.push_back("the sample recordings did not load");

    const std::pair<std::string, std::size_t> cases[] = {{"trash-one", 1}, {"trash-several", 3}};
    for (const char* variant : {"light", "dark"}) {
        if (!faults.empty()) break;
        showAppearance(run, variant);
        view->window()->setGeometry(80, 80, RecordingsWindow::width, RecordingsWindow::height);
        view->show();
        for (const auto& [name, count] : cases) {
            const std::vector<std::string> chosen(ids.begin(), ids.begin() + std::min(count, ids.size()));
            model.requestTrash(chosen);
            const auto request = model.trashRequest;
            QMessageBox* alert = nullptr;
            for (int turn = 0; turn < 100 && !(alert = view->root().trashAlert()); ++turn)
                co_await run.timers.sleep(0.02);
            if (!request || !alert) {
                faults.push_back(name + ": no confirmation was asked");
                break;
            }
            const QAbstractButton* fallback = alert->defaultButton();
            Json asked{{"title", alert->text().toStdString()},
                       {"message", alert->informativeText().toStdString()},
                       {"default", fallback ? fallback->text().toStdString() : ""}};
            Json buttons = Json::array();
            for (const QAbstractButton* button : alert->buttons()) buttons.push_back(button->text().toStdString());
            asked["buttons"] = buttons;
            if (asked["title"] != request->title() || asked["message"] != request->message())
                faults.push_back(name + ": the confirmation does not name what it moves");
            if (asked["default"] != localized("Cancel"))
                faults.push_back(name + ": Return would move the recordings");
            verdict.report[name] = asked;
            co_await captureWindow(name, alert, *run.target, 0.3);
            if (QMessageBox* open = view->root().trashAlert()) open->reject();
            for (int turn = 0; turn < 100 && model.trashRequest; ++turn) co_await run.timers.sleep(0.02);
            if (model.trashRequest) faults.push_back(name + ": Cancel kept the request");
        }
        publishPictures(*run.target);
    }
    model.recycle = {};
    std::size_t gone = 0;
    for (const auto& path : before) gone += fs::exists(fs::symlink_status(path)) ? 0 : 1;
    verdict.report["moved"] = moves;
    verdict.report["fixtures"] = Json{{"files", before.size()}, {"gone", gone}};
    if (moves) faults.push_back(std::to_string(moves) + " moves reached the Trash");
    if (gone) faults.push_back(std::to_string(gone) + " fixture files went");
    verdict.held = faults.empty();
    verdict.line = verdictLine(faults, "each confirmation asked, Cancel first; nothing moved to the Trash");
    run.verdict = std::move(verdict);
}

SceneTask meetingIdentityProbe(DesignRun& run) {
    const fs::path folder = *run.options.meetingIdentityImages;
    ProbeVerdict verdict{.name = "meeting-identity-images"};
    std::vector<std::string> faults;
    QtImageProbe images;
    const MeetingIdentity::Badge person{.label = "Ana Ruiz",
                                        .image = MeetingIdentity::ImageKey::forEmail("ana.ruiz@example.com")};
    const MeetingIdentity::Badge company{
        .label = "Example", .image = {.kind = MeetingIdentity::ImageKey::Kind::company, .value = "example.com"}};
    std::map<MeetingIdentity::ImageKey, MeetingImageStore::Bytes> pictures;
    for (const auto& [file, badge] : {std::pair{"person.png", person}, std::pair{"company.png", company}}) {
        std::ifstream stream(folder / file, std::ios::binary);
        std::string bytes;
        if (stream) {
            // One byte more than a badge takes tells a picture that is too large.
            bytes.resize(MeetingImageStore::largestPicture + 1);
            stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(stream.gcount()));
        }
        const bool usable = stream.is_open() && MeetingImageStore::isUsableImage(bytes, images);
        verdict.report[file] = Json{{"found", stream.is_open()}, {"usable", usable}};
        if (!stream.is_open()) faults.push_back("not found: " + (folder / file).string());
        else if (!usable) faults.push_back("not a usable badge picture: " + (folder / file).string());
        else pictures[badge.image] = std::move(bytes);
    }
    if (faults.empty()) {
        // The store answers from the two pictures only: nothing is fetched or cached.
        MeetingImageStore store(run.workspace / "meeting-images", run.queue, run.clock, images,
                                [](const std::string&) { return std::optional<MeetingImageStore::Bytes>(); });
        store.setPreview(pictures);
        auto* content = new Backdrop;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(16);
        std::vector<MeetingBadgeView*> badges;
        for (const double size : {40.0, 28.0, 20.0})
            for (const auto& badge : {person, company}) {
                badges.push_back(new MeetingBadgeView(badge, size, content));
                row->addWidget(badges.back(), 0, Qt::AlignVCenter);
            }
        row->addStretch();
        auto window = pictureWindow(content, 360, 88);
        for (auto* badge : badges) badge->load(store);
        const auto drawn = [&badges] {
            return std::all_of(badges.begin(), badges.end(), [](MeetingBadgeView* badge) { return badge->showsPicture(); });
        };
        for (int turn = 0; turn < 100 && !drawn(); ++turn) co_await run.timers.sleep(0.02);
        if (!drawn()) faults.push_back("a badge did not draw its picture");
        co_await bothAppearances(run, "meeting-identity", window.get());
        verdict.report["badgesDrawn"] = drawn();
    }
    verdict.held = faults.empty();
    verdict.line = verdictLine(faults, "the person and company badges draw person.png and company.png");
    run.verdict = std::move(verdict);
}

namespace {

// A plain top-level window of this process: on the X display it is a window as any other.
std::unique_ptr<QWidget> sourceWindow(const std::string& title, int x) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromStdString(title));
    window->setAutoFillBackground(true);
    window->setGeometry(x, 120, 320, 240);
    window->show();
    return window;
}

bool listed(X11ScreenSource& screens, WindowID id) {
    const auto content = screens.shareableContent(WindowScope::includingOffScreen);
    return std::any_of(content.windows.begin(), content.windows.end(),
                       [id](const WindowInfo& window) { return window.id == id; });
}

} // namespace

SceneTask sourceLifetimeProbe(DesignRun& run) {
    ProbeVerdict verdict{.name = "source-lifetime"};
    std::vector<std::string> faults;
    std::unique_ptr<X11ScreenSource> screens;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        try {
            screens = std::make_unique<X11ScreenSource>();
        } catch (const std::exception& error) {
            faults.push_back(std::string("the X display cannot be read: ") + error.what());
        }
    } else {
        faults.push_back("the source windows need an X display (the platform is " +
                         QGuiApplication::platformName().toStdString() + ")");
    }
    const std::string title = localized("Sample Window");
    if (screens) {
        auto closing = sourceWindow(title, 40);
        auto staying = sourceWindow(title + " 2", 400);
        const WindowID closingID = closing->winId();
        const WindowID stayingID = staying->winId();
        auto closingGrab = screens->grabber({GrabTarget::Kind::window, 0, closingID});
        auto stayingGrab = screens->grabber({GrabTarget::Kind::window, 0, stayingID});
        const auto grabs = [](ScreenGrabber& grabber, GrabResult::Status status) {
            try {
                return grabber.grab().status == status;
            } catch (const std::exception&) {
                return false;
            }
        };
        // Mapped and drawn by the server in a moment; two seconds at the most.
        bool recording = false;
        for (int turn = 0; turn < 100 && !recording; ++turn) {
            co_await run.timers.sleep(0.02);
            recording = grabs(*closingGrab, GrabResult::Status::frame) && grabs(*stayingGrab, GrabResult::Status::frame);
        }
        const bool listedBefore = listed(*screens, closingID) && listed(*screens, stayingID);
        if (!recording || !listedBefore) faults.push_back("the source windows were not recorded");

        closing.reset();
        bool ended = false;
        for (int turn = 0; turn < 100 && !ended; ++turn) {
            co_await run.timers.sleep(0.02);
            ended = grabs(*closingGrab, GrabResult::Status::sourceGone);
        }
        const bool unlisted = !listed(*screens, closingID);
        const bool othersKept = listed(*screens, stayingID) && grabs(*stayingGrab, GrabResult::Status::frame);
        if (!ended) faults.push_back("the closed window did not end its source");
        if (!unlisted) faults.push_back("the closed window is still listed");
        if (!othersKept) faults.push_back("the window left open ended too");
        verdict.report = Json{{"recorded", recording && listedBefore},
                              {"closedEnds", ended},
                              {"closedUnlisted", unlisted},
                              {"openKept", othersKept}};
        staying.reset();
    }
    if (faults.empty()) {
        auto* content = new Backdrop;
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->addWidget(new SourceEndedNote(title, content), 1);
        auto window = pictureWindow(content, 360, 56);
        co_await bothAppearances(run, "source-ended", window.get());
    }
    verdict.held = faults.empty();
    verdict.line = verdictLine(faults, "the closed window ended its source, the open one did not");
    run.verdict = std::move(verdict);
}

int calendarDistributionProbe(const fs::path& out, std::ostream& errors) {
    const auto clients = packagedClients();
    Json report = Json::object();
    std::vector<std::string> missing;
    for (const CalendarProvider provider : CalendarProviders::all) {
        const std::string name(CalendarProviders::rawValue(provider));
        const auto* client = clients && clients->client(provider) ? &*clients->client(provider) : nullptr;
        if (!client || client->clientID.empty()) {
            report[name] = Json{{"shipped", false}};
            missing.push_back(name);
            continue;
        }
        // The request a sign-in would send, to a redirect that nothing listens on.
        const auto request = CalendarConnections::authorizationRequest(provider, *client, "http://127.0.0.1:9/");
        const bool wellFormed = isProvidersSignIn(provider, request.url());
        report[name] = Json{{"shipped", true}, {"request", wellFormed}};
        if (!wellFormed) missing.push_back(name + " (its request is not the provider's sign-in)");
    }
    std::string line = "every provider's client ships with the program";
    if (missing.size() == CalendarProviders::all.size() && !clients) line = "no calendar client is configured";
    else if (!missing.empty()) {
        line = "not shipped: ";
        for (std::size_t index = 0; index < missing.size(); ++index) line += (index ? ", " : "") + missing[index];
    }
    return finishProbe(out, "calendar-distribution", report, line, missing.empty(), errors);
}

int calendarAuthProbe(const std::string& providerName, const fs::path& out, std::ostream& errors) {
    const CalendarProvider provider = providerName == "google" ? CalendarProvider::google : CalendarProvider::outlook;
    const std::string name = "calendar-auth-" + providerName;
    const auto clients = packagedClients();
    if (!clients || !clients->client(provider) || clients->client(provider)->clientID.empty())
        return finishProbe(out, name, Json{{"provider", providerName}, {"configured", false}},
                           "no calendar client is configured", false, errors);

    QtMainQueue queue;
    SystemClock clock;
    UserDefaults defaults; // in memory
    HandOffBrowser browser;
    std::optional<std::string> error;
    {
        // Credentials live in memory only, and none is ever stored: the flow stops at the browser.
        CalendarConnections connections({.mainQueue = queue,
                                         .clock = clock,
                                         .defaults = defaults,
                                         .credentials = {.load = [](CalendarProvider) {
                                                             return std::optional<StoredCalendarAccount>();
                                                         },
                                                         .save = {},
                                                         .remove = {}},
                                         .configuration = [clients] { return clients; },
                                         .browser = &browser});
        connections.connect(provider);
        error = connections.error;
        connections.cancelSignIn();
    }
    const std::string endpoint = CalendarProviders::authorizationEndpoint(provider);
    const bool held = browser.opened && isProvidersSignIn(provider, *browser.opened);
    Json report{{"provider", providerName}, {"configured", true}, {"wouldOpen", browser.opened.value_or("")}};
    if (error) report["error"] = *error;
    std::string line = "would open " + endpoint + " (not opened)";
    if (!browser.opened) line = "the sign-in did not reach the browser: " + error.value_or("no address");
    else if (!held) line = "the browser was handed an address that is not the provider's sign-in";
    return finishProbe(out, name, report, line, held, errors);
}

} // namespace tovrin::design
