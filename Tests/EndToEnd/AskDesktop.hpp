// The Ask page of the running tray application, reached as a person reaches it.
#pragma once

#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

namespace tovrin {

// The names a person reads on the Ask page, in the interface's language.
struct AskNames {
    const char* page = "Ask";
    const char* suggestion = "What tasks came up this week?";
};

// Opens the recordings window on its Ask page and asks its suggested question until `reached`
// holds. `onPage` looks at the page before the question is asked.
inline void askTheSuggestedQuestionUntil(BackgroundProcess& daemon, const ChildProcess::Environment& environment,
                                         const std::function<bool()>& reached, const AskNames& names = {},
                                         const std::function<void()>& onPage = {}) {
    using DictationDesktop::waitFor;
    using namespace std::chrono_literals;
    const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
    ASSERT_EQ(shown.exitCode, 0) << shown.error;
    ASSERT_TRUE(waitFor(
        [&] {
            AtspiAccessible* ask = findOnDesktop(ATSPI_ROLE_LIST_ITEM, names.page);
            const bool pressed = ask && pressAccessible(ask);
            if (ask) g_object_unref(ask);
            return pressed;
        },
        10s))
        << "the sidebar's Ask\n" << describeDesktop();
    // The page brings its suggested questions up to date first and then lays its rows out
    // again: a press that lands on a row on its way out is tried again.
    ASSERT_TRUE(daemon.waitForError("ask: no engine wrote questions")) << daemon.error();
    if (onPage) onPage();
    bool sent = false;
    for (int attempt = 0; attempt < 3 && !sent; ++attempt) {
        ASSERT_TRUE(waitFor([&] { return pressButton(names.suggestion); }, 10s))
            << "a suggested question\n" << describeDesktop();
        sent = waitFor(reached, 3s);
    }
    ASSERT_TRUE(sent) << "the suggested question is answered\n" << daemon.error();
}

// Asks the suggested "What tasks came up this week?" until the fake agent shows it was reached
// by writing `asked` (one that keeps the question there moves the file into place whole).
inline void askTheSuggestedQuestion(BackgroundProcess& daemon, const ChildProcess::Environment& environment,
                                    const std::filesystem::path& asked, const std::function<void()>& onPage = {}) {
    askTheSuggestedQuestionUntil(daemon, environment, [&] { return std::filesystem::exists(asked); }, {}, onPage);
}

} // namespace tovrin
