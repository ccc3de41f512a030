#include "Reference.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tovrin::whisper::test {

std::filesystem::path referenceFolder() {
    static std::once_flag once;
    static std::filesystem::path folder = std::filesystem::path(TOVRIN_BINARY_DIR) / "whisper-reference";
    std::call_once(once, [] {
        const std::string command =
            "/usr/bin/python3 '" TOVRIN_SOURCE_DIR "/scripts/whisper_reference.py' --out '" + folder.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the reference script failed: " + command);
    });
    return folder;
}

std::vector<std::byte> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

Reference::Reference(const std::string& variant)
    : m_folder(referenceFolder() / variant) {
    std::ifstream manifest(m_folder / "reference.txt");
    if (!manifest) throw std::runtime_error("no reference for " + variant);
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, kind;
        fields >> name >> kind;
        std::vector<std::int64_t> shape;
        std::int64_t size;
        std::size_t count = 1;
        while (fields >> size) {
            shape.push_back(size);
            count *= static_cast<std::size_t>(size);
        }
        const std::vector<std::byte> bytes = readBytes(m_folder / (name + "." + kind));
        if (bytes.size() != count * 4) throw std::runtime_error("reference array " + name + " has the wrong size");
        if (kind == "f32") {
            std::vector<float>& values = m_floats[name];
            values.resize(count);
            std::memcpy(values.data(), bytes.data(), bytes.size());
        } else {
            std::vector<std::int32_t>& values = m_ints[name];
            values.resize(count);
            std::memcpy(values.data(), bytes.data(), bytes.size());
        }
        m_shapes[name] = shape;
    }
}

const std::vector<float>& Reference::floats(const std::string& name) const {
    return m_floats.at(name);
}
const std::vector<std::int32_t>& Reference::ints(const std::string& name) const {
    return m_ints.at(name);
}
const std::vector<std::int64_t>& Reference::shape(const std::string& name) const {
    return m_shapes.at(name);
}

double normalizedMeanSquaredError(std::span<const float> actual, std::span<const float> expected) {
    if (actual.size() != expected.size()) return 1e30;
    double error = 0.0, norm = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double d = static_cast<double>(actual[i]) - expected[i];
        error += d * d;
        norm += static_cast<double>(expected[i]) * expected[i];
    }
    return error / (norm > 0.0 ? norm : 1.0);
}

} // namespace tovrin::whisper::test
