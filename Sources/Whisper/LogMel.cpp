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

LogMel logMelSpectrogram(std::span<const float> input, std::span<const float> filters, int bins, ThreadPool* pool) {
    std::vector<float> padded;
    std::span<const float> samples = input;
    if (samples.size() <= fftSize / 2) {
        padded = padOrTrim(samples, fftSize / 2 + 1);
        samples = padded;
    }
    const long count = static_cast<long>(samples.size());
    const int frames = static_cast<int>(count / hopLength);
    // With reflection, padded index j reads sample |j - 200| mirrored at both ends.
    auto sampleAt = [&](long j) {
        long index = j - fftSize / 2;
        if (index < 0) index = -index;
        if (index >= count) index = 2 * (count - 1) - index;
        return static_cast<double>(samples[static_cast<std::size_t>(index)]);
    };
    std::vector<double> hann(fftSize);
    for (int n = 0; n < fftSize; ++n)
        hann[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / fftSize);

    // Each filter is zero outside a short band; only the band is summed.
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

    LogMel mel;
    mel.bins = bins;
    mel.frames = frames;
    mel.values.assign(static_cast<std::size_t>(bins) * frames, 0.0f);

    constexpr int framesPerTask = 50;
    const int tasks = (frames + framesPerTask - 1) / framesPerTask;
    const int threads = pool ? pool->size() : 1;
    std::vector<float> largest(static_cast<std::size_t>(threads), -std::numeric_limits<float>::infinity());
    auto body = [&](int task, int thread) {
        std::vector<Complex> in(fftSize), out(fftSize), scratch(fftSize);
        std::vector<double> power(frequencyBins);
        const int first = task * framesPerTask;
        const int last = std::min(frames, first + framesPerTask);
        for (int frame = first; frame < last; ++frame) {
            const long start = static_cast<long>(frame) * hopLength;
            for (int n = 0; n < fftSize; ++n)
                in[n] = Complex(sampleAt(start + n) * hann[n], 0.0);
            fft().transform(in.data(), out.data(), fftSize, 1, scratch.data());
            for (int k = 0; k < frequencyBins; ++k)
                power[k] = std::norm(out[k]);
            for (int bin = 0; bin < bins; ++bin) {
                const float* weights = filters.data() + static_cast<std::size_t>(bin) * frequencyBins;
                double sum = 0.0;
                const auto [from, to] = bands[static_cast<std::size_t>(bin)];
                for (int k = from; k < to; ++k)
                    sum += weights[k] * power[k];
                const float value = static_cast<float>(std::log10(std::max(sum, 1e-10)));
                mel.values[static_cast<std::size_t>(bin) * frames + frame] = value;
                largest[static_cast<std::size_t>(thread)] = std::max(largest[static_cast<std::size_t>(thread)], value);
            }
        }
    };
    if (pool) {
        pool->parallelFor(tasks, body);
    } else {
        for (int task = 0; task < tasks; ++task)
            body(task, 0);
    }
    const float floor = *std::max_element(largest.begin(), largest.end()) - 8.0f;
    for (float& value : mel.values)
        value = (std::max(value, floor) + 4.0f) / 4.0f;
    return mel;
}

} // namespace tovrin::whisper
