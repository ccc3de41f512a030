// Whole decoding: Whisper's seek loop over 30-second windows, with temperature fallback, the
// timestamp rules, prompts and voice-activity chunking (Decoder::transcribe).

#include "Whisper/CompressionRatio.hpp"
#include "Whisper/DecodeError.hpp"
#include "Whisper/Decoder.hpp"
#include "Whisper/Kernels.hpp"
#include "Whisper/VoiceActivity.hpp"
#include "Whisper/WindowDecoder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace tovrin::whisper {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();
constexpr int framesPerTimestamp = 2; // 0.02 s per timestamp token, 0.01 s per frame
constexpr double secondsPerFrame = static_cast<double>(hopLength) / sampleRate;

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

} // namespace

WindowDecoder::WindowDecoder(Decoder& decoder, const TranscribeOptions& options, Token languageToken)
    : m_decoder(decoder)
    , m_tokenizer(decoder.tokenizer())
    , m_special(decoder.tokenizer().special())
    , m_options(options)
    , m_languageToken(languageToken)
    , m_random(0x5eed) {
    m_blank = m_tokenizer.encode(" ");
}

void WindowDecoder::prefill(Timings& timings) {
    const auto started = Clock::now();
    const HyperParameters& h = m_decoder.model().hyperParameters();
    std::vector<Token> before;
    if (!m_options.promptTokens.empty()) {
        before.push_back(m_special.startOfPrevious);
        const std::size_t keep =
            std::min<std::size_t>(m_options.promptTokens.size(), static_cast<std::size_t>(h.textContext / 2 - 1));
        before.insert(before.end(), m_options.promptTokens.end() - static_cast<std::ptrdiff_t>(keep),
                      m_options.promptTokens.end());
    }
    before.push_back(m_special.startOfTranscript);
    std::span<const float> logits = m_decoder.decode(before);
    // The no-speech probability is read at the start of transcript.
    {
        std::vector<float> probabilities(logits.begin(), logits.end());
        kernels::softmax(probabilities.data(), static_cast<int>(probabilities.size()));
        m_noSpeech = probabilities[static_cast<std::size_t>(m_special.noSpeech)];
    }
    const bool multilingual = m_tokenizer.isMultilingual();
    std::vector<Token> after;
    const Token task = m_options.task == Task::translate ? m_special.translate : m_special.transcribe;
    if (m_options.prefillPrompt) {
        if (multilingual) {
            after.push_back(m_languageToken);
            after.push_back(task);
        }
        if (!m_options.timestamps) after.push_back(m_special.noTimestamps);
    } else if (multilingual) {
        // The model names the language and the task itself.
        std::vector<float> scores(logits.begin(), logits.end());
        const Token language =
            m_special.firstLanguage + kernels::argmax(scores.data() + m_special.firstLanguage, m_special.languageCount);
        logits = m_decoder.decode(std::span(&language, 1));
        const Token predicted = logits[static_cast<std::size_t>(m_special.translate)] >
                                        logits[static_cast<std::size_t>(m_special.transcribe)]
                                    ? m_special.translate
                                    : m_special.transcribe;
        if (!m_options.timestamps) {
            after.push_back(predicted);
            after.push_back(m_special.noTimestamps);
        } else {
            logits = m_decoder.decode(std::span(&predicted, 1));
        }
        m_languageToken = language;
    } else if (!m_options.timestamps) {
        after.push_back(m_special.noTimestamps);
    }
    // The prefix gets at most half the context, and always leaves room to sample.
    const int used = m_decoder.decodedLength() + static_cast<int>(after.size());
    const std::size_t prefixRoom =
        static_cast<std::size_t>(std::max(0, std::min(h.textContext / 2 - 1, h.textContext - 1 - used)));
    const std::size_t prefixCount = std::min(m_options.prefixTokens.size(), prefixRoom);
    after.insert(after.end(), m_options.prefixTokens.begin(),
                 m_options.prefixTokens.begin() + static_cast<std::ptrdiff_t>(prefixCount));
    if (!after.empty()) logits = m_decoder.decode(after);
    m_firstLogits.assign(logits.begin(), logits.end());
    m_sampleBegin = m_decoder.decodedLength();
    timings.decoding += secondsSince(started);
}

// Whisper's logit rules: special tokens other than the end of text and timestamps are never
// sampled; with timestamps, they come in pairs, never decrease, begin the text, and win when
// together they are more likely than any single text token.
void WindowDecoder::filter(std::vector<float>& logits, const std::vector<Token>& sampled) const {
    const int size = static_cast<int>(logits.size());
    const Token begin = m_special.timestampBegin;
    if (m_options.suppressBlank && sampled.empty()) {
        for (Token token : m_blank)
            logits[static_cast<std::size_t>(token)] = negativeInfinity;
        logits[static_cast<std::size_t>(m_special.endOfText)] = negativeInfinity;
    }
    for (Token token : m_options.suppressTokens) {
        if (token >= 0 && token < size) logits[static_cast<std::size_t>(token)] = negativeInfinity;
    }
    std::fill(logits.begin() + m_special.startOfTranscript, logits.begin() + begin, negativeInfinity);
    if (!m_options.timestamps) {
        std::fill(logits.begin() + begin, logits.end(), negativeInfinity);
        return;
    }
    const std::size_t count = sampled.size();
    const bool lastWasTimestamp = count >= 1 && sampled[count - 1] >= begin;
    const bool penultimateWasTimestamp = count < 2 || sampled[count - 2] >= begin;
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp) {
            std::fill(logits.begin() + begin, logits.end(), negativeInfinity);
        } else {
            std::fill(logits.begin(), logits.begin() + m_special.endOfText, negativeInfinity);
        }
    }
    Token lastTimestamp = -1;
    for (auto it = sampled.rbegin(); it != sampled.rend(); ++it) {
        if (*it >= begin) {
            lastTimestamp = *it;
            break;
        }
    }
    if (lastTimestamp >= 0) {
        const Token floor = lastWasTimestamp && !penultimateWasTimestamp ? lastTimestamp : lastTimestamp + 1;
        std::fill(logits.begin() + begin, logits.begin() + std::min(floor, size), negativeInfinity);
    }
    if (count == 0) {
        std::fill(logits.begin(), logits.begin() + begin, negativeInfinity);
        if (m_options.maxInitialTimestamp) {
            const int last = begin + static_cast<int>(std::lround(*m_options.maxInitialTimestamp / 0.02));
            if (last + 1 < size) std::fill(logits.begin() + std::max(begin, last + 1), logits.end(), negativeInfinity);
        }
    }
    // Log-probabilities: is the total of the timestamps above the best text token?
    const float bestText = kernels::maximum(logits.data(), begin);
    const float top = std::max(bestText, kernels::maximum(logits.data() + begin, size - begin));
    if (top == negativeInfinity) return;
    const double timestampSum = kernels::sumOfExponentials(logits.data() + begin, size - begin, top);
    if (timestampSum > 0.0 && std::log(timestampSum) + top > bestText) {
        std::fill(logits.begin(), logits.begin() + begin, negativeInfinity);
    }
}

Token WindowDecoder::choose(const std::vector<float>& logits, float temperature) {
    if (temperature <= 0.0f) return kernels::argmax(logits.data(), static_cast<int>(logits.size()));
    const int k = std::clamp(m_options.topK, 1, static_cast<int>(logits.size()));
    std::vector<Token> order(logits.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<Token>(i);
    std::partial_sort(order.begin(), order.begin() + k, order.end(), [&](Token a, Token b) {
        return logits[static_cast<std::size_t>(a)] > logits[static_cast<std::size_t>(b)];
    });
    std::vector<double> weights;
    const double top = logits[static_cast<std::size_t>(order[0])];
    if (top == negativeInfinity) return order[0]; // nothing may be sampled; the caller ends the text
    for (int i = 0; i < k; ++i) {
        const float value = logits[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        weights.push_back(value == negativeInfinity ? 0.0 : std::exp((value - top) / temperature));
    }
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    return order[static_cast<std::size_t>(pick(m_random))];
}

Attempt WindowDecoder::sample(float temperature, Timings& timings) {
    const auto started = Clock::now();
    const HyperParameters& h = m_decoder.model().hyperParameters();
    m_decoder.truncate(m_sampleBegin);
    Attempt attempt;
    attempt.temperature = temperature;
    attempt.noSpeechProbability = m_noSpeech;
    std::vector<float> logits = m_firstLogits;
    double sum = 0.0;
    const int limit = std::max(1, m_options.sampleLength);
    for (int step = 0; step < limit; ++step) {
        const auto samplingStarted = Clock::now();
        filter(logits, attempt.tokens);
        const Token next = choose(logits, temperature);
        if (logits[static_cast<std::size_t>(next)] == negativeInfinity) {
            // Everything was suppressed (a suppression list can do that): the text ends here.
            ++timings.decodingLoops;
            timings.sampling += secondsSince(samplingStarted);
            break;
        }
        // The log-probability of the choice under the filtered distribution.
        const int size = static_cast<int>(logits.size());
        const float top = kernels::maximum(logits.data(), size);
        const double total = kernels::sumOfExponentials(logits.data(), size, top);
        const double logProbability =
            static_cast<double>(logits[static_cast<std::size_t>(next)] - top) - std::log(total);
        sum += logProbability;
        if (step == 0) attempt.firstLogProbability = logProbability;
        ++timings.decodingLoops;
        timings.sampling += secondsSince(samplingStarted);
        if (next == m_special.endOfText) break;
        attempt.tokens.push_back(next);
        if (m_decoder.decodedLength() + 1 > h.textContext) break;
        const std::span<const float> fresh = m_decoder.decode(std::span(&next, 1));
        logits.assign(fresh.begin(), fresh.end());
    }
    attempt.averageLogProbability = sum / static_cast<double>(attempt.tokens.size() + 1);
    attempt.compressionRatio = compressionRatio(trim(m_tokenizer.decodeText(attempt.tokens)));
    timings.decoding += secondsSince(started);
    return attempt;
}

std::string WindowDecoder::segmentText(std::span<const Token> tokens) const {
    if (m_options.skipSpecialTokens) return m_tokenizer.decodeText(tokens);
    std::string text;
    std::vector<Token> run;
    for (Token token : tokens) {
        if (!m_tokenizer.isSpecial(token)) {
            run.push_back(token);
            continue;
        }
        text += m_tokenizer.decodeText(run);
        run.clear();
        text += m_tokenizer.tokenText(token);
    }
    return text + m_tokenizer.decodeText(run);
}

TranscriptionResult WindowDecoder::decodeChunk(std::span<const float> samples, std::size_t offset, Timings& timings,
                                               int& segmentId) {
    TranscriptionResult result;
    result.start = static_cast<double>(offset) / sampleRate;
    result.duration = static_cast<double>(samples.size()) / sampleRate;
    // Whisper's spectrogram of the whole audio with 30 s of silence after it, made window by
    // window so that neither the padded audio nor the whole spectrogram is held.
    auto started = Clock::now();
    const LogMelWindows mel = m_decoder.logMelWindows(samples, windowSamples);
    timings.logMel += secondsSince(started);

    const int contentFrames = static_cast<int>(samples.size() / hopLength);
    std::vector<std::pair<int, int>> clips;
    const std::vector<double>& marks = m_options.clipTimestamps;
    if (marks.empty()) {
        clips.emplace_back(0, contentFrames);
    } else {
        for (std::size_t i = 0; i < marks.size(); i += 2) {
            const int first = std::clamp(static_cast<int>(std::lround((marks[i] - result.start) / secondsPerFrame)), 0,
                                         contentFrames);
            const int last =
                i + 1 < marks.size()
                    ? std::clamp(static_cast<int>(std::lround((marks[i + 1] - result.start) / secondsPerFrame)), 0,
                                 contentFrames)
                    : contentFrames;
            if (last > first) clips.emplace_back(first, last);
        }
    }

    const double windowSeconds = windowFrames * secondsPerFrame;
    for (const auto& [clipStart, clipEnd] : clips) {
        int seek = clipStart;
        while (seek < clipEnd) {
            const int size = std::min({windowFrames, contentFrames - seek, clipEnd - seek});
            if (size <= 0) break;
            const double timeOffset = seek * secondsPerFrame;

            started = Clock::now();
            const LogMel window = mel.window(seek, size);
            timings.logMel += secondsSince(started);
            started = Clock::now();
            m_decoder.setAudio(m_decoder.encode(window, 0, size));
            timings.encoding += secondsSince(started);
            ++timings.encoderRuns;

            prefill(timings);
            Attempt attempt;
            const int attempts = 1 + std::max(0, m_options.temperatureFallbackCount);
            for (int index = 0; index < attempts; ++index) {
                const auto attemptStarted = Clock::now();
                const float temperature =
                    m_options.temperature + m_options.temperatureIncrement * static_cast<float>(index);
                attempt = sample(temperature, timings);
                bool fallback = false;
                if (m_options.compressionRatioThreshold &&
                    attempt.compressionRatio > *m_options.compressionRatioThreshold)
                    fallback = true;
                if (m_options.logProbabilityThreshold &&
                    attempt.averageLogProbability < *m_options.logProbabilityThreshold)
                    fallback = true;
                if (m_options.firstTokenLogProbabilityThreshold &&
                    attempt.firstLogProbability < *m_options.firstTokenLogProbabilityThreshold) {
                    fallback = true;
                }
                if (m_options.noSpeechThreshold && attempt.noSpeechProbability > *m_options.noSpeechThreshold &&
                    m_options.logProbabilityThreshold &&
                    attempt.averageLogProbability < *m_options.logProbabilityThreshold) {
                    fallback = false; // silence: nothing to decode better
                }
                if (!fallback || index + 1 == attempts) break;
                ++timings.fallbackCount;
                timings.fallback += secondsSince(attemptStarted);
            }

            started = Clock::now();
            if (m_options.noSpeechThreshold) {
                bool skip = attempt.noSpeechProbability > *m_options.noSpeechThreshold;
                if (m_options.logProbabilityThreshold &&
                    attempt.averageLogProbability > *m_options.logProbabilityThreshold)
                    skip = false;
                if (skip) {
                    seek += size;
                    timings.windowing += secondsSince(started);
                    continue;
                }
            }

            const std::vector<Token>& tokens = attempt.tokens;
            std::vector<Segment> fresh;
            // Timestamps count against a full window; a shorter one (the last) holds less audio,
            // and no segment starts or ends after it.
            const double audioEnd =
                seek + size == contentFrames ? result.duration : timeOffset + size * secondsPerFrame;
            auto addSegment = [&](double start, double end, std::span<const Token> part) {
                start = std::min(start, audioEnd);
                end = std::clamp(end, start, audioEnd);
                Segment segment;
                segment.start = static_cast<double>(offset) / sampleRate + start;
                segment.end = static_cast<double>(offset) / sampleRate + end;
                segment.tokens.assign(part.begin(), part.end());
                segment.text = segmentText(part);
                if (start == end || trim(m_tokenizer.decodeText(part)).empty()) {
                    segment.text.clear();
                    segment.tokens.clear();
                }
                segment.temperature = attempt.temperature;
                segment.averageLogProbability = static_cast<float>(attempt.averageLogProbability);
                segment.compressionRatio = static_cast<float>(attempt.compressionRatio);
                segment.noSpeechProbability = static_cast<float>(attempt.noSpeechProbability);
                fresh.push_back(std::move(segment));
            };
            auto isTimestamp = [&](std::size_t i) { return tokens[i] >= m_special.timestampBegin; };
            const std::size_t n = tokens.size();
            const bool singleTimestampEnding = n >= 2 && !isTimestamp(n - 2) && isTimestamp(n - 1);
            std::vector<std::size_t> slices;
            for (std::size_t i = 1; i < n; ++i) {
                if (isTimestamp(i - 1) && isTimestamp(i)) slices.push_back(i);
            }
            if (!slices.empty()) {
                if (singleTimestampEnding) slices.push_back(n);
                std::size_t last = 0;
                for (std::size_t current : slices) {
                    const std::span<const Token> part(tokens.data() + last, current - last);
                    addSegment(timeOffset + m_tokenizer.timestampSeconds(part.front()),
                               timeOffset + m_tokenizer.timestampSeconds(part.back()), part);
                    last = current;
                }
                if (singleTimestampEnding) {
                    seek += size;
                } else {
                    seek += (tokens[last - 1] - m_special.timestampBegin) * framesPerTimestamp;
                }
            } else {
                double duration = size * secondsPerFrame;
                for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
                    if (*it >= m_special.timestampBegin) {
                        if (*it != m_special.timestampBegin) duration = m_tokenizer.timestampSeconds(*it);
                        break;
                    }
                }
                addSegment(timeOffset, timeOffset + duration, tokens);
                seek += size;
            }
            // A segment starting in the last moments of a full window is left to the next one.
            if (m_options.timestamps && m_options.windowClipTime > 0.0 && size == windowFrames && seek < clipEnd &&
                fresh.size() > 1) {
                const double windowEnd = static_cast<double>(offset) / sampleRate + timeOffset + windowSeconds;
                const Segment& lastSegment = fresh.back();
                if (lastSegment.start >= windowEnd - m_options.windowClipTime) {
                    const int startFrame = static_cast<int>(
                        std::lround((lastSegment.start - static_cast<double>(offset) / sampleRate) / secondsPerFrame));
                    if (startFrame > seek - size && startFrame < seek) {
                        seek = startFrame;
                        fresh.pop_back();
                    }
                }
            }
            // A segment with nothing to say (no text, or clamped to no time at the audio's end)
            // is left out; the window has moved on by then.
            std::erase_if(fresh, [](const Segment& segment) { return segment.tokens.empty(); });
            for (Segment& segment : fresh) {
                segment.id = segmentId++;
                result.text += segment.text;
            }
            result.segments.insert(result.segments.end(), fresh.begin(), fresh.end());
            timings.windowing += secondsSince(started);
            if (m_options.onSegments && !fresh.empty()) m_options.onSegments(fresh);
        }
    }
    // Without the prefilled start tokens the model names the language itself, window by window.
    result.language = m_tokenizer.isMultilingual() ? std::string(m_tokenizer.languageCode(m_languageToken)) : "en";
    return result;
}

void WindowDecoder::decodeNext(std::vector<TranscriptionResult>& results, std::span<const float> samples,
                               std::size_t offset, double preparation) {
    const auto started = Clock::now();
    Timings timings;
    if (results.empty()) timings.audioProcessing = preparation;
    int segmentId = 0;
    TranscriptionResult result = decodeChunk(samples, offset, timings, segmentId);
    timings.fullPipeline = secondsSince(started) + (results.empty() ? preparation : 0.0);
    result.timings = timings;
    results.push_back(std::move(result));
}

std::vector<TranscriptionResult> WindowDecoder::run(std::span<const float> samples) {
    if (m_options.chunking == Chunking::voiceActivity)
        return run([samples](const std::function<bool(std::span<const float>)>& onBuffer) { onBuffer(samples); });
    std::vector<TranscriptionResult> results;
    decodeNext(results, samples, 0, 0.0);
    return results;
}

std::vector<TranscriptionResult> WindowDecoder::run(const AudioPass& audio) {
    std::vector<TranscriptionResult> results;
    if (m_options.chunking != Chunking::voiceActivity) {
        std::vector<float> whole;
        audio([&](std::span<const float> buffer) {
            whole.insert(whole.end(), buffer.begin(), buffer.end());
            return true;
        });
        decodeNext(results, whole, 0, 0.0);
        return results;
    }

    // The first pass keeps only each 10 ms frame's loudness, which is all the cuts need.
    const auto started = Clock::now();
    FrameLoudness loudness;
    audio([&](std::span<const float> buffer) {
        loudness.add(buffer);
        return true;
    });
    std::vector<AudioChunk> chunks = voiceActivityChunks(loudness);
    if (chunks.empty()) chunks.push_back({0, 0});
    const double chunking = secondsSince(started);

    // The second pass decodes each chunk once it has come in whole, straight from the buffer
    // when one holds it all.
    std::size_t next = 0;
    std::vector<float> gathered;
    audio([&](std::span<const float> buffer) {
        while (next < chunks.size() && !buffer.empty()) {
            const AudioChunk& chunk = chunks[next];
            const std::size_t length = chunk.end - chunk.start;
            const std::size_t taken = std::min(buffer.size(), length - gathered.size());
            if (gathered.empty() && taken == length) {
                decodeNext(results, buffer.first(taken), chunk.start, chunking);
            } else {
                gathered.insert(gathered.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
                if (gathered.size() < length) return true;
                decodeNext(results, gathered, chunk.start, chunking);
                gathered.clear();
            }
            buffer = buffer.subspan(taken);
            ++next;
        }
        return next < chunks.size();
    });
    // Audio that ends sooner the second time (or none at all) ends with what came.
    if (next < chunks.size()) decodeNext(results, gathered, chunks[next].start, chunking);
    return results;
}

Token Decoder::languageFor(const TranscribeOptions& options, const std::function<std::vector<float>()>& opening) {
    const Tokenizer& tokens = tokenizer();
    if (options.sampleLength < 1 || options.topK < 1 || options.temperature < 0.0f ||
        options.temperatureIncrement < 0.0f || options.temperatureFallbackCount < 0) {
        throw DecodeError(DecodeError::Case::badOptions,
                          "sample length and top-k must be positive, temperatures and fallbacks not negative");
    }
    Token language = tokens.special().firstLanguage; // English
    if (tokens.isMultilingual()) {
        if (options.language) {
            const auto token = tokens.languageToken(*options.language);
            if (!token)
                throw DecodeError(DecodeError::Case::unknownLanguage,
                                  "the model has no language '" + *options.language + "'");
            language = *token;
        } else if (options.detectLanguage) {
            const std::vector<float> first = opening();
            if (!first.empty()) language = detectLanguage(first).front().token;
        }
    }
    return language;
}

std::vector<TranscriptionResult> Decoder::transcribe(std::span<const float> samples, const TranscribeOptions& options) {
    const Token language = languageFor(options, [samples] {
        const auto first = samples.first(std::min<std::size_t>(samples.size(), windowSamples));
        return std::vector<float>(first.begin(), first.end());
    });
    WindowDecoder windows(*this, options, language);
    return windows.run(samples);
}

std::vector<TranscriptionResult> Decoder::transcribe(const AudioPass& audio, const TranscribeOptions& options) {
    const Token language = languageFor(options, [&audio] {
        std::vector<float> first;
        audio([&first](std::span<const float> buffer) {
            const std::size_t taken = std::min(buffer.size(), windowSamples - first.size());
            first.insert(first.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
            return first.size() < windowSamples;
        });
        return first;
    });
    WindowDecoder windows(*this, options, language);
    return windows.run(audio);
}

} // namespace tovrin::whisper
