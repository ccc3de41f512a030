// Speed and memory of the Whisper engine, never run by the tests.
//
//   whisper_bench [-t THREADS] [-s tiny,base,small] [-w f16|f32|q8_0|q5_0] [-d SECONDS,...]
//                 [-nf] [-nt] [-p "PEER COMMAND"]
//       random-weight models of the published shapes: load time, log-mel time, encoder time for
//       one 30-second window and decoder time per token, with the machine's sgemm rate and the
//       encoder's ratio to the time its matrix work would take at that rate; then, for each
//       duration of -d (120 s unless told; 0 for none), the peak resident memory of a fresh
//       process that transcribes that much audio, beside the same run of the peer command
//   whisper_bench -m FILE [-t THREADS] [-d SECONDS,...] [-nf] [-nt] [-p "PEER COMMAND"]
//       the same figures for any model file; prints, among them, one per line,
//       "encode time = X ms", "decode time = Y ms per token" and "mel time = Z ms"
//
// The encoder's time includes the cross-attention keys and values that the text decoder needs
// once per window, and its operation count does too (two per multiply-add). Each time is the
// median of its rounds; a decoder round is 256 single-token steps at positions 1-256 after the
// start tokens, and the figure is their mean; the sampling time is the sampler's own part of
// each step of a decode with timestamps.
//
// The peer command is split at spaces; {model}, {audio} (a 16 kHz mono 16-bit WAV file) and
// {threads} in it are replaced. Ours decodes greedily, falls back to higher temperatures as
// Whisper does (unless -nf), and gives segment timestamps (none with -nt), so the peer must be
// asked for the same work: for whisper-cli, whose default is a beam search of 5, that is
//   -p "whisper-cli -m {model} -f {audio} -t {threads} -bs 1 -bo 1 -nf -nt"   with -nf -nt here
// (-nf turns the fallback off on both sides, -nt the timestamps). Both are left out for a
// like-for-like figure: with random weights each engine's fallbacks and timestamps follow its
// own outputs, so with the fallback the two sides decode different amounts, and with the
// timestamps each moves through the audio in windows of its own lengths; without them both
// step through the audio in whole 30-second windows. The memory line names both sides' work,
// the peer's as its whole command, and the line under it each side's decode: ours as encoder
// windows, decoder steps and fallbacks, the peer's from its own closing counts (whisper-cli's
// timing lines), or else the last line it printed. The ratios ours/theirs of peak memory and
// time are printed only when the peer ran as many encoder windows as ours (or printed no count
// of them, which the line says).

#include "PeerCommand.hpp"
#include "Whisper/Matmul.hpp"
#include "Whisper/ModelWriter.hpp"
#include "Whisper/Whisper.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace whisper = tovrin::whisper;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Shape {
    const char* name;
    int state, heads, layers;
};

constexpr Shape shapes[] = {{"tiny", 384, 6, 4}, {"base", 512, 8, 6}, {"small", 768, 12, 12}};

// A cheap deterministic pseudo-random value in about [-0.05, 0.05].
float noise(const std::string& name, std::size_t index) {
    std::uint64_t x = std::hash<std::string>{}(name) ^ (index * 0x9e3779b97f4a7c15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    const float unit = static_cast<float>(x & 0xffffff) / static_cast<float>(0xffffff);
    if (name.ends_with("_ln.weight") || name.ends_with("ln_post.weight") || name == "decoder.ln.weight") return 1.0f;
    return (unit - 0.5f) * 0.1f;
}

std::vector<float> testAudio(std::size_t samples) {
    std::vector<float> audio(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / whisper::sampleRate;
        audio[i] = static_cast<float>(0.2 * std::sin(2 * 3.14159265 * (200 + 50 * std::sin(t)) * t) *
                                      (0.5 + 0.5 * std::sin(2 * 3.14159265 * 3 * t)));
    }
    return audio;
}

// The best sgemm rate, in operations per second, of a 2048³ product at the given thread count:
// OpenBLAS's own threads, or the engine's tiling of single-threaded calls, whichever is faster.
struct GemmRate {
    double openBlas = 0.0;
    double tiled = 0.0;
    double best() const { return std::max(openBlas, tiled); }
};

GemmRate measureGemm(int threads, bool withOpenBlasThreads) {
    constexpr int n = 2048;
    std::vector<float> a(static_cast<std::size_t>(n) * n), c(static_cast<std::size_t>(n) * n);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i % 17) * 0.01f;
    whisper::Matrix b(whisper::TensorType::f32, n, n);
    std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
    const double operations = 2.0 * n * n * static_cast<double>(n);
    GemmRate rate;

    if (withOpenBlasThreads) {
        openblas_set_num_threads(threads);
        for (int round = 0; round < 8; ++round) {
            const auto start = Clock::now();
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, n, 1.0f, a.data(), n, b.floats(), n, 0.0f,
                        c.data(), n);
            if (round > 0) rate.openBlas = std::max(rate.openBlas, operations / (millisecondsSince(start) / 1000.0));
        }
        openblas_set_num_threads(1);
        return rate;
    }

    whisper::ThreadPool pool(threads);
    whisper::Matmul matmul;
    for (int round = 0; round < 8; ++round) {
        const auto start = Clock::now();
        matmul.multiply(pool, a.data(), n, n, b, nullptr, c.data(), n);
        if (round > 0) rate.tiled = std::max(rate.tiled, operations / (millisecondsSince(start) / 1000.0));
    }
    return rate;
}

struct Figures {
    double load = 0, mel = 0, encoder = 0, cross = 0, token = 0, sampling = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

Figures measure(const std::filesystem::path& file, int threads) {
    Figures figures;
    auto start = Clock::now();
    const auto model = whisper::Model::load(file);
    figures.load = millisecondsSince(start);
    whisper::Decoder decoder(model, {.threads = threads});
    const std::vector<float> audio = testAudio(whisper::windowSamples);

    constexpr int rounds = 8;
    std::vector<double> mel, encoder, cross;
    whisper::AudioFeatures features;
    for (int round = 0; round < rounds; ++round) {
        start = Clock::now();
        const whisper::LogMel spectrogram = decoder.logMel(audio);
        mel.push_back(millisecondsSince(start));
        start = Clock::now();
        features = decoder.encode(spectrogram);
        encoder.push_back(millisecondsSince(start));
        start = Clock::now();
        decoder.setAudio(features);
        cross.push_back(millisecondsSince(start));
    }
    figures.mel = median(mel);
    figures.encoder = median(encoder);
    figures.cross = median(cross);

    const whisper::SpecialTokens& special = model->tokenizer().special();
    std::vector<whisper::Token> prompt{special.startOfTranscript};
    if (model->isMultilingual()) prompt.insert(prompt.end(), {special.firstLanguage, special.transcribe});
    prompt.push_back(special.noTimestamps);
    constexpr int tokens = 256;
    std::vector<double> perToken;
    for (int round = 0; round < 3; ++round) {
        decoder.truncate(0);
        decoder.decode(prompt);
        start = Clock::now();
        for (int i = 0; i < tokens; ++i) {
            const whisper::Token token = 1000 + 37 * i;
            decoder.decode(std::span(&token, 1));
        }
        perToken.push_back(millisecondsSince(start) / tokens);
    }
    figures.token = median(perToken);

    // The sampler's own share of a step with timestamps: the logit rules, the choice and the
    // log-probability, over one window of 64 steps at temperature 0.
    whisper::TranscribeOptions options;
    options.temperatureFallbackCount = 0;
    options.sampleLength = 64;
    std::vector<double> perStep;
    for (int round = 0; round < 3; ++round) {
        const auto results = decoder.transcribe(audio, options);
        const whisper::Timings& timings = results.front().timings;
        if (timings.decodingLoops > 0) perStep.push_back(timings.sampling * 1000.0 / timings.decodingLoops);
    }
    if (!perStep.empty()) figures.sampling = median(perStep);
    return figures;
}

// ---- peak memory of one transcription, in fresh processes ----------------------------------

void writeWave(const std::filesystem::path& file, const std::vector<float>& samples) {
    std::ofstream out(file, std::ios::binary);
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put(36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(whisper::sampleRate, 4);
    put(whisper::sampleRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(dataBytes, 4);
    for (float sample : samples) {
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        put(static_cast<std::uint16_t>(value), 2);
    }
}

// The samples of a WAV file as writeWave makes them.
std::vector<float> readWave(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t header = 44;
    std::vector<float> samples;
    for (std::size_t i = header; i + 1 < bytes.size(); i += 2) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                     (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        samples.push_back(static_cast<float>(value) / 32768.0f);
    }
    return samples;
}

// The child's side: one whole transcription with the default options (without the temperature
// fallback or the timestamps when told), then its work on standard output, as "windows W
// steps S fallbacks F": encoder passes, decoder steps (tokens sampled, over every attempt) and
// attempts repeated at a higher temperature.
int transcribeOnce(const std::string& modelFile, const std::string& audioFile, int threads, bool fallback,
                   bool timestamps) {
    const std::vector<float> samples = readWave(audioFile);
    whisper::Decoder decoder(whisper::Model::load(modelFile), {.threads = threads});
    whisper::TranscribeOptions options;
    if (!fallback) options.temperatureFallbackCount = 0;
    options.timestamps = timestamps;
    const auto results = decoder.transcribe(samples, options);
    whisper::Timings work;
    for (const auto& result : results) {
        work.encoderRuns += result.timings.encoderRuns;
        work.decodingLoops += result.timings.decodingLoops;
        work.fallbackCount += result.timings.fallbackCount;
    }
    std::printf("windows %lld steps %lld fallbacks %lld\n", static_cast<long long>(work.encoderRuns),
                static_cast<long long>(work.decodingLoops), static_cast<long long>(work.fallbackCount));
    return results.empty() ? 1 : 0;
}

struct Run {
    bool ran = false;
    double peakMiB = 0;
    double seconds = 0;
};

// Runs a program and reads its peak resident memory from the kernel's accounting. The kernel
// starts a child's peak at its parent's when the child execs from the parent's memory, so this
// runs in a small process of its own (measureFresh), never in the one that built the models.
// The program's standard output and error go to `output`.
Run spawnAndMeasure(const std::string& output, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const auto started = Clock::now();
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {true, static_cast<double>(usage.ru_maxrss) / 1024.0, millisecondsSince(started) / 1000.0};
}

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The measurement of `arguments`, made by a fresh small copy of this program; what the program
// printed is put in `printed`.
Run measureFresh(const std::vector<std::string>& arguments, std::string& printed) {
    const std::filesystem::path output = std::filesystem::temp_directory_path() /
                                         ("whisper-bench-" + std::to_string(getpid()) + "-output.txt");
    std::string command =
        quoted(std::filesystem::read_symlink("/proc/self/exe").string()) + " --peak " + quoted(output.string());
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    Run run;
    int ran = 0;
    if (std::fscanf(pipe, "%d %lf %lf", &ran, &run.peakMiB, &run.seconds) != 3) ran = 0;
    pclose(pipe);
    run.ran = ran != 0;
    std::ifstream in(output);
    printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    return run;
}

std::vector<std::string> peerArguments(const std::string& command, const std::string& model, const std::string& audio,
                                       int threads) {
    return tovrin::bench::expandPeerCommand(
        command, {{"{model}", model}, {"{audio}", audio}, {"{threads}", std::to_string(threads)}});
}

void reportMemory(const std::filesystem::path& model, const std::vector<int>& durations, int threads,
                  const std::string& peer, bool fallback, bool timestamps) {
    for (int seconds : durations) {
        const std::filesystem::path audio = std::filesystem::temp_directory_path() /
                                            ("whisper-bench-" + std::to_string(getpid()) + "-" +
                                             std::to_string(seconds) + ".wav");
        writeWave(audio, testAudio(static_cast<std::size_t>(seconds) * whisper::sampleRate));
        std::string ourOutput, theirOutput;
        const Run ours = measureFresh({std::filesystem::read_symlink("/proc/self/exe").string(), "--transcribe",
                                       model.string(), audio.string(), std::to_string(threads),
                                       fallback ? "fallback" : "no-fallback",
                                       timestamps ? "timestamps" : "no-timestamps"},
                                      ourOutput);
        const Run theirs = peer.empty() ? Run{}
                                        : measureFresh(peerArguments(peer, model.string(), audio.string(), threads),
                                                       theirOutput);
        std::filesystem::remove(audio);
        if (!ours.ran) {
            std::printf("peak memory, %d s transcription: ours failed\n", seconds);
            continue;
        }
        // With random weights each engine's timestamps follow its own outputs, so with timestamps
        // each side may move through the audio in windows of its own lengths: a ratio is printed
        // only when the two ran as many encoder windows, and each side's work is printed beside
        // its figures.
        long long windows = 0, steps = 0, fallbacks = 0;
        const bool ourWork =
            std::sscanf(ourOutput.c_str(), "windows %lld steps %lld fallbacks %lld", &windows, &steps, &fallbacks) == 3;
        std::printf("peak memory, %d s transcription = ours %.1f MiB (%.1f s)", seconds, ours.peakMiB, ours.seconds);
        if (peer.empty()) {
            std::printf(", peer missing (give one with -p)\n");
        } else if (!theirs.ran) {
            std::printf(", peer failed to run\n");
        } else {
            std::printf(", peer %.1f MiB (%.1f s)", theirs.peakMiB, theirs.seconds);
            const std::optional<int> theirWindows = tovrin::bench::peerEncoderWindows(theirOutput);
            if (ourWork && theirWindows && *theirWindows != windows) {
                std::printf(", no ratio: different work (ours %lld encoder windows, the peer's %d)\n", windows,
                            *theirWindows);
            } else {
                std::printf(", ours/theirs %.2f memory, %.2f time%s\n", ours.peakMiB / theirs.peakMiB,
                            ours.seconds / theirs.seconds,
                            theirWindows ? "" : " (the peer printed no count of its encoder windows)");
            }
        }
        std::printf("  compared: ours greedy, %s, %s, %d threads",
                    fallback ? "temperature fallback" : "no temperature fallback",
                    timestamps ? "segment timestamps" : "no timestamps", threads);
        if (!peer.empty()) {
            std::string command;
            for (const std::string& argument : peerArguments(peer, "{model}", "{audio}", threads))
                command += (command.empty() ? "" : " ") + argument;
            std::printf("; peer `%s`", command.c_str());
        }
        std::printf("\n");
        if (ourWork)
            std::printf("  work: ours %lld encoder windows, %lld decoder steps, %lld temperature fallbacks\n", windows,
                        steps, fallbacks);
        if (!peer.empty() && (theirs.ran || !theirOutput.empty()))
            std::printf("  work: peer %s\n", tovrin::bench::describePeerWork(theirOutput).c_str());
    }
}

int usage() {
    std::fprintf(stderr, "usage: whisper_bench [-t THREADS] [-s tiny,base,small] [-w f16|f32|q8_0|q5_0] "
                         "[-d SECONDS,...] [-nf] [-nt] [-p \"PEER COMMAND\"]\n"
                         "       whisper_bench -m FILE [-t THREADS] [-d SECONDS,...] [-nf] [-nt] [-p \"PEER COMMAND\"]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--peak") {
        const Run run = spawnAndMeasure(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        std::printf("%d %.3f %.3f\n", run.ran ? 1 : 0, run.peakMiB, run.seconds);
        return 0;
    }
    if (argc == 7 && std::string(argv[1]) == "--transcribe") {
        whisper::useSingleThreadedBlas();
        return transcribeOnce(argv[2], argv[3], std::atoi(argv[4]), std::string(argv[5]) == "fallback",
                              std::string(argv[6]) == "timestamps");
    }
    std::string modelFile;
    std::string peer;
    std::vector<int> durations{120};
    std::string sizes = "tiny,base,small";
    std::string weightName = "f16";
    int threads = 8;
    bool fallback = true;
    bool timestamps = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-nf") {
            fallback = false;
            continue;
        }
        if (argument == "-nt") {
            timestamps = false;
            continue;
        }
        if (i + 1 >= argc) return usage();
        if (argument == "-m") {
            modelFile = argv[++i];
        } else if (argument == "-t") {
            threads = std::atoi(argv[++i]);
        } else if (argument == "-s") {
            sizes = argv[++i];
        } else if (argument == "-w") {
            weightName = argv[++i];
        } else if (argument == "-p") {
            peer = argv[++i];
        } else if (argument == "-d") {
            durations.clear();
            std::istringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                if (const int seconds = std::atoi(item.c_str()); seconds > 0) durations.push_back(seconds);
            }
        } else {
            return usage();
        }
    }
    if (threads < 1) return usage();
    whisper::useSingleThreadedBlas();
    if (!modelFile.empty()) {
        try {
            whisper::Model::load(modelFile);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "whisper_bench: %s\n", error.what());
            return 1;
        }
    }

    // The machine's rate is measured first with the engine's tiles and last with OpenBLAS's own
    // threads, whose idle threads would otherwise spin beside the engine's.
    GemmRate gemm = measureGemm(threads, false);
    std::printf("threads = %d\n", threads);

    struct Row {
        std::string name;
        double operations;
        Figures figures;
    };
    std::vector<Row> rows;
    auto report = [&](const std::string& name, const whisper::Model& model, const Figures& f) {
        const whisper::HyperParameters& h = model.hyperParameters();
        std::printf("load time = %.1f ms\n", f.load);
        std::printf("mel time = %.1f ms\n", f.mel);
        std::printf("encode time = %.1f ms (median of 8 passes over one 30 s window)\n", f.encoder + f.cross);
        std::printf("decode time = %.3f ms per token (mean of 256 steps at positions 1-256, median of 3 rounds)\n",
                    f.token);
        std::printf("sampling time = %.3f ms per step with timestamps (logit rules, choice and log-probability, "
                    "median of 3 windows)\n",
                    f.sampling);
        // A 30-second window of speech holds about a hundred tokens.
        std::printf("real-time factor = %.3f (one 30 s window with 100 tokens)\n",
                    (f.mel + f.encoder + f.cross + 100.0 * f.token) / 30000.0);
        rows.push_back({name, whisper::AudioEncoder::operations(h) + whisper::TextDecoder::crossOperations(h), f});
    };
    auto ratios = [&] {
        gemm.openBlas = measureGemm(threads, true).openBlas;
        std::printf("\nsgemm rate = %.1f GFLOP/s at %d threads (the better of OpenBLAS's threads %.1f and the engine's "
                    "tiles %.1f, 2048^3)\n",
                    gemm.best() / 1e9, threads, gemm.openBlas / 1e9, gemm.tiled / 1e9);
        for (const Row& row : rows) {
            const double bound = row.operations / gemm.best() * 1000.0;
            const Figures& f = row.figures;
            std::printf("%s encoder: %.1f GFLOP, GEMM-bound %.1f ms, measured %.1f ms (layers %.1f + cross-attention "
                        "keys and values %.1f), ratio %.2f\n",
                        row.name.c_str(), row.operations / 1e9, bound, f.encoder + f.cross, f.encoder, f.cross,
                        (f.encoder + f.cross) / bound);
        }
    };

    if (!modelFile.empty()) {
        try {
            const Figures figures = measure(modelFile, threads);
            report(modelFile, *whisper::Model::load(modelFile), figures);
            reportMemory(modelFile, durations, threads, peer, fallback, timestamps);
            ratios();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "whisper_bench: %s\n", error.what());
            return 1;
        }
        return 0;
    }

    whisper::TensorType weightType = whisper::TensorType::f16;
    if (weightName == "f32")
        weightType = whisper::TensorType::f32;
    else if (weightName == "q8_0")
        weightType = whisper::TensorType::q8_0;
    else if (weightName == "q5_0")
        weightType = whisper::TensorType::q5_0;
    else if (weightName != "f16")
        return usage();

    for (const Shape& shape : shapes) {
        if (sizes.find(shape.name) == std::string::npos) continue;
        whisper::HyperParameters h{.vocabularySize = 51864,
                                   .audioContext = 1500,
                                   .audioState = shape.state,
                                   .audioHeads = shape.heads,
                                   .audioLayers = shape.layers,
                                   .textContext = 448,
                                   .textState = shape.state,
                                   .textHeads = shape.heads,
                                   .textLayers = shape.layers,
                                   .melBins = 80,
                                   .fileType = 1};
        const std::vector<std::byte> bytes = whisper::writeModelFile(whisper::describeModel(h, weightType, noise));
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("whisper-bench-" + std::to_string(getpid()) + ".bin");
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::printf("\n== %s (%s weights, %.0f MB) ==\n", shape.name, weightName.c_str(), bytes.size() / 1e6);
        const Figures figures = measure(file, threads);
        report(shape.name, *whisper::Model::load(file), figures);
        reportMemory(file, durations, threads, peer, fallback, timestamps);
        std::filesystem::remove(file);
    }
    ratios();
    return 0;
}
