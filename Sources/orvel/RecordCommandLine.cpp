#include "orvel/RecordCommandLine.hpp"

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <memory>

#include "OrvelCore/Capture/AudioRecorder.hpp"
#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "OrvelCore/Commands/RecordCommand.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelUI/App/LinuxCaptureStack.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {
namespace {

struct RecordOptions {
    double seconds = 5.0;
    bool noMicrophone = false;
    bool systemAudio = false;
    bool audio = false;
};

// A finite number of seconds above zero: a length of none would save a recording of one frame.
CLI::Validator secondsCheck() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            try {
                std::size_t used = 0;
                const double seconds = std::stod(value, &used);
                if (used == value.size() && std::isfinite(seconds) && seconds > 0) return {};
            } catch (const std::exception&) {
            }
            return "invalid value '" + value + "': expected a number of seconds above 0";
        },
        "", "");
}

// The finish of a run: the recorder's summary as the command counts it. The recorder is kept
// alive until its summary has arrived.
auto finishOf(std::shared_ptr<MediaRecorder> recorder) {
    return [recorder](std::function<void(RecordCommand::CaptureSummary)> finished) {
        recorder->finish([recorder, finished](MediaRecorder::Summary summary) {
            finished({summary.width, summary.height, summary.videoFrames, summary.droppedFrames,
                      summary.microphoneBuffers, summary.systemAudioBuffers});
        });
    };
}

// How the command hears that the recorder's capture stopped by itself (a full disk).
auto whenStoppedOf(std::shared_ptr<MediaRecorder> recorder) {
    return [recorder](std::function<void(std::exception_ptr)> stopped) {
        recorder->onStoppedUnexpectedly = std::move(stopped);
    };
}

// The screen or microphone recorder of one run, over the desktop's capture stack.
RecordCommand::Capture captureFor(const RecordCommand::Choices& choices, LinuxCaptureStack& stack, MainQueue& queue,
                                  Clock& clock) {
    const RecordingSettings defaults;
    if (choices.audioOnly) {
        auto recorder = std::make_shared<AudioRecorder>(stack.services(queue, clock));
        return {
            .start =
                [recorder](const std::filesystem::path& file, const RecordCommand::Choices&, Completion<void> started) {
                    started(Result<void>::capture([&] { recorder->start(file, std::nullopt); }));
                },
            .finish = finishOf(recorder),
            .whenStopped = whenStoppedOf(recorder),
        };
    }
    auto recorder = std::make_shared<ScreenRecorder>(stack.services(queue, clock));
    return {
        .start =
            [recorder, defaults](const std::filesystem::path& file, const RecordCommand::Choices& wanted,
                                 Completion<void> started) {
                ScreenRecorder::Options options;
                options.microphone = wanted.microphone;
                options.microphoneID = std::nullopt; // the system's default microphone
                options.systemAudio = wanted.systemAudio;
                options.framesPerSecond = defaults.framesPerSecond;
                options.maxDimension = defaults.maxDimension;
                recorder->start(file, options, std::move(started));
            },
        .finish = finishOf(recorder),
        .whenStopped = whenStoppedOf(recorder),
    };
}

} // namespace

void RecordCommandLine::add(CommandTable& table) {
    auto options = std::make_shared<RecordOptions>();
    auto& command = table.add("record", abstract, CommandTable::Visibility::shown, [options] {
        CommandProgram program;
        InterruptWatch interrupt;
        SystemClock clock;
        LinuxCaptureStack stack;
        FFmpegMediaReader reader;
        RecordCommand::record(options->seconds, !options->noMicrophone, options->systemAudio, options->audio,
                              {.mainQueue = program.queue(),
                               .reader = reader,
                               .makeCapture =
                                   [&](const RecordCommand::Choices& choices) {
                                       return captureFor(choices, stack, program.queue(), clock);
                                   },
                               .stop = interrupt.token()},
                              std::cout);
    });
    command.add_option("--seconds", options->seconds, "How long to record, in seconds.")
        ->option_text("<seconds>")
        ->capture_default_str()
        ->check(secondsCheck());
    command.add_flag("--no-microphone", options->noMicrophone, "Leave the microphone out.");
    command.add_flag("--system-audio", options->systemAudio, "Also record the system audio.");
    command.add_flag("--audio", options->audio, "Record the microphone alone, no screen (needs only the microphone).");
}

} // namespace tovrin
