// Speed of the Whisper engine, never run by the tests.
//
//   whisper_bench [-t THREADS] [-s tiny,base,small] [-w f16|f32|q8_0|q5_0]
//       random-weight models of the published shapes: load time, log-mel time, encoder time for
//       one 30-second window and decoder time per token, with the machine's sgemm rate and the
//       encoder's ratio to the time its matrix work would take at that rate
//   whisper_bench -m FILE [-t THREADS]
//       the same figures for any model file; prints, among them, one per line,
//       "encode time = X ms", "decode time = Y ms per token" and "mel time = Z ms"
//
// The encoder's time includes the cross-attention keys and values that the text decoder needs
// once per window, and its operation count does too (two per multiply-add).

#include "Whisper/Matmul.hpp"
#include "Whisper/ModelWriter.hpp"
#include "Whisper/Whisper.hpp"

#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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
    double load = 0, mel = 0, encoder = 0, cross = 0, token = 0;
};

Figures measure(const std::filesystem::path& file, int threads) {
    Figures figures;
    auto start = Clock::now();
    const auto model = whisper::Model::load(file);
    figures.load = millisecondsSince(start);
    whisper::Decoder decoder(model, {.threads = threads});
    const std::vector<float> audio = testAudio(whisper::windowSamples);

    // Best of several rounds: the figures of a machine that nothing else disturbs.
    constexpr int rounds = 8;
    figures.mel = figures.encoder = figures.cross = 1e30;
    whisper::AudioFeatures features;
    for (int round = 0; round < rounds; ++round) {
        start = Clock::now();
        const whisper::LogMel mel = decoder.logMel(audio);
        figures.mel = std::min(figures.mel, millisecondsSince(start));
        start = Clock::now();
        features = decoder.encode(mel);
        figures.encoder = std::min(figures.encoder, millisecondsSince(start));
        start = Clock::now();
        decoder.setAudio(features);
        figures.cross = std::min(figures.cross, millisecondsSince(start));
    }

    const whisper::SpecialTokens& special = model->tokenizer().special();
    std::vector<whisper::Token> prompt{special.startOfTranscript};
    if (model->isMultilingual()) prompt.insert(prompt.end(), {special.firstLanguage, special.transcribe});
    prompt.push_back(special.noTimestamps);
    constexpr int tokens = 64;
    figures.token = 1e30;
    for (int round = 0; round < 5; ++round) {
        decoder.truncate(0);
        decoder.decode(prompt);
        start = Clock::now();
        for (int i = 0; i < tokens; ++i) {
            const whisper::Token token = 1000 + 37 * i;
            decoder.decode(std::span(&token, 1));
        }
        figures.token = std::min(figures.token, millisecondsSince(start) / tokens);
    }
    return figures;
}

int usage() {
    std::fprintf(stderr, "usage: whisper_bench [-t THREADS] [-s tiny,base,small] [-w f16|f32|q8_0|q5_0]\n"
                         "       whisper_bench -m FILE [-t THREADS]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    std::string modelFile;
    std::string sizes = "tiny,base,small";
    std::string weightName = "f16";
    int threads = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return usage();
        if (argument == "-m") {
            modelFile = argv[++i];
        } else if (argument == "-t") {
            threads = std::atoi(argv[++i]);
        } else if (argument == "-s") {
            sizes = argv[++i];
        } else if (argument == "-w") {
            weightName = argv[++i];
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
        std::printf("encode time = %.1f ms\n", f.encoder + f.cross);
        std::printf("decode time = %.3f ms per token\n", f.token);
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
        std::filesystem::remove(file);
    }
    ratios();
    return 0;
}
