#pragma once

// The NumPy reference of scripts/whisper_reference.py: random-weight models and what a float64
// implementation of Whisper computes with them, made once per build folder at test time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tovrin::whisper::test {

// The folder of the reference models, generated on first use (throws when the script fails).
std::filesystem::path referenceFolder();

class Reference {
public:
    explicit Reference(const std::string& variant);

    std::filesystem::path model() const { return m_folder / "model.bin"; }
    const std::vector<float>& floats(const std::string& name) const;
    const std::vector<std::int32_t>& ints(const std::string& name) const;
    const std::vector<std::int64_t>& shape(const std::string& name) const;

private:
    std::filesystem::path m_folder;
    std::map<std::string, std::vector<std::int64_t>> m_shapes;
    std::map<std::string, std::vector<float>> m_floats;
    std::map<std::string, std::vector<std::int32_t>> m_ints;
};

// Σ(actual − expected)² / Σ expected²
double normalizedMeanSquaredError(std::span<const float> actual, std::span<const float> expected);

std::vector<std::byte> readBytes(const std::filesystem::path& path);

} // namespace tovrin::whisper::test
