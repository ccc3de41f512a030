#include "OrvelCore/Capture/WAVWriter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace tovrin::WAVWriter {

namespace {

void put32(std::vector<char>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void put16(std::vector<char>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putText(std::vector<char>& bytes, const char (&text)[5]) {
    bytes.insert(bytes.end(), text, text + 4);
}

} // namespace

void write(std::span<const float> samples, int sampleRate, const std::filesystem::path& file) {
    if (sampleRate <= 0) throw std::system_error(EINVAL, std::generic_category(), "bad sample rate");
    const std::uint64_t dataBytes = samples.size() * 2;
    if (dataBytes > 0xFFFFFFFFull - 36) throw std::system_error(EFBIG, std::generic_category(), file.string());

    std::vector<char> bytes;
    bytes.reserve(44 + dataBytes);
    putText(bytes, "RIFF");
    put32(bytes, static_cast<std::uint32_t>(36 + dataBytes));
    putText(bytes, "WAVE");
    putText(bytes, "fmt ");
    put32(bytes, 16);
    put16(bytes, 1); // PCM
    put16(bytes, 1); // mono
    put32(bytes, static_cast<std::uint32_t>(sampleRate));
    put32(bytes, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(bytes, 2);
    put16(bytes, 16);
    putText(bytes, "data");
    put32(bytes, static_cast<std::uint32_t>(dataBytes));
    for (float sample : samples) {
        const float clipped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(clipped * 32767.0f)));
    }

    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, cursor, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            ::close(descriptor);
            throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(descriptor) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
}

} // namespace tovrin::WAVWriter
