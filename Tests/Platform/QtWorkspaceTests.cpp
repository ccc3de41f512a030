#include "Platform/Linux/QtWorkspace.hpp"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TEST(QtWorkspace, copiesTextAndFilesToTheDesktopClipboard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run the tests through scripts/test-env";
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QApplication application(argc, argv);
    QtWorkspace workspace;
    workspace.copyText("1. Send the plan [0:42]");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1. Send the plan [0:42]");

    workspace.copyFile("/tmp/Tovrin 2025-01-02 10.00.00.mp4");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), "/tmp/Tovrin 2025-01-02 10.00.00.mp4");
    EXPECT_EQ(data->data("x-special/gnome-copied-files").toStdString(),
              "copy\nfile:///tmp/Tovrin%202025-01-02%2010.00.00.mp4");
}

TEST(QtWorkspace, anApplicationIsInstalledByAnyOfItsIdentities) {
    TemporaryFolder data;
    std::filesystem::create_directories(data / "applications");
    std::ofstream(data / "applications/teams-for-linux.desktop") << "[Desktop Entry]\nName=Teams\n";
    ScopedEnvironment environment(
        {{"XDG_DATA_HOME", data.path().string()}, {"XDG_DATA_DIRS", (data / "none").string()}});
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QCoreApplication application(argc, argv);
    QtWorkspace workspace;
    EXPECT_TRUE(workspace.isInstalled("com.microsoft.teams2"));
    EXPECT_FALSE(workspace.isInstalled("us.zoom.xos"));
    EXPECT_FALSE(workspace.openURL("not a link"));
}

void writePicture(const std::filesystem::path& file, const QColor& colour) {
    std::filesystem::create_directories(file.parent_path());
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

QColor middleOf(const std::optional<std::string>& png) {
    QImage picture;
    if (!png || !picture.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size())))
        return {};
    EXPECT_EQ(picture.size(), QSize(QtWorkspace::iconSide, QtWorkspace::iconSide));
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

TEST(QtWorkspace, anApplicationsIconComesFromItsDesktopEntry) {
    TemporaryFolder data;
    const QColor green(0x2F, 0x6B, 0x57), red(0xB9, 0x3A, 0x28), blue(0x3A, 0x5F, 0xB9);
    writePicture(data / "art/teams.png", green);
    writePicture(data / "pixmaps/vendor-notes.png", red);
    std::filesystem::create_directories(data / "applications/vendor");
    std::ofstream(data / "applications/teams-for-linux.desktop")
        << "[Desktop Entry]\nName=Teams\nIcon[de]=nothing\nIcon = " << (data / "art/teams.png").string()
        << "\n[Desktop Action New]\nIcon=elsewhere\n";
    std::ofstream(data / "applications/vendor/notes.desktop") << "[Desktop Entry]\nIcon=vendor-notes\n";
    std::ofstream(data / "applications/plain.desktop") << "[Desktop Entry]\nName=Plain\n";
    std::ofstream(data / "applications/stepping.desktop") << "[Desktop Entry]\nIcon=../art/teams.png\n";
    ScopedEnvironment environment(
        {{"XDG_DATA_HOME", data.path().string()}, {"XDG_DATA_DIRS", (data / "none").string()}});
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QGuiApplication application(argc, argv);
    QtWorkspace workspace;

    EXPECT_EQ(middleOf(workspace.applicationIconPNG("com.microsoft.teams2")), green) << "an absolute Icon, by identity";
    EXPECT_EQ(middleOf(workspace.applicationIconPNG("vendor-notes")), red) << "a name found in the pixmaps folder";
    EXPECT_FALSE(workspace.applicationIconPNG("plain")) << "an entry without Icon";
    EXPECT_FALSE(workspace.applicationIconPNG("stepping")) << "a relative Icon path is no name";
    EXPECT_FALSE(workspace.applicationIconPNG("us.zoom.xos")) << "not installed";

    // An application installed while the program runs is found at the next look-up.
    writePicture(data / "art/later.png", blue);
    std::ofstream(data / "applications/vendor/later.desktop")
        << "[Desktop Entry]\nIcon=" << (data / "art/later.png").string() << "\n";
    EXPECT_EQ(middleOf(workspace.applicationIconPNG("vendor-later")), blue);
    EXPECT_TRUE(workspace.isInstalled("vendor-later"));
}

TEST(QtWorkspace, anIdentityThatCouldNameAPathGivesNoApplication) {
    TemporaryFolder data;
    writePicture(data / "art/teams.png", QColor(0x2F, 0x6B, 0x57));
    std::filesystem::create_directories(data / "applications");
    std::ofstream(data / "applications/teams-for-linux.desktop")
        << "[Desktop Entry]\nIcon=" << (data / "art/teams.png").string() << "\n";
    std::ofstream(data / "teams.desktop") << "[Desktop Entry]\nIcon=" << (data / "art/teams.png").string() << "\n";
    ScopedEnvironment environment(
        {{"XDG_DATA_HOME", data.path().string()}, {"XDG_DATA_DIRS", (data / "none").string()}});
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QGuiApplication application(argc, argv);
    QtWorkspace workspace;
    ASSERT_TRUE(workspace.applicationIconPNG("teams-for-linux"));

    for (const char* identity : {"../teams", "../applications/teams-for-linux", "applications/teams-for-linux",
                                 "/usr/bin/sh", "..", "teams..for-linux", "teams for linux", "teams-for-linux\n",
                                 "", "sh;true"}) {
        SCOPED_TRACE(identity);
        EXPECT_FALSE(workspace.applicationIconPNG(identity));
        EXPECT_FALSE(workspace.isInstalled(identity));
    }
    for (const char* identity : {"com.microsoft.teams2", "teams-for-linux", "Teams-For-Linux", "org.example.App_2"})
        EXPECT_TRUE(isApplicationIdentity(identity)) << identity;
}

} // namespace
} // namespace tovrin
