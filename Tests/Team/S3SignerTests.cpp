#include "OrvelCore/Team/S3Signer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

S3Signer::Time utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// The key pair, scope and moment of AWS's published S3 examples.
const S3Signer example{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3"};
const S3Signer::Time exampleDate = utc(2013, 5, 24);

std::string authorization(const std::string& signedHeaders, const std::string& signature) {
    return "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,SignedHeaders=" +
           signedHeaders + ",Signature=" + signature;
}

TEST(S3SignerTests, reproducesTheHeaderExamples) {
    struct Case {
        const char* name;
        const char* method;
        const char* url;
        S3Signer::Headers headers;
        const char* payloadHash;
        const char* signedHeaders;
        const char* signature;
    };
    const Case cases[] = {
        {"get object with range", "GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"put object", "PUT", "https://examplebucket.s3.amazonaws.com/test%24file.text",
         {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
         "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072",
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"get bucket lifecycle", "GET", "https://examplebucket.s3.amazonaws.com/?lifecycle", {},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "host;x-amz-content-sha256;x-amz-date",
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"get bucket", "GET", "https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J", {},
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "host;x-amz-content-sha256;x-amz-date",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto headers = example.sign(c.method, c.url, c.headers, c.payloadHash, exampleDate);
        EXPECT_EQ(headers.at("authorization"), authorization(c.signedHeaders, c.signature));
        EXPECT_EQ(headers.at("x-amz-date"), "20130524T000000Z");
        EXPECT_EQ(headers.at("x-amz-content-sha256"), c.payloadHash);
    }
}

TEST(S3SignerTests, reproducesThePresignedExample) {
    EXPECT_EQ(example.presign("https://examplebucket.s3.amazonaws.com/test.txt", 86400, exampleDate),
              "https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
              "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
              "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
              "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(S3SignerTests, reproducesTheSigningKeyExample) {
    const S3Signer signer{"", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "us-east-1", "iam"};
    EXPECT_EQ(S3Signer::hex(signer.signingKey("20120215")),
              "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

TEST(S3SignerTests, writesTheCanonicalRequestOfAGetToAnotherPort) {
    const auto signature = example.signature("GET", "http://127.0.0.1:9000/team/a%20b.json", {},
                                             S3Signer::emptyPayloadHash, exampleDate);
    EXPECT_EQ(signature.canonicalRequest, "GET\n"
                                          "/team/a%20b.json\n"
                                          "\n"
                                          "host:127.0.0.1:9000\n"
                                          "x-amz-content-sha256:" +
                                              std::string(S3Signer::emptyPayloadHash) +
                                              "\n"
                                              "x-amz-date:20130524T000000Z\n"
                                              "\n"
                                              "host;x-amz-content-sha256;x-amz-date\n" +
                                              std::string(S3Signer::emptyPayloadHash));
    std::map<std::string, std::string> expectedNames;
    for (const auto& [name, value] : signature.headers)
        expectedNames[name] = "";
    EXPECT_EQ(expectedNames, (std::map<std::string, std::string>{
                                 {"authorization", ""}, {"x-amz-content-sha256", ""}, {"x-amz-date", ""}}));
}

TEST(S3SignerTests, readsTheHostAndQueryAsTheStandardAsks) {
    struct Case {
        const char* url;
        const char* host;
        const char* uri;
        const char* query;
    };
    const Case cases[] = {
        {"https://s3.example.com:443/b/k", "s3.example.com", "/b/k", ""},
        {"http://s3.example.com:80/b/k", "s3.example.com", "/b/k", ""},
        {"http://s3.example.com:443/b/k", "s3.example.com", "/b/k", ""},
        {"http://[::1]:9000/b/", "[::1]:9000", "/b/", ""},
        {"https://s3.example.com", "s3.example.com", "/", ""},
        {"https://s3.example.com/b/?b=2&a=1", "s3.example.com", "/b/", "a=1&b=2"},
        {"https://s3.example.com/b/?a=2&a=1&a", "s3.example.com", "/b/", "a=&a=1&a=2"},
        {"https://s3.example.com/b/?prefix=a%2Fb%20c", "s3.example.com", "/b/", "prefix=a%2Fb%20c"},
        {"https://s3.example.com/b/?prefix=a/b+c", "s3.example.com", "/b/", "prefix=a%2Fb%2Bc"},
        {"https://s3.example.com/b/a%2Bb%C3%A9", "s3.example.com", "/b/a%2Bb%C3%A9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = URLComponents::parse(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(S3Signer::hostHeader(*url), c.host);
        EXPECT_EQ(S3Signer::canonicalURI(*url), c.uri);
        EXPECT_EQ(S3Signer::canonicalQuery(*url), c.query);
    }
}

TEST(S3SignerTests, signsGivenHeadersLowerCasedAndTrimmedAndOverridesTheHost) {
    const auto signature = example.signature(
        "PUT", "https://s3.example.com/b/k",
        {{"Content-Type", "  video/mp4\t"}, {"x-amz-acl", "private"}, {"HOST", "elsewhere.example"},
         {"x-amz-meta-note", "two  spaces"}},
        S3Signer::unsignedPayload, exampleDate);
    EXPECT_NE(signature.canonicalRequest.find("\ncontent-type:video/mp4\nhost:s3.example.com\n"), std::string::npos);
    EXPECT_NE(signature.canonicalRequest.find("\nx-amz-meta-note:two  spaces\n"), std::string::npos);
    EXPECT_NE(signature.headers.at("authorization")
                  .find(",SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date;x-amz-meta-note,"),
              std::string::npos);
    EXPECT_EQ(signature.headers.count("host"), 0u);
    EXPECT_EQ(signature.headers.count("HOST"), 0u);
    EXPECT_EQ(signature.headers.at("content-type"), "video/mp4");
    EXPECT_EQ(signature.headers.at("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
}

TEST(S3SignerTests, datesInUTCWithGregorianDigits) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
    const auto stamps = S3Signer::stamps(utc(2025, 3, 14, 23, 59, 59));
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(stamps.amzDate, "20250314T235959Z");
    EXPECT_EQ(stamps.dateStamp, "20250314");
    EXPECT_EQ(S3Signer::stamps(utc(2025, 3, 14, 9, 5, 7)).amzDate, "20250314T090507Z");
}

TEST(S3SignerTests, encodesEverythingOutsideTheUnreservedSet) {
    EXPECT_EQ(S3Signer::encoded("a b+c/é?%~-_.Z9"), "a%20b%2Bc%2F%C3%A9%3F%25~-_.Z9");
    EXPECT_EQ(S3Signer::encoded("a b/c", true), "a%20b/c");
}

TEST(S3SignerTests, presignsAnObjectWithItsOwnQueryFirst) {
    const std::string url = example.presign("http://127.0.0.1:9000/b/k?versionId=3", 21600, exampleDate);
    const auto parts = URLComponents::parse(url);
    ASSERT_TRUE(parts);
    std::vector<std::string> names;
    for (const auto& item : parts->queryItems)
        names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"versionId", "X-Amz-Algorithm", "X-Amz-Credential", "X-Amz-Date",
                                               "X-Amz-Expires", "X-Amz-SignedHeaders", "X-Amz-Signature"}));
    EXPECT_EQ(parts->firstItem("X-Amz-Expires")->value, "21600");
    EXPECT_EQ(example.presign("http://127.0.0.1:9000/b/k?versionId=3", 21600, exampleDate), url);
    EXPECT_NE(example.presign("http://127.0.0.1:9000/b/k?versionId=3", 21600, exampleDate + std::chrono::seconds(1)),
              url);
}

// Debian's python3-botocore signs the same requests; both must agree on every one.
TEST(S3SignerTests, agreesWithBotocore) {
    const std::filesystem::path python = "/usr/bin/python3";
    if (ChildProcess::run(python, {"-c", "import botocore.auth"}).exitCode != 0)
        GTEST_SKIP() << "python3-botocore is not installed (scripts/install-deps installs it)";

    struct Case {
        const char* name;
        const char* method;
        const char* url;
        S3Signer::Headers headers;
        std::string payloadHash;
        S3Signer::Time date;
        long long expires; // a presigned GET when not 0
    };
    const std::string empty(S3Signer::emptyPayloadHash);
    const std::string unsignedHash(S3Signer::unsignedPayload);
    const S3Signer::Headers putHeaders{{"content-type", "video/mp4"}, {"x-amz-acl", "private"}};
    const Case cases[] = {
        {"get on another port", "GET", "http://127.0.0.1:9000/team/orvel/shared/a--b.json", {}, empty, exampleDate, 0},
        {"https on 443", "GET", "https://s3.example.com:443/team/k", {}, empty, exampleDate, 0},
        {"put file", "PUT", "https://s3.example.com/team/orvel/members/ann/r1/video.mp4", putHeaders, unsignedHash,
         exampleDate, 0},
        {"put data", "PUT", "https://s3.example.com/team/entry.json", {{"content-type", "application/json"}},
         "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072", exampleDate, 0},
        {"key with a space", "DELETE", "https://s3.example.com/team/a%20b", {}, empty, exampleDate, 0},
        {"key with a plus", "GET", "https://s3.example.com/team/a%2Bb", {}, empty, exampleDate, 0},
        {"key with an accent", "GET", "https://s3.example.com/team/caf%C3%A9", {}, empty, exampleDate, 0},
        {"key with a question mark", "GET", "https://s3.example.com/team/why%3F", {}, empty, exampleDate, 0},
        {"key with a percent sign", "GET", "https://s3.example.com/team/100%25", {}, empty, exampleDate, 0},
        {"bucket with a slash", "GET", "https://s3.example.com/a%2Fb/k", {}, empty, exampleDate, 0},
        {"listing", "GET", "https://s3.example.com/team/?list-type=2&prefix=orvel%2Fshared%2F", {}, empty,
         exampleDate, 0},
        {"listing page", "GET",
         "https://s3.example.com/team/?list-type=2&prefix=orvel%2F&continuation-token=abc%2B%3D%3D", {}, empty,
         exampleDate, 0},
        {"key with a dot segment", "GET", "https://s3.example.com/team/a/./b", {}, empty, exampleDate, 0},
        {"key with a parent segment", "GET", "https://s3.example.com/team/a/../b", {}, empty, exampleDate, 0},
        {"listing under a dot segment", "GET", "https://s3.example.com/team/?list-type=2&prefix=a%2F.%2Fb", {}, empty,
         exampleDate, 0},
        {"listing under a parent segment", "GET", "https://s3.example.com/team/?list-type=2&prefix=a%2F..%2Fb", {},
         empty, exampleDate, 0},
        {"unsorted query", "GET", "https://s3.example.com/team/?b=2&a=1&a=0", {}, empty, exampleDate, 0},
        {"headers to trim", "PUT", "https://s3.example.com/team/k", {{"Content-Type", "  text/plain\t"}}, unsignedHash,
         exampleDate, 0},
        {"just before midnight", "GET", "https://s3.example.com/team/k", {}, empty, utc(2026, 12, 31, 23, 59, 59), 0},
        {"presigned key with a space", "GET", "https://s3.example.com/team/a%20b%2Bc", {}, "", exampleDate, 21600},
        {"presigned accent on a port", "GET", "http://127.0.0.1:9000/team/caf%C3%A9%3F.mp4", {}, "",
         utc(2026, 1, 1, 0, 0, 1), 21600},
        {"presigned percent sign", "GET", "https://s3.example.com/team/100%25/video.mp4", {}, "", exampleDate, 60},
    };

    nlohmann::json input = nlohmann::json::array();
    for (const Case& c : cases) {
        nlohmann::json item = {{"accessKey", "AKIDEXAMPLE"},
                               {"secretKey", "a+b/c=d"},
                               {"region", "eu-central-1"},
                               {"amzDate", S3Signer::stamps(c.date).amzDate},
                               {"method", c.method},
                               {"url", c.url}};
        if (c.expires != 0) {
            item["expires"] = c.expires;
        } else {
            item["headers"] = c.headers;
            item["payloadHash"] = c.payloadHash;
        }
        input.push_back(item);
    }
    TemporaryFolder folder;
    std::ofstream(folder / "cases.json") << input.dump();
    const auto run = ChildProcess::run(python, {TOVRIN_SOURCE_DIR "/Tests/Support/botocore-sign.py",
                                                (folder / "cases.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const auto expected = nlohmann::json::parse(run.output);
    ASSERT_EQ(expected.size(), std::size(cases));

    const S3Signer signer{"AKIDEXAMPLE", "a+b/c=d", "eu-central-1", "s3"};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        if (c.expires != 0) {
            const auto url = URLComponents::parse(signer.presign(c.url, c.expires, c.date));
            ASSERT_TRUE(url);
            EXPECT_EQ(url->firstItem("X-Amz-Signature")->value, expected[index].get<std::string>());
        } else {
            EXPECT_EQ(signer.sign(c.method, c.url, c.headers, c.payloadHash, c.date).at("authorization"),
                      expected[index].get<std::string>());
        }
    }
}

} // namespace
} // namespace tovrin
