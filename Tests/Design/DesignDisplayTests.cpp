#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "OrvelCore/Foundation/Json.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// A display of our own: Xvfb at 1920 × 1200 with openbox managing its windows and the pointer
// in the top left corner, so that the pictures are read from a real X server.
class DesignOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool"})
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        fs::create_directories(folder / "xvfb");
        fs::create_directories(folder / "openbox");
        server = std::make_unique<BackgroundProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "2", "-screen", "0", screen, "-nolisten", "tcp"},
            BackgroundProcess::Environment{}, folder / "xvfb");
        for (int attempt = 0; attempt < 100 && display.empty(); ++attempt) {
            // The display number comes as a line of digits among Xvfb's other messages.
            for (const auto& line : linesOf(server->error()))
                if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit)) display = ":" + line;
            if (display.empty()) std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << server->error();
        environment = ChildProcess::homeIn(folder / "root");
        environment["DISPLAY"] = display;
        environment["QT_QPA_PLATFORM"] = "xcb";
        environment["TZ"] = "UTC";
        environment["LANG"] = "en_US.UTF-8";
        environment["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
        environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (folder / "no-bus").string();
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        manager = std::make_unique<BackgroundProcess>("/usr/bin/openbox", std::vector<std::string>{}, environment,
                                                      folder / "openbox");
        std::this_thread::sleep_for(500ms);
        ChildProcess::run("/usr/bin/xdotool", {"mousemove", "0", "0"}, environment);
    }

    ChildProcess::Result design(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "design-snapshot");
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment, std::chrono::seconds(180));
    }

    // Pictures drawn by Qt rather than read from the server: those whose names start so, and
    // the way their log lines give.
    struct Drawn {
        std::string prefix;
        std::string way;
        // Also read from the server: a window that only some of the time reaches past the
        // screen's edge at the moment it is taken (a frame of an entrance in motion).
        bool orFromTheServer = false;
    };
    // Every capture line of the log says the picture was read from the X server, but for the
    // `drawn` ones: the pictures of the task popover, a translucent window that a screen without
    // a compositing manager shows black round, and any named in `drawn`.
    void expectReadFromTheServer(const fs::path& out, std::size_t pictures, std::vector<Drawn> drawn = {}) {
        drawn.push_back(
            {"detail-popover-", ": qt composite (a translucent window, which the screen shows black round)"});
        auto lines = linesOf(contents(out / "capture-log.txt"));
        std::erase_if(lines, [](const std::string& line) { return line.rfind("entrance settled after ", 0) == 0; });
        EXPECT_EQ(lines.size(), pictures);
        for (const auto& line : lines) {
            const auto other = std::find_if(drawn.begin(), drawn.end(),
                                            [&line](const Drawn& each) { return line.starts_with(each.prefix); });
            const bool fromTheServer = line.find(": x11") != std::string::npos;
            if (other == drawn.end()) EXPECT_TRUE(fromTheServer) << line;
            else EXPECT_TRUE(line.find(other->way) != std::string::npos || (other->orFromTheServer && fromTheServer)) << line;
            std::string name = line.substr(0, line.find(':'));
            if (!name.ends_with(".png")) name += ".png";
            EXPECT_FALSE(QImage(QString::fromStdString((out / name).string())).isNull()) << name;
        }
        EXPECT_TRUE(fs::is_empty(folder / "runtime")) << "the workspace was left behind";
    }

    std::string screen = "1920x1200x24";
    TemporaryFolder folder;
    std::unique_ptr<BackgroundProcess> server;
    std::unique_ptr<BackgroundProcess> manager;
    std::string display;
    ChildProcess::Environment environment;
};

TEST_F(DesignOnDisplay, theDefaultPicturesAreReadFromTheServerAtTheirWindowsSizes) {
    const fs::path out = folder / "out";
    const auto result = design({out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    expectReadFromTheServer(out, 40);
    EXPECT_EQ(QImage(QString::fromStdString((out / "home-light.png").string())).size(), QSize(1120, 760));
    EXPECT_EQ(QImage(QString::fromStdString((out / "settings-general-dark.png").string())).size(), QSize(780, 532));
    // The task popover is a translucent window of its own over the recordings window. Its clear
    // margin shows the detail there, as a compositing desktop shows it, where the bare screen
    // shows black: the picture has no more pure black than the same detail without the popover.
    const auto blackPixels = [&out](const std::string& name) {
        const QImage image =
            QImage(QString::fromStdString((out / (name + ".png")).string())).convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == 0xff000000u ? 1 : 0;
        return count;
    };
    for (const char* variant : {"-light", "-dark"})
        EXPECT_LE(blackPixels(std::string("detail-popover") + variant),
                  blackPixels(std::string("detail-summary") + variant))
            << variant;
}

// A screen shorter than where the recordings window is first placed (80 from the top, 760
// high): the screen has no pixels past its edge, so the window must be brought onto it.
class DesignOnASmallDisplay : public DesignOnDisplay {
protected:
    DesignOnASmallDisplay() { screen = "1280x800x24"; }
};

// The first row or column of `image` that is opaque black from end to end, as the screen
// gives where a window reaches past its edge or has not been drawn yet; none when every row
// and column has something else.
std::optional<std::string> blackBand(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const auto black = [&image](int x, int y) { return image.pixel(x, y) == 0xff000000u; };
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width() && black(x, y)) ++x;
        if (x == image.width()) return "row " + std::to_string(y);
    }
    for (int x = 0; x < image.width(); ++x) {
        int y = 0;
        while (y < image.height() && black(x, y)) ++y;
        if (y == image.height()) return "column " + std::to_string(x);
    }
    return std::nullopt;
}

// Every group of pictures on the small screen, with the pointer resting in its middle as a
// new X session leaves it: no picture has a band of the black beyond the screen or of a
// window read before its first frame, none was taken with the pointer on its window (where
// a row would show hovered), and the log says how each picture written was taken.
class DesignGroupsOnASmallDisplay : public DesignOnASmallDisplay,
                                    public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DesignGroupsOnASmallDisplay, noPictureHasABlackBandTheSceneDoesNotDraw) {
    ChildProcess::run("/usr/bin/xdotool", {"mousemove", "640", "400"}, environment);
    const fs::path out = folder / "out";
    std::vector<std::string> arguments{out.string()};
    arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
    const auto result = design(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const auto lines = linesOf(contents(out / "capture-log.txt"));
    int pictures = 0;
    std::set<std::string> logged;
    for (const auto& line : lines) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos || line.rfind("entrance settled after ", 0) == 0) continue;
        std::string name = line.substr(0, colon);
        if (!name.ends_with(".png")) name += ".png";
        logged.insert(name);
        const std::string way = line.substr(colon + 2);
        if (way.starts_with("not taken: ")) continue; // a picture that would repeat another
        EXPECT_TRUE(way.starts_with("x11") || way.starts_with("qt ")) << line;
        EXPECT_EQ(way.find("under the pointer"), std::string::npos) << line << ": a row under it shows hovered";
        const QImage image(QString::fromStdString((out / name).string()));
        if (image.isNull()) continue; // a capture that wrote nothing says so in its line
        ++pictures;
        if (const auto band = blackBand(image)) ADD_FAILURE() << name << " (" << way << ") has a black " << *band;
    }
    EXPECT_GT(pictures, 0);
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() != ".png") continue;
        EXPECT_TRUE(logged.contains(entry.path().filename().string()))
            << entry.path().filename() << " is not in the log, which says how each picture was taken";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGroup, DesignGroupsOnASmallDisplay,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--account"},
                                           std::vector<std::string>{"--meeting-widgets"},
                                           std::vector<std::string>{"--agenda"},
                                           std::vector<std::string>{"--agenda-motion"},
                                           std::vector<std::string>{"--agenda-days"},
                                           std::vector<std::string>{"--dictation"},
                                           std::vector<std::string>{"--column"},
                                           std::vector<std::string>{"--recording-view"}),
                         [](const auto& group) {
                             if (group.param.empty()) return std::string("home");
                             std::string name;
                             for (const char c : group.param.front().substr(2))
                                 if (c != '-') name += c;
                             return name;
                         });

TEST_F(DesignOnASmallDisplay, aWindowReachingPastTheScreensEdgeIsMovedOntoItAndReadWhole) {
    const fs::path out = folder / "out";
    const auto result = design({out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    expectReadFromTheServer(out, 40);
    for (const char* picture : {"home-light", "detail-summary-dark", "team-light"}) {
        SCOPED_TRACE(picture);
        const QImage image(QString::fromStdString((out / (std::string(picture) + ".png")).string()));
        ASSERT_EQ(image.size(), QSize(1120, 760));
        // The bottom rows show the window's own background, not the black beyond the screen.
        for (const int y : {image.height() - 40, image.height() - 1})
            EXPECT_NE(image.pixelColor(600, y), QColor(Qt::black)) << "row " << y;
    }
}

TEST_F(DesignOnDisplay, theMeetingWidgetPillIsReadFromTheServerAndTheProbeFindsTheWindowListed) {
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--meeting-widgets"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    // The reminder fading in stands where the indicator puts it, reaching past the screen's edge
    // while it slides in; how far it has come at the first frame taken depends on the machine.
    expectReadFromTheServer(out, 2 * 46, {{"widget-enter-sample-", ": qt render (past the screen's edge)", true}});
    EXPECT_EQ(QImage(QString::fromStdString((out / "widget-waveform-high-dark.png").string())).size(), QSize(520, 72));
    const std::string probe = contents(out / "meeting-filter-probe.json");
    EXPECT_NE(probe.find("\"listed\" : true"), std::string::npos) << probe;
}

// Two windows of the run's own on the X display, recorded as picked sources: the one closed
// reads as gone to its grabs and the window list, the one left open still records.
TEST_F(DesignOnDisplay, theSourceCheckEndsOnlyTheClosedWindowsSourceAndPicturesTheNotice) {
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--source-lifetime"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")),
              (std::vector<std::string>{"source-ended-light: x11", "source-ended-dark: x11",
                                        "source-lifetime: the closed window ended its source, the open one did not"}));
    const Json report = Json::parse(contents(out / "source-lifetime.json"));
    for (const char* found : {"recorded", "closedEnds", "closedUnlisted", "openKept"})
        EXPECT_EQ(report[found], true) << found << " in " << report.dump();
    for (const char* variant : {"light", "dark"})
        EXPECT_EQ(QImage(QString::fromStdString((out / ("source-ended-" + std::string(variant) + ".png")).string()))
                      .size(),
                  QSize(360, 56));
    EXPECT_TRUE(fs::is_empty(folder / "runtime")) << "the workspace was left behind";
}

TEST_F(DesignOnDisplay, theLiveDayFlapStartsOnceAPassAndEndsWithTheHiddenWindow) {
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--agenda-motion"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    expectReadFromTheServer(out, 2 * 69);
    const auto lines = linesOf(contents(out / "capture-log.txt"));
    for (const auto& line : lines)
        if (line.rfind("entrance settled after ", 0) == 0) {
            EXPECT_TRUE(line.ends_with(" ms: true")) << line;
        }
    for (const char* variant : {"light", "dark"}) {
        SCOPED_TRACE(variant);
        const Json report = Json::parse(contents(out / (std::string("motion-") + variant + ".json")));
        EXPECT_EQ(report["initialStarts"], 1) << report.dump();
        EXPECT_EQ(report["refreshFocusReconstructNewStarts"], 0);
        EXPECT_EQ(report["reopenNewStarts"], 1) << "showing the closed window again plays once";
        EXPECT_EQ(report["reducedMotionNewStarts"], 0);
        EXPECT_EQ(report["backgroundSettled"], true);
    }
    EXPECT_EQ(QImage(QString::fromStdString((out / "flap-compact-900ms-dark.png").string())).size(), QSize(820, 760));
}

} // namespace
} // namespace tovrin
