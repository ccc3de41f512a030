#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/CaptureFilter.hpp"
#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// What is being captured, in words and filters: the filter for a chosen window, the name of
// a source, the application behind a filter, the titles of the windows it covers, the
// display under the pointer and the windows that could hold a call; and the texts of start
// failures. The functions that take a ScreenSource ask the display server and block briefly;
// the controller calls them off the main thread. None of them fails.
namespace RecordingSources {

struct WindowFilter {
    CaptureFilter filter;
    std::optional<ApplicationInfo> application;
    std::optional<WindowID> window;
};

// A browser's window (or a Chrome web app's) is recorded alone; any other application's
// window is recorded on the display that holds most of it, with its application, together
// with the application and the window. Without an application or a display: the window alone.
WindowFilter windowFilter(const WindowInfo& window, const ShareableContent& content);

// "Full screen" without a filter or for a display; the first application's name (else
// "App") for an application filter; for a window filter its application's name, else its
// title, else "Window".
std::string sourceName(const std::optional<CaptureFilter>& filter);

struct SourceApp {
    std::string name;
    std::string bundleID; // the application's identity
    bool operator==(const SourceApp&) const = default;
};

// The application a window or application filter records; nothing for a display filter or
// without a filter.
std::optional<SourceApp> sourceApp(const std::optional<CaptureFilter>& filter);

// The titles of the filter's windows that have one; failing that, every titled window of its
// application, off-screen ones included. Empty for a display filter or without a filter.
std::vector<std::string> windowTitles(const std::optional<CaptureFilter>& filter, ScreenSource& screens);

// The display that holds the pointer, else the primary display (else the first); none
// without displays.
std::optional<DisplayID> displayUnderMouse(ScreenSource& screens);

// The ordinary on-screen windows that belong to an application, bottom to top.
std::vector<MeetingCaptureTarget::Window> onScreenWindows(ScreenSource& screens);

// What to tell the user about a failed start.
std::string startFailureMessage(const std::exception_ptr& error);
// The text of a failed start's alert: the message, then the error's detail unless that only
// says the message again.
std::string startFailureText(const std::exception_ptr& error);

// What to log about an error: its description, then its domain and code in parentheses. A full
// disk is described in words a user reads, since the detail also reaches the stop's alert.
std::string errorDetail(const std::exception_ptr& error);

// Whether an error of the capture is the disk running out of space.
bool isDiskFull(const std::exception_ptr& error);

// What the user can do about a capture that stopped by itself; empty when there is nothing
// better than trying again.
std::string stopAdvice(const std::exception_ptr& error);

} // namespace RecordingSources
} // namespace tovrin
