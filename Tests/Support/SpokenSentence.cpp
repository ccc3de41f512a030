#include "Support/SpokenSentence.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tovrin::SpokenSentence {
namespace {

bool haveProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

bool toolsAvailable() {
    return haveProgram("espeak-ng") && haveProgram("sox");
}

std::vector<float> readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + offset + 4, sizeof size);
        if (bytes.compare(offset, 4, "data") == 0) {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset - 8) / 2;
            std::vector<float> samples(count);
            for (std::size_t index = 0; index < count; ++index) {
                std::int16_t value = 0;
                std::memcpy(&value, bytes.data() + offset + 8 + 2 * index, sizeof value);
                samples[index] = static_cast<float>(value) / 32768.0f;
            }
            return samples;
        }
        offset += 8 + size + (size & 1);
    }
    return {};
}

} // namespace tovrin::SpokenSentence
