#include "OrvelUI/Handoff/HandoffToast.hpp"

#include <QMouseEvent>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

using HandoffToastViews = ThemeSheetTest;

std::shared_ptr<TaskSystem> noSystem(TaskTarget) {
    return nullptr;
}

TEST_F(HandoffToastViews, everyKindOfStatus) {
    struct Sample {
        const char* caption;
        HandoffController::Status status;
        bool canReconnect;
    };
    const Sample samples[] = {
        {"done", {"Prompt copied", std::nullopt, false, false}, false},
        {"working", {"Sending to Linear\u2026", std::nullopt, true, false}, false},
        {"with a link", {"Created in Linear", "https://linear.app/acme/issue/ENG-7", false, false}, false},
        {"reconnect", {"Linear refused the token: reconnect it in Settings", std::nullopt, false, true}, true},
        {"reconnect unavailable", {"Connect Jira in Settings first", std::nullopt, false, true}, false},
        {"long", {"The server sent a line longer than 64 MiB, so the tasks after the first one were not created and "
                  "nothing more was sent to it",
                  std::nullopt, false, false},
         false},
    };
    ThemeSheet sheet(760);
    std::vector<std::unique_ptr<HandoffController>> controllers;
    for (const Sample& sample : samples) {
        controllers.push_back(std::make_unique<HandoffController>(queue, noSystem));
        HandoffController& controller = *controllers.back();
        if (sample.canReconnect) controller.openIntegrations = [] {};
        if (sample.status.working) {
            controller.showWorking(sample.status.text);
        } else {
            controller.show(sample.status.text, sample.status.url, sample.status.settings);
        }
        sheet.add(sample.caption, new HandoffToast(controller, nullptr));
    }
    expectGoldenInBothAppearances(sheet, "handoff-toast");
}

TEST_F(HandoffToastViews, buttonsOpenTheLinkAndTheSettingsAndNoStatusHidesIt) {
    HandoffController controller(queue, noSystem);
    int reconnects = 0;
    controller.openIntegrations = [&] { ++reconnects; };
    HandoffToast toast(controller, nullptr);
    std::vector<std::string> opened;
    toast.openURL = [&](const std::string& url) { opened.push_back(url); };
    EXPECT_FALSE(toast.isVisibleTo(nullptr));

    const auto clickNearRight = [&] {
        toast.resize(toast.sizeHint());
        const QPointF point(toast.width() - 16 - 14 - 4, toast.height() / 2.0);
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&toast, &release);
    };
    controller.show("Created in Linear", "https://linear.app/acme/issue/ENG-7");
    EXPECT_TRUE(toast.isVisibleTo(nullptr));
    clickNearRight();
    EXPECT_EQ(opened, std::vector<std::string>{"https://linear.app/acme/issue/ENG-7"});

    controller.show("Connect Linear in Settings first", std::nullopt, true);
    clickNearRight();
    EXPECT_EQ(reconnects, 1);

    queue.advanceBy(std::chrono::seconds(6) + HandoffToast::change); // the status clears, then it fades out
    EXPECT_FALSE(toast.isVisibleTo(nullptr));
}

} // namespace
} // namespace tovrin
