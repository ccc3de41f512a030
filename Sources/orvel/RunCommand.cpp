#include "orvel/RunCommand.hpp"

#include <CLI/CLI.hpp>

#include <memory>

#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/SingleInstance.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelUI/App/Daemon.hpp"
#include "OrvelUI/App/QtAlertPresenter.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"

#include <QApplication>

namespace tovrin {
namespace {

// A value check that accepts exactly the raw values of `Enum` (capitals count).
template <class Enum>
CLI::Validator rawValueCheck() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (fromRawValue<Enum>(value)) return {};
            return "invalid value '" + value + "': expected one of: " + joinedRawValues<Enum>(", ");
        },
        "", "");
}

// The fields of one `run`, filled by the parser.
struct RunOptions {
    bool skipDoctor = false;
    bool debugHotkey = false;
    bool dumpWav = false;
    bool noOverlay = false;
    std::string model;
    std::string injectMode = std::string(rawValue(InjectMode::paste));
    std::string capture = std::string(rawValue(CaptureMode::hal));
    std::string hotkey;
    CLI::Option* modelOption = nullptr;
    CLI::Option* hotkeyOption = nullptr;

    void define(CLI::App& command) {
        command.add_flag("--skip-doctor", skipDoctor, "Skip permission checks at startup.");
        command.add_flag("--debug-hotkey", debugHotkey, "Print each modifier change the hotkey tap sees (debug).");
        command.add_flag("--dump-wav", dumpWav,
                         "Write each capture to ~/.cache/tovrin/last-capture.wav for inspection.");
        command.add_flag("--no-overlay", noOverlay, "Disable the on-screen recording overlay.");
        modelOption = command.add_option("--model", model, "Model id to use. Defaults to the recommended model.")
                          ->option_text("<model>");
        command
            .add_option("--inject-mode", injectMode,
                        "How text is inserted: paste (default; borrows the clipboard and restores it) or "
                        "type-unicode.")
            ->option_text("<inject-mode>")
            ->check(rawValueCheck<InjectMode>());
        command.add_option("--capture", capture, RunCommand::captureHelp())
            ->option_text("<capture>")
            ->check(rawValueCheck<CaptureMode>());
        hotkeyOption = command.add_option("--hotkey", hotkey, RunCommand::hotkeyHelp())
                           ->option_text("<hotkey>")
                           ->check(rawValueCheck<HotkeyKey>());
    }

    DaemonOptions daemonOptions() const {
        return DaemonOptions{
            .skipDoctor = skipDoctor,
            .debugHotkey = debugHotkey,
            .dumpWav = dumpWav,
            .noOverlay = noOverlay,
            .model = modelOption->count() > 0 ? std::optional(model) : std::nullopt,
            .injectMode = *fromRawValue<InjectMode>(injectMode),
            .captureMode = *fromRawValue<CaptureMode>(capture),
            .hotkey = hotkeyOption->count() > 0 ? fromRawValue<HotkeyKey>(hotkey) : std::nullopt,
        };
    }
};

void run(const RunOptions& options, const RunCommand::Actions& actions) {
    if (!actions.claimSingleInstance()) {
        if (const auto& url = AppLaunch::launchArguments().url; url && url->size() > SingleInstance::longestURL) {
            Log::error("The link is too long to hand to the running Tovrin (more than 64 KiB); it was not opened.");
            throw SilentExit(1);
        }
        // Not every desktop has a tray: the window's menu holds the same Quit.
        Log::error(RunCommand::alreadyRunning);
        throw SilentExit(1);
    }
    try {
        actions.runDaemon(options.daemonOptions());
    } catch (const StartupFailure& failure) {
        Log::error(failure.message());
        actions.presentStartupFailure(failure);
        throw SilentExit(failure.exitCode());
    }
}

} // namespace

std::string RunCommand::captureHelp() {
    std::string help = "How dictation opens the microphone on PulseAudio: ";
    for (const auto& [mode, name] : RawValues<CaptureMode>::cases) {
        if (mode != RawValues<CaptureMode>::cases.front().first) help += "; ";
        help += std::string(name);
        switch (mode) {
        case CaptureMode::hal: help += " (the default) opens a record stream at each start"; break;
        case CaptureMode::prepared:
            help += " keeps one open between dictations, so the first words come sooner";
            break;
        case CaptureMode::engine: help += " records through the blocking API on a thread of its own"; break;
        }
    }
    return help + ".";
}

std::string RunCommand::hotkeyHelp() {
    // The values are those settings files keep; each names the key it is on a PC keyboard.
    std::string help = "Push-to-talk key for this run only, overriding Settings: ";
    for (const auto& [key, name] : RawValues<HotkeyKey>::cases) {
        if (key != RawValues<HotkeyKey>::cases.front().first) help += ", ";
        help += std::string(name);
        if (key == HotkeyKey::fn) help += " (only where the keyboard reports its Fn key)";
        else help += " (" + displayName(key) + (key == defaultHotkeyKey ? ", the default)" : ")");
    }
    return help + ".";
}

void RunCommand::add(CommandTable& table, Actions actions) {
    auto options = std::make_shared<RunOptions>();
    auto& command = table.add("run", abstract, CommandTable::Visibility::shown,
                              [options, actions = std::move(actions)] { run(*options, actions); });
    options->define(command);
}

RunCommand::Actions RunCommand::Actions::program() {
    return {
        .claimSingleInstance = [] { return AppLaunch::claimSingleInstance(); },
        .runDaemon = [](const DaemonOptions& options) { Daemon::run(options); },
        .presentStartupFailure =
            [](const StartupFailure& failure) {
                // Only the application shows an alert; it needs an application object of its own,
                // since the daemon's went when the start failed.
                if (!AppLaunch::isApp() || (!QCoreApplication::instance() && !Daemon::canShowWindows())) return;
                int count = 1;
                char name[] = "tovrin";
                char* values[] = {name, nullptr};
                std::unique_ptr<QApplication> application;
                if (!QCoreApplication::instance()) application = std::make_unique<QApplication>(count, values);
                QApplication::setWindowIcon(applicationIcon());
                QtAlertPresenter presenter;
                AppLaunch::setAlertPresenter(&presenter);
                AppLaunch::presentStartupFailure(failure);
                AppLaunch::setAlertPresenter(nullptr);
            },
    };
}

} // namespace tovrin
