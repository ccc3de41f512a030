// The voice note page's actions on the real desktop of scripts/test-env: the X clipboard,
// read back by xclip as another program would, and the file manager's D-Bus interface,
// served here by a stand-in that records what it was asked to show.
#include <gtest/gtest.h>

#include <fstream>

#include "DictationDesktop.hpp"
#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Support/FakeFileManager.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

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
    FakeFileManager fileManager;
    if (!fileManager.available()) GTEST_SKIP() << "another file manager holds org.freedesktop.FileManager1 on this bus";
    QtMainQueue queue;
    QtPasteboard pasteboard;
    QtWorkspace workspace;
    VoiceNoteViewModel view(note, library, pasteboard, workspace, queue);
    view.showInFileManager();
    EXPECT_EQ(fileManager.calls(),
              std::vector<std::string>{"ShowItems file://" + library.folder(note.id).string()});
}

} // namespace
} // namespace tovrin
