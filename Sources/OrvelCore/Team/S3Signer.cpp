#include "OrvelCore/Team/S3Signer.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace tovrin {
namespace {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~';
}

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string trimmedOfBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Name and value pairs encoded with the unreserved set, joined with "&" in the given order.
std::string joinedQuery(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text;
    for (const auto& [name, value] : items) {
        if (!text.empty()) text += '&';
        text += S3Signer::encoded(name) + "=" + S3Signer::encoded(value);
    }
    return text;
}

std::string credentialScope(const S3Signer& signer, const std::string& dateStamp) {
    return dateStamp + "/" + signer.region + "/" + signer.service + "/aws4_request";
}

std::string stringToSign(const std::string& amzDate, const std::string& scope, const std::string& canonicalRequest) {
    return std::string(algorithm) + "\n" + amzDate + "\n" + scope + "\n" + S3Signer::sha256Hex(canonicalRequest);
}

} // namespace

std::string S3Signer::encoded(std::string_view text, bool keepSlash) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || (keepSlash && c == '/')) {
            result += c;
            continue;
        }
        result += '%';
        result += digits[byte >> 4];
        result += digits[byte & 0x0f];
    }
    return result;
}

S3Signer::Stamps S3Signer::stamps(Time date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    const std::string amzDate = text;
    return {amzDate, amzDate.substr(0, 8)};
}

std::string S3Signer::hostHeader(const URLComponents& url) {
    std::string host = url.host.value_or("");
    if (url.port && *url.port != 80 && *url.port != 443) host += ":" + std::to_string(*url.port);
    return host;
}

std::string S3Signer::canonicalURI(const URLComponents& url) {
    return url.encodedPath.empty() ? "/" : url.encodedPath;
}

std::string S3Signer::canonicalQuery(const URLComponents& url) {
    std::vector<std::string> pairs;
    pairs.reserve(url.queryItems.size());
    for (const auto& item : url.queryItems)
        pairs.push_back(encoded(item.name) + "=" + encoded(item.value.value_or("")));
    // The name never holds "=" once encoded, so sorting the joined pairs sorts by name and
    // then by value, byte by byte.
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& pair : pairs) {
        if (!text.empty()) text += '&';
        text += pair;
    }
    return text;
}

std::string S3Signer::hmac(std::string_view message, std::string_view key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string S3Signer::hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string S3Signer::sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string S3Signer::signingKey(std::string_view dateStamp) const {
    const std::string dateKey = hmac(dateStamp, "AWS4" + secretKey);
    const std::string regionKey = hmac(region, dateKey);
    const std::string serviceKey = hmac(service, regionKey);
    return hmac("aws4_request", serviceKey);
}

S3Signer::Signature S3Signer::signature(std::string_view method, std::string_view url, const Headers& headers,
                                        std::string_view payloadHash, Time date) const {
    const auto parts = URLComponents::parse(url).value_or(URLComponents{});
    const Stamps stamp = stamps(date);

    Headers canonical;
    for (const auto& [name, value] : headers)
        canonical[lowerCased(name)] = trimmedOfBlanks(value);
    canonical["host"] = hostHeader(parts);
    canonical["x-amz-date"] = stamp.amzDate;
    canonical["x-amz-content-sha256"] = std::string(payloadHash);

    std::string headerText;
    std::string signedHeaders;
    for (const auto& [name, value] : canonical) {
        headerText += name + ":" + value + "\n";
        if (!signedHeaders.empty()) signedHeaders += ';';
        signedHeaders += name;
    }

    Signature result;
    result.canonicalRequest = std::string(method) + "\n" + canonicalURI(parts) + "\n" + canonicalQuery(parts) + "\n" +
                              headerText + "\n" + signedHeaders + "\n" + std::string(payloadHash);
    const std::string scope = credentialScope(*this, stamp.dateStamp);
    result.stringToSign = stringToSign(stamp.amzDate, scope, result.canonicalRequest);
    result.signature = hex(hmac(result.stringToSign, signingKey(stamp.dateStamp)));
    canonical["authorization"] = std::string(algorithm) + " Credential=" + accessKey + "/" + scope +
                                 ",SignedHeaders=" + signedHeaders + ",Signature=" + result.signature;
    canonical.erase("host");
    result.headers = std::move(canonical);
    return result;
}

S3Signer::Headers S3Signer::sign(std::string_view method, std::string_view url, const Headers& headers,
                                 std::string_view payloadHash, Time date) const {
    return signature(method, url, headers, payloadHash, date).headers;
}

std::string S3Signer::presign(std::string_view url, long long expiresSeconds, Time date) const {
    auto parts = URLComponents::parse(url);
    if (!parts) return std::string(url);
    const Stamps stamp = stamps(date);
    const std::string scope = credentialScope(*this, stamp.dateStamp);

    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& item : parts->queryItems)
        items.emplace_back(item.name, item.value.value_or(""));
    items.emplace_back("X-Amz-Algorithm", std::string(algorithm));
    items.emplace_back("X-Amz-Credential", accessKey + "/" + scope);
    items.emplace_back("X-Amz-Date", stamp.amzDate);
    items.emplace_back("X-Amz-Expires", std::to_string(expiresSeconds));
    items.emplace_back("X-Amz-SignedHeaders", "host");
    parts->encodedQuery = joinedQuery(items);
    // Read the items back from the encoded query, as a server would.
    const auto signedParts = URLComponents::parse(parts->string()).value_or(*parts);

    const std::string canonicalRequest = "GET\n" + canonicalURI(signedParts) + "\n" + canonicalQuery(signedParts) +
                                         "\nhost:" + hostHeader(signedParts) + "\n\nhost\n" +
                                         std::string(unsignedPayload);
    const std::string signature =
        hex(hmac(stringToSign(stamp.amzDate, scope, canonicalRequest), signingKey(stamp.dateStamp)));
    items.emplace_back("X-Amz-Signature", signature);
    parts->encodedQuery = joinedQuery(items);
    return parts->string();
}

} // namespace tovrin
