#pragma once

// What the detail view suites stand on: a library in a temporary folder, the settings, the
// recordings model, fake media and the desktop's fakes, and the view's pictures compared in
// both appearances.

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "Support/FakeMediaPlayers.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {

class RecordingDetailFixture : public ThemeSheetTest {
protected:
    RecordingDetailFixture() {
        std::filesystem::create_directories(library.root);
        // The avatar's name comes from the settings, not from this computer's account.
        Settings named = settings.current();
        named.team.memberName = "Sam Roe";
        settings.save(named);
        model.now = [] { return Date(std::chrono::seconds(1'750'000'000)); };
    }

    // Runs the main queue until the background work is done, then Qt's own events.
    void settle() {
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        QApplication::processEvents();
    }

    // Compares the view, light and dark, with "<name>-light" and "<name>-dark".
    void expectPictures(RecordingDetailView& view, const std::string& name) {
        for (const auto appearance : {Appearance::light, Appearance::dark}) {
            theme->appearance().setAppearanceOverride(appearance);
            settle();
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(1);
            image.fill(Qt::transparent);
            view.render(&image);
            expectMatchesGolden(image, name + (appearance == Appearance::light ? "-light" : "-dark"));
        }
        theme->appearance().setAppearanceOverride(std::nullopt);
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    FakeMediaReader reader;
    FakeMediaPlayers players;
    SerialQueue renderQueue{"poster rendering"};
    AudioPeaksStore peaks{queue, reader};
    FakeWorkspace workspace;
    FakePasteboard pasteboard;
    MemoryKeychain keychain;
};

} // namespace tovrin
