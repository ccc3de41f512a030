// The status menu as a tray host reads it over D-Bus: `tovrin` under the test session's X
// server and bus, with a fake tray host, a small model in place of the downloaded one, and
// HOME in a test folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/PeakMemory.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Labels = std::vector<std::string>;

// Polls `read` until it gives `expected` or time runs out; returns the last value.
std::string waitForText(const std::function<std::string()>& read, const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string value = read();
    while (!done(value) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        value = read();
    }
    return value;
}

// The item as a panel draws it, read over D-Bus: the icon image nearest 22 px high, then the
// label beside it, on a light panel.
QImage drawnItem(const std::string& tray) {
    const auto images = FakeStatusNotifierWatcher::icon(tray);
    QImage icon;
    for (const auto& image : images) {
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width * image.height * 4))
            continue;
        if (!icon.isNull() && std::abs(icon.height() - 22) <= std::abs(image.height - 22)) continue;
        icon = QImage(image.width, image.height, QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const quint32*>(image.pixels.data());
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                icon.setPixel(x, y, qFromBigEndian(pixels[y * image.width + x]));
    }
    const QString label = QString::fromStdString(FakeStatusNotifierWatcher::label(tray));
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int height = 28;
    const int width = 8 + 22 + (label.isEmpty() ? 0 : 6 + metrics.horizontalAdvance(label)) + 8;
    QImage panel(width * 2, height * 2, QImage::Format_ARGB32);
    panel.setDevicePixelRatio(2);
    panel.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!icon.isNull()) painter.drawImage(QRectF(8, (height - 22) / 2.0, 22, 22), icon);
    painter.setFont(font);
    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawText(QRectF(8 + 22 + 6, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft, label);
    painter.end();
    return panel;
}

// The menu as a host draws it from the layout, with the submenu of the first row whose label
// starts with `opened` open beside it; in a light or a dark panel's colours.
QImage drawnMenu(const std::vector<FakeStatusNotifierWatcher::MenuRow>& rows, const std::string& opened, bool dark) {
    using Row = FakeStatusNotifierWatcher::MenuRow;
    const QColor background = dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor ink = dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1D, 0x1D, 0x1F);
    const QColor faint = QColor(0x8E, 0x8E, 0x93);
    const QColor rule = dark ? QColor(0x48, 0x48, 0x4A) : QColor(0xD8, 0xD8, 0xDC);
    const QColor chosen = dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE5, 0xE5, 0xEA);
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int rowHeight = 26;
    const int ruleHeight = 9;
    const auto heightOf = [&](const std::vector<Row>& list) {
        int height = 8;
        for (const auto& row : list)
            height += row.separator ? ruleHeight : rowHeight;
        return height;
    };
    const auto widthOf = [&](const std::vector<Row>& list) {
        int width = 120;
        for (const auto& row : list)
            width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(row.label)) + 48);
        return width;
    };
    const Row* submenu = nullptr;
    int submenuTop = 0;
    for (int top = 4; const auto& row : rows) {
        if (!submenu && !row.separator && row.label.rfind(opened, 0) == 0) {
            submenu = &row;
            submenuTop = top;
        }
        top += row.separator ? ruleHeight : rowHeight;
    }
    const int mainWidth = widthOf(rows);
    const int subWidth = submenu ? widthOf(submenu->children) : 0;
    const int width = mainWidth + (submenu ? subWidth + 4 : 0);
    const int height = std::max(heightOf(rows), submenu ? submenuTop + heightOf(submenu->children) : 0);
    QImage picture(width * 2, height * 2, QImage::Format_ARGB32);
    picture.setDevicePixelRatio(2);
    picture.fill(dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const auto drawList = [&](const std::vector<Row>& list, int left, int top, int listWidth) {
        painter.fillRect(QRect(left, top, listWidth, heightOf(list)), background);
        int y = top + 4;
        for (const auto& row : list) {
            if (row.separator) {
                painter.fillRect(QRect(left + 8, y + ruleHeight / 2, listWidth - 16, 1), rule);
                y += ruleHeight;
                continue;
            }
            if (&row == submenu) painter.fillRect(QRect(left + 4, y, listWidth - 8, rowHeight), chosen);
            painter.setPen(row.enabled ? ink : faint);
            painter.drawText(QRect(left + 12, y, listWidth - 36, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromStdString(row.label));
            if (!row.children.empty())
                painter.drawText(QRect(left, y, listWidth - 10, rowHeight), Qt::AlignVCenter | Qt::AlignRight,
                                 QStringLiteral("›"));
            y += rowHeight;
        }
    };
    drawList(rows, 0, 0, mainWidth);
    if (submenu) drawList(submenu->children, mainWidth + 4, submenuTop, subWidth);
    painter.end();
    return picture;
}

class MenuBarTray : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        const auto bytes = whisper::writeModelFile(whisper::test::tinyModel());
        InstalledModel::installBytes(bytes, *ModelRegistry::find("whisper-base.en"),
                                     folder / "home" / ".local" / "share");
    }

    // Starts a tray host, then the daemon, and waits until its item has registered: `tray`.
    void startWithATrayHost() {
        watcher.emplace();
        ASSERT_TRUE(watcher->isServing());
        daemon.emplace(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold")) << daemon->error();
        ASSERT_TRUE(watcher->waitForItem(10s)) << "the tray item did not register";
        tray = watcher->items().front();
    }

    std::optional<FakeStatusNotifierWatcher> watcher;
    std::optional<BackgroundProcess> daemon; // stops before the host goes
    std::string tray;
};

TEST_F(MenuBarTray, theMenuReadOverDBusListsItsRowsAndRunsThem) {
    startWithATrayHost();
    if (HasFatalFailure()) return;

    EXPECT_EQ(waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                          [](const std::string& text) { return text == "Tovrin"; }),
              "Tovrin");
    EXPECT_EQ(FakeStatusNotifierWatcher::label(tray), "") << "nothing stands beside the icon while idle";

    const Labels beforeOpening = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_FALSE(beforeOpening.empty()) << "a host that reads the menu before opening it finds its rows";
    EXPECT_EQ(beforeOpening.front(), "Record Screen");

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    Labels labels = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_EQ(labels.size(), 11u) << ::testing::PrintToString(labels);
    EXPECT_EQ(labels[4].rfind("Audio — ", 0), 0u) << labels[4] << ": the microphone and computer audio";
    labels[4] = "Audio";
    EXPECT_EQ(labels, (Labels{"Record Screen", "Record App or Window…", "Record Audio",
                              "Dictate — Hold right Ctrl, or press twice", "Audio", "Open Tovrin", "Settings…", "Team…",
                              "Send Feedback…", "Tovrin dev", "Quit Tovrin"}));

    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
    EXPECT_TRUE(waitForWindowTitled("Settings")) << ::testing::PrintToString(mappedWindowTitles());

    if (std::getenv("TOVRIN_TEST_PULSE")) {
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record Screen"));
        ASSERT_TRUE(daemon->waitForError("recording: started ")) << daemon->error();
        const std::string recording = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                                  [](const std::string& text) { return text != "Tovrin"; });
        EXPECT_EQ(recording.rfind("Tovrin, Recording 0:0", 0), 0u) << recording;
        // The elapsed clock stands beside the icon too, announced as it counts.
        const std::string clock = waitForText([&] { return FakeStatusNotifierWatcher::label(tray); },
                                              [](const std::string& text) { return text == "0:01"; }, 5s);
        EXPECT_EQ(clock, "0:01");
        const auto announced = watcher->announcedLabels();
        EXPECT_NE(std::find(announced.begin(), announced.end(), "0:00"), announced.end())
            << ::testing::PrintToString(announced);
        {
            int argc = 1;
            char name[] = "tests";
            char* argv[] = {name};
            std::unique_ptr<QGuiApplication> application;
            if (!qApp) application = std::make_unique<QGuiApplication>(argc, argv);
            EXPECT_TRUE(drawnItem(tray).save(QString(TOVRIN_BINARY_DIR) + "/tray-label-recording.png"));
        }
        std::this_thread::sleep_for(500ms); // a recording with something in it

        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        const Labels during = FakeStatusNotifierWatcher::menuLabels(tray);
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during.front().rfind("Stop Recording — Full screen · ", 0), 0u) << during.front();
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
        EXPECT_TRUE(daemon->waitForError("recording: saved ")) << daemon->error();
        const std::string after = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                              [](const std::string& text) { return text.find("Recording") == std::string::npos; });
        EXPECT_EQ(after.find("Recording"), std::string::npos) << after;
        // Then what the recording goes through, and nothing once it is done.
        EXPECT_EQ(waitForText([&] { return FakeStatusNotifierWatcher::label(tray); },
                              [](const std::string& text) { return text.empty(); }, 30s),
                  "");
        const auto later = watcher->announcedLabels();
        EXPECT_NE(std::find(later.begin(), later.end(), "Transcribing…"), later.end())
            << ::testing::PrintToString(later);
    }

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(MenuBarTray, aPanelThatRestartsIsGivenTheItemAgain) {
    startWithATrayHost();
    if (HasFatalFailure()) return;

    watcher.reset();
    watcher.emplace();
    ASSERT_TRUE(watcher->isServing());
    ASSERT_TRUE(watcher->waitForItem(10s)) << "the item did not register with the new watcher\n" << daemon->error();
    tray = watcher->items().front();
    EXPECT_EQ(FakeStatusNotifierWatcher::toolTip(tray), "Tovrin");
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Any client of the session bus can call the item and its menu: a call whose arguments have
// another shape, or that asks for far more than a host does, is refused and the program lives.
TEST_F(MenuBarTray, callsWithWrongArgumentsAreRefusedAndTheProgramLives) {
    startWithATrayHost();
    if (HasFatalFailure()) return;

    const auto repeated = [](const std::string& element, int count) {
        std::string list = "[";
        for (int index = 0; index < count; ++index)
            list += (index ? ", " : "") + element;
        return list + "]";
    };
    struct Case {
        const char* path;
        const char* interface;
        const char* member;
        std::string type;
        std::string arguments;
    };
    const std::string menu = "com.canonical.dbusmenu";
    const std::string item = "org.kde.StatusNotifierItem";
    const std::string properties = "org.freedesktop.DBus.Properties";
    const Case cases[] = {
        {"/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(ii)", "(0, -1)"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(iis)", "(0, -1, 'label')"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(iias)", "(0, -1, " + repeated("'label'", 500) + ")"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", "(as)", "(['label'],)"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", "(aiai)", "([1], [2])"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", "(aias)", "(" + repeated("1", 20000) + ", ['label'])"},
        {"/MenuBar", "com.canonical.dbusmenu", "GetProperty", "(ii)", "(1, 2)"},
        {"/MenuBar", "com.canonical.dbusmenu", "Event", "(issu)", "(0, 'clicked', 'x', 0)"},
        {"/MenuBar", "com.canonical.dbusmenu", "Event", "(is)", "(0, 'clicked')"},
        {"/MenuBar", "com.canonical.dbusmenu", "EventGroup", "(a(iivu))", "([(1, 1, <65>, 0)],)"},
        {"/MenuBar", "com.canonical.dbusmenu", "EventGroup", "(a(isiu))", "([(1, 'clicked', 0, 0)],)"},
        {"/MenuBar", "com.canonical.dbusmenu", "EventGroup", "(a(i))", "([(1,)],)"},
        {"/MenuBar", "com.canonical.dbusmenu", "EventGroup", "(ai)", "([1],)"},
        {"/MenuBar", "com.canonical.dbusmenu", "EventGroup", "(a(isvu))",
         "(" + repeated("(0, 'opened', <0>, 0)", 5000) + ",)"},
        {"/MenuBar", "com.canonical.dbusmenu", "AboutToShow", "(s)", "('0',)"},
        {"/MenuBar", "com.canonical.dbusmenu", "AboutToShow", "()", "()"},
        {"/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup", "(i)", "(0,)"},
        {"/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup", "(ai)", "(" + repeated("0", 20000) + ",)"},
        {"/MenuBar", "org.freedesktop.DBus.Properties", "Get", "(s)", "('Version',)"},
        {"/MenuBar", "org.freedesktop.DBus.Properties", "GetAll", "(i)", "(1,)"},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", "()", "()"},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", "(s)", "('10',)"},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "(ss)", "('1', '2')"},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "SecondaryActivate", "(i)", "(1,)"},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Scroll", "(ii)", "(1, 2)"},
        {"/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "(si)", "('org.kde.StatusNotifierItem', 1)"},
        {"/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll", "()", "()"},
    };
    for (const auto& call : cases) {
        SCOPED_TRACE(std::string(call.path) + " " + call.member + call.type);
        EXPECT_EQ(FakeStatusNotifierWatcher::callError(tray, call.path, call.interface, call.member, call.type,
                                                       call.arguments),
                  "org.freedesktop.DBus.Error.InvalidArgs")
            << daemon->error();
    }

    // The same calls with the right arguments are answered, and the program goes on.
    EXPECT_EQ(FakeStatusNotifierWatcher::callError(tray, "/MenuBar", menu, "EventGroup", "(a(isvu))",
                                                   "([(0, 'opened', <0>, 0), (0, 'closed', <0>, 0)],)"),
              "");
    EXPECT_EQ(FakeStatusNotifierWatcher::callError(tray, "/StatusNotifierItem", properties, "Get", "(ss)",
                                                   "('" + item + "', 'Title')"),
              "");
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray)) << daemon->error();
    EXPECT_EQ(FakeStatusNotifierWatcher::menuLabels(tray).front(), "Record Screen");
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// The resident memory of a process, from /proc; 0 when it cannot be read.
std::size_t residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Any client of the session bus may send the menu calls without end: clients that flood it
// with AboutToShow and GetLayout neither keep a host beside them from its menu nor keep the
// memory they made the program take.
TEST_F(MenuBarTray, aHostBesideClientsThatFloodTheMenuIsAnsweredAndTheMemoryGoesBack) {
    startWithATrayHost();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_FALSE(FakeStatusNotifierWatcher::menuLabels(tray).empty());
    const std::size_t before = residentBytes(daemon->pid());
    ASSERT_GT(before, 0u);

    constexpr int clients = 4;
    constexpr int callsOfEachKind = 5000;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<FakeStatusNotifierWatcher::MenuFlood>> floods;
    for (int client = 0; client < clients; ++client) {
        floods.push_back(std::make_unique<FakeStatusNotifierWatcher::MenuFlood>(tray, callsOfEachKind));
        ASSERT_TRUE(floods.back()->sent());
    }
    // Behind the flood's 40,000 calls answered one by one, a host waited tens of seconds; the
    // bound leaves room for a machine busy with other tests.
    const auto waited = FakeStatusNotifierWatcher::timedLayout(tray, 10s);
    EXPECT_TRUE(waited) << "a host beside the flood waited more than ten seconds for the menu";
    std::size_t peak = residentBytes(daemon->pid());
    for (const auto& flood : floods) {
        EXPECT_TRUE(flood->waitUntilAnswered(120s)) << "the flood was not answered within two minutes";
        peak = std::max(peak, residentBytes(daemon->pid()));
    }
    const auto answered = std::chrono::steady_clock::now() - started;
    floods.clear();

    // The memory goes back once the calls have stopped for a while. Under AddressSanitizer the
    // daemon's freed blocks wait in the sanitizer's quarantine, so only the answers are checked.
    constexpr std::size_t slack = 24 * 1024 * 1024;
    std::size_t after = residentBytes(daemon->pid());
    for (int look = 0; look < 50 && after > before + slack && peakMemoryIsOurs(); ++look) {
        std::this_thread::sleep_for(200ms);
        after = residentBytes(daemon->pid());
    }
    if (peakMemoryIsOurs())
        EXPECT_LE(after, before + slack) << "the memory of the flood stayed: resident " << before / 1024 / 1024
                                         << " MiB before, " << peak / 1024 / 1024 << " MiB at most, "
                                         << after / 1024 / 1024 << " MiB ten seconds after";
    else
        std::cout << "the memory's return is not checked under AddressSanitizer\n";
    std::cout << "flood of " << clients * 2 * callsOfEachKind << " calls answered in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms; the host beside it in "
              << (waited ? std::to_string(waited->count()) + " ms" : std::string("(no answer within 1 s)"))
              << "; resident " << before / 1024 / 1024 << " MiB before, " << peak / 1024 / 1024 << " MiB at most, "
              << after / 1024 / 1024 << " MiB after\n";

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray)) << daemon->error();
    EXPECT_EQ(FakeStatusNotifierWatcher::menuLabels(tray).front(), "Record Screen");
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Without its speech model the tray's dictation row says why dictation could not start, as the
// pill does, in the interface's language. Once the file is put in place by hand and the model is
// loaded for a recording (opening the menu prepares it), the row goes at once, without waiting
// for the next attempt of the start-up's own load.
TEST_F(MenuBarTray, theDictationRowSaysWhyTheModelIsMissingAndGoesOnceItIsLoaded) {
    struct Language {
        const char* locale;
        const char* row;
        const char* band; // the start of the recordings window's band
    };
    const Language languages[] = {
        {"en_US.UTF-8", "Dictation Couldn't Start — Couldn’t load Base (English). Trying again…",
         "Couldn’t load Base (English): "},
        {"es_ES.UTF-8", "El dictado no pudo empezar — No se pudo cargar Base (inglés). Reintentando…",
         "No se pudo cargar Base (inglés): "},
    };
    // The band is looked at where an accessibility bus is there to read it through.
    const bool readsWindows = std::getenv("TOVRIN_TEST_ATSPI") != nullptr;
    if (readsWindows) environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    const auto bandShows = [](const char* band) {
        AtspiAccessible* found = findNameHolding(band);
        if (found) g_object_unref(found);
        return found != nullptr;
    };
    const auto models = folder / "home" / ".local" / "share";
    for (const Language& language : languages) {
        SCOPED_TRACE(language.locale);
        environment["LANGUAGE"] = language.locale;
        environment["LANG"] = language.locale;
        std::filesystem::remove_all(models / "tovrin");
        watcher.emplace();
        ASSERT_TRUE(watcher->isServing());
        daemon.emplace(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("warmup failed: ")) << daemon->error();
        ASSERT_TRUE(watcher->waitForItem(10s)) << "the tray item did not register";
        tray = watcher->items().front();
        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        // The menu's rows as a host reads them when it opens the menu.
        const auto first = [&] {
            FakeStatusNotifierWatcher::aboutToShow(tray);
            const Labels labels = FakeStatusNotifierWatcher::menuLabels(tray);
            return labels.empty() ? std::string() : labels.front();
        };
        EXPECT_EQ(waitForText(first, [&](const std::string& text) { return text == language.row; }), language.row);
        if (readsWindows) {
            ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
            EXPECT_TRUE(DictationDesktop::waitFor([&] { return bandShows(language.band); }, 10s))
                << "the home's band says it\n" << describeDesktop();
        }

        InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                     *ModelRegistry::find("whisper-base.en"), models);
        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        ASSERT_TRUE(daemon->waitForError("✓ whisper-base.en ready")) << daemon->error();
        ASSERT_TRUE(daemon->waitForError("warmup: retrying now")) << "the load ends the wait\n" << daemon->error();
        ASSERT_TRUE(daemon->waitForError("listening on ")) << daemon->error();
        EXPECT_NE(waitForText(first, [&](const std::string& text) { return text != language.row; }), language.row)
            << "the row goes with the failure";
        if (readsWindows) {
            EXPECT_TRUE(DictationDesktop::waitFor([&] { return !bandShows(language.band); }, 10s))
                << "the band goes with it\n" << describeDesktop();
        }
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
        daemon.reset();
        watcher.reset();
    }
}

TEST_F(MenuBarTray, aPasswordFieldsNoteIsMaskedInTheTrayAndCopiedConcealed) {
    if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "needs xclip to read the clipboard";
    const VoiceNotes notes{RecordingLibrary{folder / "home" / "Videos" / "Tovrin"}};
    notes.save("hunter2 is the password", {}, std::chrono::system_clock::now(), std::nullopt, true);

    startWithATrayHost();
    if (HasFatalFailure()) return;

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    const Labels labels = FakeStatusNotifierWatcher::menuLabels(tray);
    EXPECT_NE(std::find_if(labels.begin(), labels.end(),
                           [](const std::string& label) { return label.rfind("Password field: not pasted", 0) == 0; }),
              labels.end())
        << ::testing::PrintToString(labels);
    for (const auto& label : labels)
        EXPECT_EQ(label.find("hunter2"), std::string::npos) << label;
    {
        int argc = 1;
        char name[] = "tests";
        char* argv[] = {name};
        std::unique_ptr<QGuiApplication> application;
        if (!qApp) application = std::make_unique<QGuiApplication>(argc, argv);
        const auto rows = FakeStatusNotifierWatcher::menu(tray);
        for (const bool dark : {false, true})
            EXPECT_TRUE(drawnMenu(rows, "Password field", dark)
                            .save(QString(TOVRIN_BINARY_DIR) + "/tray-menu-password-note-" + (dark ? "dark" : "light") +
                                  ".png"));
    }

    // "Copy Text" in the note's submenu copies the words, marked for clipboard managers.
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuPath(tray, {"Password field: not pasted", "Copy Text"}));
    const auto read = [&](std::vector<std::string> arguments) {
        return ChildProcess::run("/usr/bin/xclip", std::move(arguments), environment, 10s).output;
    };
    EXPECT_EQ(waitForText([&] { return read({"-o", "-selection", "clipboard"}); },
                          [](const std::string& text) { return text == "hunter2 is the password"; }),
              "hunter2 is the password");
    EXPECT_NE(read({"-o", "-selection", "clipboard", "-t", "TARGETS"}).find("x-kde-passwordManagerHint"),
              std::string::npos);

    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(MenuBarTray, recordAppOrWindowOpensThePickerAndRecordsTheChosenWindow) {
    if (const auto missing = DictationDesktop::missing(true)) GTEST_SKIP() << *missing;
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    DictationDesktop::ensureApplication();
    DictationDesktop::TestWindow window;
    ASSERT_TRUE(window.waitUntilReady()) << "the window to record did not come up";

    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    startWithATrayHost();
    if (HasFatalFailure()) return;

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record App or Window…"));
    // The picker lists the displays, then the windows: the test window is the first window,
    // one row down from the display that starts selected.
    const auto end = std::chrono::steady_clock::now() + 15s;
    AtspiAccessible* row = nullptr;
    while (!row && std::chrono::steady_clock::now() < end) {
        row = findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Dictation test window");
        if (!row) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(row) << "the picker did not list the test window\n" << daemon->error();
    g_object_unref(row);
    DictationDesktop::Keyboard keyboard;
    keyboard.tap(0xff54); // Down
    bool pressed = false;
    while (!pressed && std::chrono::steady_clock::now() < end) {
        pressed = pressButton("Record Window");
        if (!pressed) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(pressed) << "no picker with a Record Window button showed\n" << daemon->error();
    ASSERT_TRUE(daemon->waitForError("recording: started ")) << daemon->error();
    const std::string log = daemon->error();
    const auto starting = log.find("recording: starting ");
    ASSERT_NE(starting, std::string::npos);
    const std::string line = log.substr(starting, log.find('\n', starting) - starting);
    EXPECT_EQ(line.rfind("recording: starting DictationTestWindow ·", 0), 0u) << line;

    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
    EXPECT_TRUE(daemon->waitForError("recording: saved ")) << daemon->error();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

} // namespace
} // namespace tovrin
