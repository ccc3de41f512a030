#include "OrvelCore/Foundation/TornMedia.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int index = 0; index < count; ++index)
        value = value << 8 | bytes[index];
    return value;
}

} // namespace

std::optional<std::uintmax_t> cutTornFragment(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    bool headerWhole = false;
    std::uintmax_t offset = 0;
    // The top-level boxes follow one another: each begins with its size and its type.
    while (offset + 8 <= length) {
        std::array<unsigned char, 16> head{};
        in.seekg(static_cast<std::streamoff>(offset));
        const std::uintmax_t readable = std::min<std::uintmax_t>(16, length - offset);
        if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(readable))) return std::nullopt;
        const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        for (const char letter : type)
            if (!std::isprint(static_cast<unsigned char>(letter))) return std::nullopt;
        std::uint64_t size = bigEndian(head.data(), 4);
        std::uint64_t headerSize = 8;
        if (size == 1) {
            if (readable < 16) break;
            size = bigEndian(head.data() + 8, 8);
            headerSize = 16;
        }
        if (size == 0) return std::nullopt; // runs to the end of the file by its own word
        if (size < headerSize) return std::nullopt;
        if (size > length - offset) {
            if (!headerWhole || type == "mdat") return std::nullopt;
            break;
        }
        if (type == "moov") headerWhole = true;
        offset += size;
    }
    if (offset == length || !headerWhole) return std::nullopt;
    in.close();
    // Cutting a file shorter takes no free space, so this works on the full disk that tore it.
    if (::truncate(file.c_str(), static_cast<off_t>(offset)) != 0) {
        Log::warning("media: cannot cut " + file.filename().string() + " back to its last whole fragment");
        return std::nullopt;
    }
    Log::info("media: " + file.filename().string() + " ended inside a fragment's header; cut back from " +
              std::to_string(length) + " to " + std::to_string(offset) + " bytes");
    return offset;
}

} // namespace tovrin
