#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// What decides whether this build updates itself, fixed when it was built: the CMake cache
// variables TOVRIN_UPDATE_FEED (the https address of the update feed) and
// TOVRIN_UPDATE_PUBLIC_KEY (the Base64 Ed25519 public key that signs the update archives),
// and the version of an installed build. An empty feed or key leaves updates off.
struct UpdateConfiguration {
    static constexpr std::string_view feedKey = "TOVRIN_UPDATE_FEED";
    static constexpr std::string_view publicKeyKey = "TOVRIN_UPDATE_PUBLIC_KEY";

    std::string bundleVersion; // empty outside an installed tree
    std::string feed;
    std::string publicKey; // Base64

    // This build's values.
    static UpdateConfiguration build();

    // Why updates are off, or none: a build without a version, a version that is not dot-separated
    // numbers, no usable feed address (an https one, or http on a loopback host), or no real key.
    std::optional<std::string> disabledReason() const;

    // The 32 bytes of the public key; none when it is not set to a real key.
    std::optional<std::string> publicKeyBytes() const;
};

} // namespace tovrin
