#pragma once

// The options and results of a whole decode (Decoder::transcribe). Every option has its
// Whisper meaning; the defaults are the values the product decodes with.

#include "Whisper/Tokenizer.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper {

enum class Task { transcribe, translate };

// Audio read in order a buffer at a time: each call hands every sample from the first on to
// `onBuffer`, which returns false to end the pass there. Long audio is read this way twice, once
// to chunk it and once to decode it, instead of being held whole.
using AudioPass = std::function<void(const std::function<bool(std::span<const float>)>& onBuffer)>;

enum class Chunking {
    none,          // windows follow the timestamps the model predicts, as Whisper seeks
    voiceActivity, // long audio is first cut at silences into chunks of at most 30 s
};

struct Segment {
    int id = 0;         // position in its result
    double start = 0.0; // seconds from the start of the samples
    double end = 0.0;
    std::string text; // with "<|…|>" timestamp tokens unless skipSpecialTokens
    std::vector<Token> tokens;
    float temperature = 0.0f;
    float averageLogProbability = 0.0f;
    float compressionRatio = 0.0f;
    float noSpeechProbability = 0.0f;
};

// Seconds spent and work done. The durations do not overlap, except fullPipeline (everything),
// sampling and fallback (parts of decoding).
struct Timings {
    double audioProcessing = 0.0; // voice-activity chunking
    double logMel = 0.0;
    double encoding = 0.0;  // audio encoder and the cross-attention keys and values
    double windowing = 0.0; // window bookkeeping: seeking, splitting into segments
    double decoding = 0.0;  // text decoder steps and sampling
    double sampling = 0.0;  // the part of decoding spent on the logit rules and choosing the token
    double fallback = 0.0;
    double fullPipeline = 0.0;
    std::int64_t fallbackCount = 0; // decodes repeated at a higher temperature
    std::int64_t encoderRuns = 0;
    std::int64_t decodingLoops = 0; // tokens sampled, over all attempts
};

struct TranscriptionResult {
    std::string text; // the segment texts joined
    std::vector<Segment> segments;
    std::string language; // the code decoded in
    double start = 0.0;   // where this result's audio begins in the samples, in seconds
    double duration = 0.0;
    Timings timings;
};

struct TranscribeOptions {
    Task task = Task::transcribe;
    // The language code; absent: detected when detectLanguage is set, else the model's default
    // (English). English-only models always decode English.
    std::optional<std::string> language;
    bool detectLanguage = false;
    // Temperature of the first attempt; each fallback raises it by the increment.
    float temperature = 0.0f;
    float temperatureIncrement = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // tokens sampled per window at most
    int topK = 5;           // above temperature 0, sampling is among the k most likely tokens
    // The start tokens (language, task, no-timestamps) are given rather than predicted.
    bool prefillPrompt = true;
    // Segment texts leave out the "<|…|>" timestamp tokens.
    bool skipSpecialTokens = false;
    bool timestamps = true;
    // The first timestamp may not be later than this many seconds.
    std::optional<double> maxInitialTimestamp;
    // Only these ranges are decoded: start, end, start, end, ... in seconds (an odd count ends
    // at the end of the audio); empty: everything.
    std::vector<double> clipTimestamps;
    // A segment that starts this close to the end of a full window is decoded again with the
    // next window, so that speech cut by the window's edge is not lost.
    double windowClipTime = 1.0;
    // Text tokens given to the decoder before each window (after <|startofprev|>); at most the
    // last half of the text context is used.
    std::vector<Token> promptTokens;
    // Tokens forced at the start of each window's text.
    std::vector<Token> prefixTokens;
    std::vector<Token> suppressTokens;
    // The first sampled token may not be a blank or the end of text.
    bool suppressBlank = false;
    // An attempt is decoded again at a higher temperature when its text compresses better than
    // this (repetition), its average log-probability is lower, or its first token's is lower.
    std::optional<double> compressionRatioThreshold = 2.4;
    std::optional<double> logProbabilityThreshold = -1.0;
    std::optional<double> firstTokenLogProbabilityThreshold = -1.5;
    // A window whose no-speech probability is above this, with a low average log-probability,
    // is silence: no segments.
    std::optional<double> noSpeechThreshold = 0.6;
    Chunking chunking = Chunking::none;
    // Called with each window's new segments while the decode goes on, on the thread that called
    // transcribe; times are from the start of the samples.
    std::function<void(std::span<const Segment>)> onSegments;
};

} // namespace tovrin::whisper
