#include "OrvelCore/Dictation/SpoolRecovery.hpp"

#include <cstdio>
#include <cstring>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Dictation/ExclusiveRename.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

struct Recovery : std::enable_shared_from_this<Recovery> {
    SpoolRecovery::Inputs inputs;
    std::function<void(int)> done;
    std::size_t next = 0;
    int saved = 0;

    Recovery(SpoolRecovery::Inputs in, std::function<void(int)> finished)
        : inputs(std::move(in))
        , done(std::move(finished)) {}

    void handleNext() {
        if (next >= inputs.files.size()) {
            if (done) done(saved);
            return;
        }
        const fs::path original = inputs.files[next++];
        std::optional<std::string> bytes;
        try {
            bytes = readFile(original);
        } catch (const std::exception& error) {
            Log::info("recovery: cannot read " + original.filename().string() + " (" + error.what() +
                      "); kept for the next launch");
            handleNext();
            return;
        }
        if (!bytes) {
            handleNext();
            return;
        }
        std::vector<float> samples(bytes->size() / sizeof(float));
        if (!samples.empty()) std::memcpy(samples.data(), bytes->data(), samples.size() * sizeof(float));
        if (samples.size() < SpoolRecovery::shortestSamples) {
            removeDictationAudio(original);
            handleNext();
            return;
        }
        const int tried = SpoolRecovery::attempts(original);
        if (tried >= SpoolRecovery::attemptLimit) {
            const fs::path aside = original.parent_path() / (original.filename().string() + ".failed");
            if (renameExclusively(original, aside)) {
                Log::info("recovery: " + original.filename().string() + " failed " + std::to_string(tried) +
                          " times; set aside as " + aside.filename().string());
            }
            handleNext();
            return;
        }
        // The attempt is counted before it is made, so a crash during it counts too.
        fs::path file = SpoolRecovery::withAttempts(original, tried + 1);
        if (!renameExclusively(original, file)) file = original;
        const double length = static_cast<double>(samples.size()) / 16000.0;
        Log::info(formatted("recovery: dictation of %.1fs found; transcribing", length));
        auto self = shared_from_this();
        inputs.transcriber->transcribe(
            samples, inputs.context, [self, file, original, samples, length](Result<Transcript> result) mutable {
                if (!result.ok()) {
                    Log::info("recovery: transcription failed, kept for the next launch: " +
                              exceptionDescription(result.error()));
                    self->handleNext();
                    return;
                }
                self->process(0, std::move(result).value(), file, original, std::move(samples), length);
            });
    }

    void process(std::size_t index, Transcript transcript, fs::path file, fs::path original, std::vector<float> samples,
                 double length) {
        // Words meant for a password field pass only the steps that keep them on this computer.
        const bool secureField = AudioSpool::isSecureField(original);
        while (index < inputs.processors.size() && secureField && inputs.processors[index]->sendsTextOffDevice())
            ++index;
        if (index < inputs.processors.size()) {
            auto self = shared_from_this();
            const Transcript input = transcript;
            inputs.processors[index]->process(std::move(transcript), [self, index, input, file, original, samples,
                                                                      length](Result<Transcript> result) mutable {
                self->process(index + 1, result.ok() ? std::move(result).value() : input, file, original,
                              std::move(samples), length);
            });
            return;
        }
        keep(trimmed(transcript.text), file, original, std::move(samples), length);
    }

    void keep(const std::string& text, const fs::path& file, const fs::path& original, std::vector<float> samples,
              double length) {
        if (text.empty()) {
            Log::info("recovery: no words heard; audio deleted");
            removeDictationAudio(file);
            handleNext();
            return;
        }
        // Out of the way first: whatever happens next, this file is not recovered again.
        const fs::path recovered = file.parent_path() / (file.filename().string() + ".recovered");
        const fs::path kept = renameExclusively(file, recovered) ? recovered : file;
        FinishedDictation dictation;
        dictation.text = text;
        dictation.samples = std::move(samples);
        dictation.date = AudioSpool::date(original).value_or(inputs.clock.now());
        dictation.kept = FinishedDictation::Kept::voiceNote;
        // A password field's words come back as they would have been kept: marked, never in clear.
        dictation.reason = AudioSpool::isSecureField(original) ? SaveReason::secureField : SaveReason::recovered;
        const std::optional<std::string> note = inputs.keeper.keep(dictation);
        char line[160];
        std::snprintf(line, sizeof line, "recovery: saved to My dictations \u00B7 %.1fs audio \u00B7 %zu chars \u00B7 ",
                      length, Unicode::characterCount(text));
        Log::info(std::string(line) + (note ? "voice note" : "history only"));
        removeDictationAudio(kept);
        saved += 1;
        handleNext();
    }
};

} // namespace

int SpoolRecovery::attempts(const fs::path& file) {
    const std::string stem = file.stem().string();
    const std::size_t dash = stem.rfind("-a");
    if (dash == std::string::npos || dash + 2 >= stem.size()) return 0;
    int count = 0;
    for (std::size_t index = dash + 2; index < stem.size(); ++index) {
        if (stem[index] < '0' || stem[index] > '9') return 0;
        count = count * 10 + (stem[index] - '0');
        if (count > 1000) return 1000;
    }
    return count;
}

fs::path SpoolRecovery::withAttempts(const fs::path& file, int count) {
    std::string stem = file.stem().string();
    if (attempts(file) > 0) stem.erase(stem.rfind("-a"));
    return file.parent_path() / (stem + "-a" + std::to_string(count) + file.extension().string());
}

void recoverSpooledDictations(SpoolRecovery::Inputs inputs, std::function<void(int)> done) {
    auto recovery = std::make_shared<Recovery>(std::move(inputs), std::move(done));
    recovery->handleNext();
}

} // namespace tovrin
