// The voice note page's actions on the real desktop of scripts/test-env: the X clipboard,
// read back by xclip as another program would, and the file manager's D-Bus interface,
// served here by a stand-in that records what it was asked to show.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>

#include "DictationDesktop.hpp"
#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// org.freedesktop.FileManager1 as a file manager offers it.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
    void ShowFolders(const QStringList& uris, const QString&) { shown += uris; }
};

class VoiceNoteDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = DictationDesktop::missing()) GTEST_SKIP() << *why;
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
        DictationDesktop::ensureApplication();
        note.id = "NOTE";
        note.kind = RecordingInfo::Kind::voiceNote;
        note.videoFile = "Tovrin 2026-03-03 11.42.00.m4a";
        fs::create_directories(library.folder(note.id));
        std::ofstream(library.file(note.id, "transcript.md")) << "# Transcript\n\nBuy milk on the way home\n";
        std::ofstream(library.file(note.id, note.videoFile)) << "audio";
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "recordings"};
    RecordingInfo note;
};

TEST_F(VoiceNoteDesktop, copyTextAndCopyAudioReachOtherPrograms) {
    QtMainQueue queue;
    QtPasteboard pasteboard;
    QtWorkspace workspace;
    VoiceNoteViewModel view(note, library, pasteboard, workspace, queue);

    view.copyText();
    auto pasted = DictationDesktop::runWhileServing("/usr/bin/xclip", {"-o", "-selection", "clipboard"});
    ASSERT_EQ(pasted.exitCode, 0);
    EXPECT_EQ(pasted.output, "Buy milk on the way home");

    view.copyAudio();
    pasted = DictationDesktop::runWhileServing("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", "text/uri-list"});
    ASSERT_EQ(pasted.exitCode, 0);
    EXPECT_NE(pasted.output.find("file://" + (library.folder(note.id) / "Tovrin%202026-03-03%2011.42.00.m4a").string()),
              std::string::npos)
        << pasted.output;
}

TEST_F(VoiceNoteDesktop, showInFileManagerAsksTheFileManagerForTheFolder) {
    StandInFileManager fileManager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "another file manager holds org.freedesktop.FileManager1 on this bus";
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
    QtMainQueue queue;
    QtPasteboard pasteboard;
    QtWorkspace workspace;
    VoiceNoteViewModel view(note, library, pasteboard, workspace, queue);
    view.showInFileManager();
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(fileManager.shown, QStringList{"file://" + QString::fromStdString(library.folder(note.id).string())});
}

} // namespace
} // namespace tovrin

#include "DictationsVoiceNoteDesktopTests.moc"
