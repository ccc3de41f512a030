#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Evidence/EvidenceFixture.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The controller's card actions over the fixture's recording, drawn by the fake renderer.
class EvidenceActionsTest : public ::testing::Test {
protected:
    EvidenceActionsTest() {
        controller.copyImage = [this](const std::string& png) { copied.push_back(png); };
        controller.askForSaveFile = [this](const std::string& name, auto chosen) {
            suggested.push_back(name);
            chosen(destination);
        };
    }

    EvidenceExporter exporter(RecordingInfo::Kind kind = RecordingInfo::Kind::screen) {
        return EvidenceExporter(fixture.library, fixture.addRecording(kind), fixture.tools);
    }
    void settle() {
        fixture.queue.runUntil([&] { return controller.status() && !controller.status()->working; });
    }

    EvidenceFixture fixture;
    HandoffController controller{fixture.queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    std::vector<std::string> copied;
    std::vector<std::string> suggested;
    std::optional<std::filesystem::path> destination = fixture.temporary / "Desktop card.png";
};

TEST_F(EvidenceActionsTest, theCardIsCopiedAsAPictureOrTheFailureIsSaid) {
    const auto made = exporter();
    const EvidenceItem item = made.items().at(1);
    controller.copyCard(made, item);
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Making the card\u2026", std::nullopt, true, false}));
    settle();
    EXPECT_EQ(copied, std::vector<std::string>{"PNG Ship it"});
    EXPECT_EQ(controller.status()->text, "Image copied");

    fixture.renderer.failOn = "card Ship it";
    controller.copyCard(made, item);
    settle();
    EXPECT_EQ(copied.size(), 1u) << "a failed card leaves the pasteboard alone";
    EXPECT_NE(controller.status()->text, "Image copied");
}

TEST_F(EvidenceActionsTest, aSavedCardReplacesTheChosenFileAndStaysInTheEvidenceFolder) {
    const auto made = exporter();
    const EvidenceItem item = made.items().at(1);
    std::ofstream(*destination) << "old";
    controller.saveEvidence(made, item, false);
    settle();
    EXPECT_EQ(suggested, std::vector<std::string>{item.fileName("png")});
    EXPECT_EQ(contents(*destination), "PNG Ship it");
    EXPECT_EQ(contents(made.evidenceFolder() / item.fileName("png")), "PNG Ship it");
    EXPECT_EQ(controller.status()->text, "Card saved");

    // The card's own file chosen as the destination stays in place.
    destination = made.evidenceFolder() / item.fileName("png");
    controller.saveEvidence(made, item, false);
    settle();
    EXPECT_EQ(contents(*destination), "PNG Ship it");
    EXPECT_EQ(controller.status()->text, "Card saved");
}

TEST_F(EvidenceActionsTest, anAudioRecordingHasNoGIFAndACancelledPanelChangesNothing) {
    const auto audio = exporter(RecordingInfo::Kind::audio);
    const EvidenceItem item = audio.items().at(0);
    controller.saveEvidence(audio, item, true);
    settle();
    EXPECT_EQ(suggested.back(), item.fileName("gif"));
    EXPECT_EQ(controller.status()->text, "An audio recording has cards, not GIFs");
    EXPECT_FALSE(std::filesystem::exists(*destination));

    controller.show("Earlier");
    destination.reset();
    controller.saveEvidence(audio, item, false);
    EXPECT_EQ(controller.status()->text, "Earlier");
}

} // namespace
} // namespace tovrin
