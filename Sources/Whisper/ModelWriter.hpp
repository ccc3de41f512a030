#pragma once

// Writing the single-file ggml Whisper format, for models made in code: the random-weight
// models of the benchmarks and the crafted models of the tests. The element encodings are the
// same ones the loader reads (f32, f16, q8_0, q5_0).

#include "Whisper/Model.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper {

struct ModelTensor {
    std::string name;
    std::vector<std::int64_t> shape; // as the file lists it: the fastest-varying size first
    TensorType type = TensorType::f32;
    std::vector<std::byte> data;
};

struct ModelDescription {
    HyperParameters hyperParameters;
    std::vector<float> melFilters;       // melBins × 201
    std::vector<std::string> vocabulary; // token bytes in id order
    std::vector<ModelTensor> tensors;
};

// The values in the element type; rows of `columns` values (whole blocks for q8_0 and q5_0).
std::vector<std::byte> encodeElements(TensorType type, std::span<const float> values, int columns);

// Every tensor of a model with these hyper-parameters, in the converter's order, with element
// `index` (row-major in the usual [outputs, inputs, ...] order) of tensor `name` given by
// `value`. Matrices are stored as `matrixType`, convolution kernels as f16 unless the type is
// f32, and vectors, positions and convolution biases as f32, as a converter stores them.
ModelDescription describeModel(const HyperParameters& hyperParameters, TensorType matrixType,
                               const std::function<float(const std::string& name, std::size_t index)>& value);

// A vocabulary of the 256 single bytes, then letter pairs and triples, then unreachable fillers,
// `count` tokens long.
std::vector<std::string> syntheticVocabulary(int count);

// A Slaney-style mel filter bank, as the published models carry.
std::vector<float> slaneyMelFilters(int bins);

std::vector<std::byte> writeModelFile(const ModelDescription& description);

} // namespace tovrin::whisper
