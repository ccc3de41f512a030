// The split Send control and the Share button as a screen reader meets them on the real
// desktop: each half found by its name and pressed through the accessibility bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace DictationDesktop;
using namespace std::chrono_literals;


TEST(HandoffControlsDesktop, eachHalfOfSendAndShareIsAButtonAScreenReaderPresses) {
    if (const auto missing = DictationDesktop::missing(true)) GTEST_SKIP() << *missing;
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    const auto app = testApplication();
    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    TemporaryFolder folder;
    SettingsStore settings(folder / "settings.json");
    MemoryKeychain keychain;
    HandoffContext context;
    context.id = "r";
    context.title = "Sync";
    context.document = SummaryDocument::parse("## Tasks\n- **Send the deck** [0:10]\n");

    HandoffController handoff(queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; });
    handoff.setLast(HandoffAction::of(HandoffAction::Kind::copyMarkdown));
    std::vector<std::string> copied;
    handoff.copyText = [&](const std::string& text) { copied.push_back(text); };
    std::vector<bool> shares;
    ShareButton::Options options;
    options.context = [&] { return std::optional(context); };
    options.sharing = ShareButton::Sharing{false, [&](bool share) { shares.push_back(share); }};

    QWidget window;
    window.setWindowTitle(QStringLiteral("Hand-off controls test window"));
    auto* row = new QHBoxLayout(&window);
    auto* send = new SendMenu(handoff, settings, keychain, [&] { return std::optional(context); },
                              context.tasks(), [] {});
    auto* share = new ShareButton(handoff, settings, keychain, options);
    row->addWidget(send);
    row->addWidget(share);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));

    // The bus calls come back to this process, so they run on a thread of their own while the
    // event loop answers them here.
    std::atomic<bool> finished = false;
    std::thread reader([&] {
        for (const char* name : {"Copy as Markdown", "Share"}) {
            const auto end = std::chrono::steady_clock::now() + 15s;
            while (!pressButton(name) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(200ms);
        }
        finished = true;
    });
    const bool done = waitFor([&] { return finished.load(); }, 40s);
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(waitFor([&] { return !copied.empty() && !shares.empty(); }, 5s)) << describeDesktop();
    ASSERT_EQ(copied.size(), 1u) << "the main half repeats the last way out";
    EXPECT_NE(copied[0].find("Send the deck"), std::string::npos) << copied[0];
    EXPECT_EQ(shares, std::vector<bool>{true}) << "the primary half shares";

    // Each menu half opens its own menu.
    for (const auto& half : {std::pair{"More ways to send", send->menu()}, std::pair{"More ways to share", share->menu()}}) {
        const std::string name = half.first;
        QMenu* menu = half.second;
        SCOPED_TRACE(name);
        finished = false;
        std::thread opener([&] {
            const auto end = std::chrono::steady_clock::now() + 15s;
            while (!pressButton(name) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(200ms);
            finished = true;
        });
        EXPECT_TRUE(waitFor([&] { return finished.load() && menu->isVisible(); }, 20s)) << describeDesktop();
        opener.join();
        menu->hide();
    }
}

} // namespace
} // namespace tovrin
