#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// Ed25519 signatures of update archives, checked with OpenSSL before anything in an archive
// is unpacked or run.
namespace UpdateSignature {

// Standard Base64 (with padding, no line breaks); none for anything else.
std::optional<std::string> decodeBase64(std::string_view text);

// True when `signature` (64 bytes) is the Ed25519 signature of `message` by `publicKey`
// (32 raw bytes). False for keys or signatures of the wrong size.
bool verify(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace UpdateSignature
} // namespace tovrin
