#include "OrvelCore/Recording/RecordingSources.hpp"

#include <cerrno>
#include <system_error>

#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/AudioSource.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {

RecordingSources::WindowFilter RecordingSources::windowFilter(const WindowInfo& window,
                                                              const ShareableContent& content) {
    WindowFilter alone{
        {CaptureFilter::Style::window, std::nullopt, {window}, {}, {}, false}, std::nullopt, std::nullopt};
    const ApplicationInfo& application = window.application;
    if (application.applicationID.empty() && !application.processID) return alone;
    if (MeetingApp::isBrowser(application.applicationID) || MeetingApp::isChromeWebApp(application.applicationID))
        return alone;
    const DisplayInfo* best = nullptr;
    long long bestArea = 0;
    for (const auto& display : content.displays) {
        const long long area = display.frame.intersection(window.frame).area();
        if (!best) {
            best = &display;
            bestArea = area;
        } else if (area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    if (!best) return alone;
    CaptureFilter filter{CaptureFilter::Style::display, *best, {}, {application}, {}, false};
    return {std::move(filter), application, window.id};
}

std::string RecordingSources::sourceName(const std::optional<CaptureFilter>& filter) {
    if (!filter) return localized("Full screen");
    switch (filter->style) {
    case CaptureFilter::Style::application:
        if (!filter->includedApplications.empty() && !filter->includedApplications.front().name.empty())
            return filter->includedApplications.front().name;
        return localized("App");
    case CaptureFilter::Style::window:
        if (!filter->includedWindows.empty()) {
            const WindowInfo& window = filter->includedWindows.front();
            if (!window.application.name.empty()) return window.application.name;
            if (!window.title.empty()) return window.title;
        }
        return localized("Window");
    case CaptureFilter::Style::display: return localized("Full screen");
    }
    return localized("Full screen");
}

std::optional<RecordingSources::SourceApp> RecordingSources::sourceApp(const std::optional<CaptureFilter>& filter) {
    if (!filter || filter->style == CaptureFilter::Style::display) return std::nullopt;
    const ApplicationInfo* application = nullptr;
    if (!filter->includedApplications.empty())
        application = &filter->includedApplications.front();
    else if (!filter->includedWindows.empty())
        application = &filter->includedWindows.front().application;
    if (!application || (application->name.empty() && application->applicationID.empty())) return std::nullopt;
    return SourceApp{application->name, application->applicationID};
}

std::vector<std::string> RecordingSources::windowTitles(const std::optional<CaptureFilter>& filter,
                                                        ScreenSource& screens) {
    if (!filter || filter->style == CaptureFilter::Style::display) return {};
    std::vector<std::string> titles;
    for (const auto& window : filter->includedWindows)
        if (!window.title.empty()) titles.push_back(window.title);
    if (!titles.empty()) return titles;
    const auto app = sourceApp(filter);
    if (!app || app->bundleID.empty()) return {};
    try {
        const auto content = screens.shareableContent(WindowScope::includingOffScreen);
        for (const auto& window : content.windows)
            if (window.application.applicationID == app->bundleID && !window.title.empty())
                titles.push_back(window.title);
    } catch (const std::exception&) {
        return {};
    }
    return titles;
}

std::optional<DisplayID> RecordingSources::displayUnderMouse(ScreenSource& screens) {
    try {
        const auto content = screens.shareableContent(WindowScope::onScreenOnly);
        if (content.displays.empty()) return std::nullopt;
        if (const auto pointer = screens.pointer()) {
            for (const auto& display : content.displays)
                if (display.frame.contains(pointer->x, pointer->y)) return display.id;
        }
        for (const auto& display : content.displays)
            if (display.primary) return display.id;
        return content.displays.front().id;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<MeetingCaptureTarget::Window> RecordingSources::onScreenWindows(ScreenSource& screens) {
    std::vector<MeetingCaptureTarget::Window> windows;
    try {
        const auto content = screens.shareableContent(WindowScope::onScreenOnly);
        for (const auto& window : content.windows) {
            if (window.layer != 0 || window.application.applicationID.empty()) continue;
            windows.push_back(
                {window.id, window.application.applicationID, window.title, static_cast<double>(window.frame.area())});
        }
    } catch (const std::exception&) {
        return {};
    }
    return windows;
}

std::string RecordingSources::startFailureMessage(const std::exception_ptr& error) {
    if (auto message = userMessageOf(error); message && !message->empty()) return *message;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ScreenRecorderError& declined) {
        if (declined.code() == ScreenRecorderError::declinedCode)
            return localized("Allow Screen Recording for Tovrin, then try again");
    } catch (...) {
    }
    return localized("Could not start the recording");
}

std::string RecordingSources::startFailureText(const std::exception_ptr& error) {
    const std::string message = startFailureMessage(error);
    const std::string detail = errorDetail(error);
    if (detail.starts_with(message + " (")) return message;
    return message + "\n\n" + detail;
}

bool RecordingSources::isDiskFull(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const MediaWriterError& failure) {
        return failure.systemError() == ENOSPC || failure.systemError() == EDQUOT;
    } catch (const std::system_error& failure) {
        return failure.code() == std::errc::no_space_on_device ||
               failure.code() == std::error_code(EDQUOT, std::generic_category());
    } catch (...) {
    }
    return false;
}

std::string RecordingSources::stopAdvice(const std::exception_ptr& error) {
    if (!isDiskFull(error)) return {};
    return localized("Free some space on the disk that holds the recordings, then start a new "
                     "recording.");
}

std::string RecordingSources::errorDetail(const std::exception_ptr& error) {
    const std::string description = isDiskFull(error) ? localized("the disk is full") : describeError(error);
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ScreenRecorderError& failure) {
        return description + " (ScreenRecorderError " + std::to_string(failure.code()) + ")";
    } catch (const ScreenCaptureError& failure) {
        return description + " (ScreenCaptureError " + std::to_string(static_cast<int>(failure.errorCase())) + ")";
    } catch (const AudioSourceError& failure) {
        return description + " (AudioSourceError " + std::to_string(static_cast<int>(failure.errorCase())) + ")";
    } catch (const MediaWriterError& failure) {
        return description + " (MediaWriterError " + std::to_string(static_cast<int>(failure.errorCase())) + ")";
    } catch (const std::system_error& failure) {
        return description + " (" + failure.code().category().name() + " " + std::to_string(failure.code().value()) +
               ")";
    } catch (...) {
    }
    return description + " (Tovrin 0)";
}

} // namespace tovrin
