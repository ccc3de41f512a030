#include "OrvelCore/App/UpdateConfiguration.hpp"

#include <algorithm>
#include <cctype>

#include "OrvelCore/App/UpdateSignature.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"

#ifndef TOVRIN_VERSION
#define TOVRIN_VERSION ""
#endif
#ifndef TOVRIN_UPDATE_FEED
#define TOVRIN_UPDATE_FEED ""
#endif
#ifndef TOVRIN_UPDATE_PUBLIC_KEY
#define TOVRIN_UPDATE_PUBLIC_KEY ""
#endif

namespace tovrin {

UpdateConfiguration UpdateConfiguration::build() {
    return {.bundleVersion = AppBundle::url() ? std::string(TOVRIN_VERSION) : std::string(),
            .feed = TOVRIN_UPDATE_FEED,
            .publicKey = TOVRIN_UPDATE_PUBLIC_KEY};
}

std::optional<std::string> UpdateConfiguration::publicKeyBytes() const {
    auto bytes = UpdateSignature::decodeBase64(publicKey);
    if (!bytes || bytes->size() != 32) return std::nullopt;
    return bytes;
}

std::optional<std::string> UpdateConfiguration::disabledReason() const {
    if (bundleVersion.empty()) return "development build without a version";
    std::size_t start = 0;
    while (true) {
        const auto end = std::min(bundleVersion.find('.', start), bundleVersion.size());
        const std::string_view piece = std::string_view(bundleVersion).substr(start, end - start);
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "development build " + bundleVersion;
        if (end == bundleVersion.size()) break;
        start = end + 1;
    }
    // Only an address reached over TLS (or on this machine) can be trusted to name the archive.
    const auto parts = Endpoints::parse(feed);
    if (!parts || parts->host.empty() || !Endpoints::isPermitted(feed)) return "no " + std::string(feedKey);
    if (!publicKeyBytes()) return std::string(publicKeyKey) + " is not set to a real key";
    return std::nullopt;
}

} // namespace tovrin
