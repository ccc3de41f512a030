#include "Whisper/LogMel.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace tovrin::whisper {

namespace {

using Complex = std::complex<double>;

// A mixed-radix decimation-in-time FFT for the 400-point frame (400 = 4 · 4 · 5 · 5), with the
// twiddle factors computed once.
class Fft {
public:
    Fft() {
        m_twiddles.resize(fftSize);
        for (int k = 0; k < fftSize; ++k)
            m_twiddles[k] = std::polar(1.0, -2.0 * std::numbers::pi * k / fftSize);
    }

    // out[k] for k in [0, n) of the DFT of in[0], in[stride], ... (n values).
    void transform(const Complex* in, Complex* out, int n, int stride, Complex* scratch) const {
        if (n == 1) {
            out[0] = in[0];
            return;
        }
        const int radix = n % 4 == 0 ? 4 : n % 5 == 0 ? 5 : n % 2 == 0 ? 2 : n;
        const int m = n / radix;
        // Sub-transforms of the interleaved sequences, each m long, stored one after the other.
        for (int q = 0; q < radix; ++q)
            transform(in + q * stride, scratch + q * m, m, stride * radix, out);
        // Combine: X[k + s·m] = Σ_q W_n^{q(k + s·m)} · Y_q[k].
        const int step = fftSize / n;
        for (int k = 0; k < m; ++k) {
            Complex y[5];
            for (int q = 0; q < radix; ++q)
                y[q] = scratch[q * m + k];
            for (int s = 0; s < radix; ++s) {
                // The exponent q · (k + s·m) · step, reduced modulo the frame size by subtraction.
                const int base = (k + s * m) * step;
                Complex sum = y[0];
                int index = 0;
                for (int q = 1; q < radix; ++q) {
                    index += base;
                    if (index >= fftSize) index -= fftSize;
                    sum += y[q] * m_twiddles[index];
                }
                out[k + s * m] = sum;
            }
        }
        // The combination read scratch and wrote out, so the caller's buffers are consistent.
    }

private:
    std::vector<Complex> m_twiddles;
};

const Fft& fft() {
    static const Fft instance;
    return instance;
}

} // namespace

std::vector<float> padOrTrim(std::span<const float> samples, std::size_t length) {
    std::vector<float> out(length, 0.0f);
    std::copy_n(samples.begin(), std::min(length, samples.size()), out.begin());
    return out;
}

namespace {

// The filter bank's non-zero band of each bin: only the band is summed.
std::vector<std::pair<int, int>> filterBands(std::span<const float> filters, int bins) {
    std::vector<std::pair<int, int>> bands(static_cast<std::size_t>(bins));
    for (int bin = 0; bin < bins; ++bin) {
        const float* weights = filters.data() + static_cast<std::size_t>(bin) * frequencyBins;
        int first = 0;
        int last = frequencyBins;
        while (first < last && weights[first] == 0.0f)
            ++first;
        while (last > first && weights[last - 1] == 0.0f)
            --last;
        bands[static_cast<std::size_t>(bin)] = {first, last};
    }
    return bands;
}

// log10 of the filter bank's energies (clamped below at 1e-10) of frames [first, last) of the
// samples followed by `silence` zeros, reflected at both ends of that whole signal. Each frame's
// values go to values[bin * stride + frame - first] when it is given; returns the largest value.
float logEnergies(std::span<const float> samples, std::size_t silence, std::span<const float> filters, int bins,
                  int first, int last, float* values, std::size_t stride, ThreadPool* pool) {
    const long present = static_cast<long>(samples.size());
    const long count = present + static_cast<long>(silence);
    // With reflection, padded index j reads sample |j - 200| mirrored at both ends.
    auto sampleAt = [&](long j) {
        long index = j - fftSize / 2;
        if (index < 0) index = -index;
        if (index >= count) index = 2 * (count - 1) - index;
        return index < present ? static_cast<double>(samples[static_cast<std::size_t>(index)]) : 0.0;
    };
    static const std::vector<double> hann = [] {
        std::vector<double> window(fftSize);
        for (int n = 0; n < fftSize; ++n)
            window[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / fftSize);
        return window;
    }();
    const std::vector<std::pair<int, int>> bands = filterBands(filters, bins);

    constexpr int framesPerTask = 50;
    const int frames = std::max(0, last - first);
    const int tasks = (frames + framesPerTask - 1) / framesPerTask;
    const int threads = pool ? pool->size() : 1;
    std::vector<float> largest(static_cast<std::size_t>(threads), -std::numeric_limits<float>::infinity());
    auto body = [&](int task, int thread) {
        std::vector<Complex> in(fftSize), out(fftSize), scratch(fftSize);
        std::vector<double> power(frequencyBins);
        const int from = first + task * framesPerTask;
        const int to = std::min(last, from + framesPerTask);
        float& top = largest[static_cast<std::size_t>(thread)];
        for (int frame = from; frame < to; ++frame) {
            const long start = static_cast<long>(frame) * hopLength;
            bool silent = true;
            for (int n = 0; n < fftSize; ++n) {
                const double value = sampleAt(start + n);
                silent = silent && value == 0.0;
                in[n] = Complex(value * hann[n], 0.0);
            }
            // A frame of zeros has no energy in any bin; its transform would say the same.
            if (silent) {
                std::fill(power.begin(), power.end(), 0.0);
            } else {
                fft().transform(in.data(), out.data(), fftSize, 1, scratch.data());
                for (int k = 0; k < frequencyBins; ++k)
                    power[k] = std::norm(out[k]);
            }
            for (int bin = 0; bin < bins; ++bin) {
                const float* weights = filters.data() + static_cast<std::size_t>(bin) * frequencyBins;
                double sum = 0.0;
                const auto [low, high] = bands[static_cast<std::size_t>(bin)];
                for (int k = low; k < high; ++k)
                    sum += weights[k] * power[k];
                const float value = static_cast<float>(std::log10(std::max(sum, 1e-10)));
                if (values)
                    values[static_cast<std::size_t>(bin) * stride + static_cast<std::size_t>(frame - first)] = value;
                top = std::max(top, value);
            }
        }
    };
    if (pool) {
        pool->parallelFor(tasks, body);
    } else {
        for (int task = 0; task < tasks; ++task)
            body(task, 0);
    }
    return *std::max_element(largest.begin(), largest.end());
}

void normalise(std::vector<float>& values, float largest) {
    const float floor = largest - 8.0f;
    for (float& value : values)
        value = (std::max(value, floor) + 4.0f) / 4.0f;
}

} // namespace

LogMel logMelSpectrogram(std::span<const float> input, std::span<const float> filters, int bins, ThreadPool* pool) {
    // Reflection needs more samples than it reflects.
    const std::size_t silence = input.size() <= fftSize / 2 ? fftSize / 2 + 1 - input.size() : 0;
    LogMel mel;
    mel.bins = bins;
    mel.frames = static_cast<int>((input.size() + silence) / hopLength);
    mel.values.assign(static_cast<std::size_t>(bins) * mel.frames, 0.0f);
    const float largest = logEnergies(input, silence, filters, bins, 0, mel.frames, mel.values.data(),
                                      static_cast<std::size_t>(mel.frames), pool);
    normalise(mel.values, largest);
    return mel;
}

LogMelWindows::LogMelWindows(std::span<const float> samples, std::size_t silence, std::span<const float> filters,
                             int bins, ThreadPool* pool)
    : m_samples(samples)
    , m_silence(samples.size() + silence <= fftSize / 2 ? fftSize / 2 + 1 - samples.size() : silence)
    , m_filters(filters)
    , m_bins(bins)
    , m_pool(pool)
    , m_frames(static_cast<int>((samples.size() + m_silence) / hopLength)) {
    m_largest = logEnergies(m_samples, m_silence, m_filters, m_bins, 0, m_frames, nullptr, 0, m_pool);
}

LogMel LogMelWindows::window(int firstFrame, int frameCount) const {
    const int first = std::clamp(firstFrame, 0, m_frames);
    const int last = std::clamp(first + std::max(0, frameCount), first, m_frames);
    LogMel mel;
    mel.bins = m_bins;
    mel.frames = last - first;
    mel.values.assign(static_cast<std::size_t>(m_bins) * mel.frames, 0.0f);
    logEnergies(m_samples, m_silence, m_filters, m_bins, first, last, mel.values.data(),
                static_cast<std::size_t>(mel.frames), m_pool);
    normalise(mel.values, m_largest);
    return mel;
}

} // namespace tovrin::whisper
