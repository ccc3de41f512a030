#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin::ProofKey {

// The proof key of an authorization-code sign-in (S256): a random verifier stays here until
// the code is exchanged, and only its challenge goes out with the start address.

// The bytes in the URL-safe base64 alphabet ("-" and "_"), without "=" padding.
std::string urlSafeBase64(std::string_view bytes);

// 32 bytes of the system's secure random generator, URL-safe: 43 characters. None when the
// generator fails.
std::optional<std::string> randomToken();

// The S256 challenge of a verifier: its SHA-256 digest, URL-safe base64 without padding.
std::string challenge(std::string_view verifier);

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace tovrin::ProofKey
