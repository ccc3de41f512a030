// The notes text on the real desktop: what a copy puts on the X clipboard as another program
// reads it, and the go-to actions as a screen reader lists and performs them.
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/QtPasteboard.hpp"

namespace tovrin {
namespace {

using namespace DictationDesktop;
using Kind = NoteBlock::Kind;

std::vector<NoteBlock> sample() {
    return {{Kind::title(), "Decisions", 0, std::nullopt, std::nullopt, std::nullopt},
            {Kind::bullet(0), "Launch on the third [12:34]", 0, std::vector<int>{0, 1}, 754.0, std::nullopt},
            {Kind::bullet(1), "Docs <b>later</b>", 0, std::vector<int>{1, 1}, 820.0, std::nullopt}};
}

TEST(NotesTextDesktop, aCopyReachesOtherProgramsAsRtfHtmlAndPlainText) {
    if (const auto missing = DictationDesktop::missing()) GTEST_SKIP() << *missing;
    const auto app = testApplication();
    // The views' environment lives within the test, so that it goes before the application.
    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    QtPasteboard pasteboard;
    NotesTextView view(nullptr, &pasteboard);
    view.setBlocks(sample());
    view.selectAll();
    view.copyNotes();

    const auto plain = runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o", "-t", "text/plain"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, "Decisions\n\xE2\x80\xA2 Launch on the third 12:34\n    \xE2\x97\xA6 Docs <b>later</b>");
    const auto rtf = runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o", "-t", "text/rtf"});
    EXPECT_EQ(rtf.output.rfind("{\\rtf1", 0), 0u) << rtf.output;
    EXPECT_NE(rtf.output.find("HYPERLINK \"tovrin-notes-time://seek/754\""), std::string::npos);
    const auto html = runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o", "-t", "text/html"});
    EXPECT_NE(html.output.find("&lt;b&gt;later&lt;/b&gt;"), std::string::npos) << "the text's own tags stay text";
}

TEST(NotesTextDesktop, aScreenReaderListsAndPerformsTheGoToActions) {
    if (const auto missing = DictationDesktop::missing(true)) GTEST_SKIP() << *missing;
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    const auto app = testApplication();
    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    NotesTextView view;
    std::vector<double> seeks;
    view.setOnSeek([&](double seconds) { seeks.push_back(seconds); });
    view.setBlocks(sample());
    view.setWindowTitle(QStringLiteral("Notes test window"));
    view.resize(500, view.heightForWidth(500));
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.isVisible(); }));

    // The bus calls come back to this process, so they run on a thread of their own while the
    // event loop answers them here.
    std::vector<std::string> names;
    std::atomic<bool> finished = false;
    bool performed = false;
    std::thread reader([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        AtspiAccessible* notes = nullptr;
        while (!notes && std::chrono::steady_clock::now() < end) {
            for (const AtspiRole role : {ATSPI_ROLE_LABEL, ATSPI_ROLE_STATIC, ATSPI_ROLE_TEXT})
                if (!notes) notes = findOnDesktop(role, "Notes");
            if (!notes) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (notes) {
            if (AtspiAction* action = atspi_accessible_get_action_iface(notes)) {
                GError* error = nullptr;
                const int count = atspi_action_get_n_actions(action, &error);
                for (int index = 0; index < count; ++index) {
                    gchar* name = atspi_action_get_action_name(action, index, &error);
                    if (name) names.emplace_back(name);
                    g_free(name);
                }
                if (count > 1) performed = atspi_action_do_action(action, 1, &error);
                if (error) g_clear_error(&error);
                g_object_unref(action);
            }
            g_object_unref(notes);
        }
        finished = true;
    });
    const bool done = waitFor([&] { return finished.load(); }, std::chrono::seconds(20));
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(names, (std::vector<std::string>{"Go to 12:34: Launch on the third [12:34]", "Go to 13:40: Docs <b>later</b>"}));
    EXPECT_TRUE(performed);
    EXPECT_TRUE(waitFor([&] { return !seeks.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(seeks, std::vector<double>{820});
}

} // namespace
} // namespace tovrin
