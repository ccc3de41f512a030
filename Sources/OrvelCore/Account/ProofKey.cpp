#include "OrvelCore/Account/ProofKey.hpp"

#include <array>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace tovrin::ProofKey {
namespace {

std::array<unsigned char, SHA256_DIGEST_LENGTH> digest(std::string_view bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> result{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), result.data());
    return result;
}

} // namespace

std::string urlSafeBase64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[index]) << 16 |
                               static_cast<unsigned char>(bytes[index + 1]) << 8 |
                               static_cast<unsigned char>(bytes[index + 2]);
        for (const int shift : {18, 12, 6, 0})
            text += alphabet[(value >> shift) & 0x3f];
    }
    const std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        unsigned value = static_cast<unsigned char>(bytes[index]) << 16;
        if (rest == 2) value |= static_cast<unsigned char>(bytes[index + 1]) << 8;
        text += alphabet[(value >> 18) & 0x3f];
        text += alphabet[(value >> 12) & 0x3f];
        if (rest == 2) text += alphabet[(value >> 6) & 0x3f];
    }
    return text;
}

std::optional<std::string> randomToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    return urlSafeBase64({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string challenge(std::string_view verifier) {
    const auto bytes = digest(verifier);
    return urlSafeBase64({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string sha256Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest(bytes)) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace tovrin::ProofKey
