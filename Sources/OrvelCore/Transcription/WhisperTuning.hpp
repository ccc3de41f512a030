#pragma once

#include <vector>

namespace tovrin {

// Where a model stage runs. The engine runs on the processor, so the values are kept (they
// are part of a tuning's identity) but choose nothing on this platform.
enum class ComputeUnits { cpuOnly, cpuAndGPU, all, cpuAndNeuralEngine };

// What a transcriber is made with: the compute units of the engine's stages and the shaping
// of dictation audio before it is decoded.
struct WhisperTuning {
    ComputeUnits melCompute = ComputeUnits::cpuAndGPU;
    ComputeUnits encoderCompute = ComputeUnits::cpuAndNeuralEngine;
    ComputeUnits decoderCompute = ComputeUnits::cpuAndNeuralEngine;
    bool withoutTimestamps = false; // dictation that fits one window decodes without timestamps
    bool trimSilence = false;       // dictation is cut to its speech range
    double leadPadding = 0;         // seconds of silence before dictation audio
    double trailPadding = 0;        // seconds of silence after it

    // The value every transcriber is made with.
    static WhisperTuning standard();
    // The fields' defaults.
    static WhisperTuning baseline();

    // Dictation audio, trimmed to its speech and framed with silence.
    std::vector<float> prepare(std::vector<float> samples) const;

    bool operator==(const WhisperTuning&) const = default;
};

} // namespace tovrin
