#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "OrvelCore/App/URLComponents.hpp"

namespace tovrin {

// AWS Signature Version 4 for S3 requests, as headers or as a presigned GET URL. A pure
// computation over the key pair, the scope, the request and a given time: it sends nothing
// and keeps nothing, so one signer serves any thread.
struct S3Signer {
    std::string accessKey;
    std::string secretKey;
    std::string region;
    std::string service;

    using Headers = std::map<std::string, std::string>;
    using Time = std::chrono::system_clock::time_point;

    struct Stamps {
        std::string amzDate;   // yyyyMMddTHHmmssZ, in UTC
        std::string dateStamp; // yyyyMMdd
    };

    // What a header signature is made of, kept so that it can be looked at.
    struct Signature {
        std::string canonicalRequest;
        std::string stringToSign;
        std::string signature;
        Headers headers; // what the request sets: lower-case names, no "host"
    };

    // The headers to set on the request: `headers` with lower-case names and trimmed values,
    // "x-amz-date", "x-amz-content-sha256" and "authorization". The host is signed from the
    // URL and left to the transfer, which derives the same value.
    Headers sign(std::string_view method, std::string_view url, const Headers& headers, std::string_view payloadHash,
                 Time date) const;
    Signature signature(std::string_view method, std::string_view url, const Headers& headers,
                        std::string_view payloadHash, Time date) const;

    // A URL anyone can GET without credentials for `expiresSeconds`; `url` unchanged when it
    // is no absolute URL.
    std::string presign(std::string_view url, long long expiresSeconds, Time date) const;

    static Stamps stamps(Time date);
    // The host, with ":" and the port when one other than 80 and 443 is written.
    static std::string hostHeader(const URLComponents& url);
    static std::string canonicalURI(const URLComponents& url);
    static std::string canonicalQuery(const URLComponents& url);
    std::string signingKey(std::string_view dateStamp) const;
    static std::string hmac(std::string_view message, std::string_view key);
    static std::string hex(std::string_view bytes);
    static std::string sha256Hex(std::string_view bytes);

    // Percent-encoding of everything outside A-Z, a-z, 0-9 and "-_.~" (and "/" when
    // `keepSlash`), as UTF-8 bytes with upper-case digits.
    static std::string encoded(std::string_view text, bool keepSlash = false);

    static constexpr std::string_view emptyPayloadHash =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    static constexpr std::string_view unsignedPayload = "UNSIGNED-PAYLOAD";
};

} // namespace tovrin
