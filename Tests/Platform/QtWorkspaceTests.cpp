#include "Platform/Linux/QtWorkspace.hpp"

#include <QApplication>
#include <QClipboard>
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

} // namespace
} // namespace tovrin
