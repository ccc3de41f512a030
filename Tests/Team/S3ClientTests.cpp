#include "OrvelCore/Team/S3Client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Support/ChildProcess.hpp"
#include "Support/FaultHTTPServer.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MotoServerProcess.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// What a server or proxy that answers everything with a page of its own sends.
const std::string xhtmlPage = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                              "<title>Welcome</title></head><body><p>It works.</p></body></html>";

TeamSettings bucketSettings(const std::string& endpoint, const std::string& bucket = "team") {
    TeamSettings settings;
    settings.endpoint = endpoint;
    settings.bucket = bucket;
    return settings;
}

class S3ClientTests : public ::testing::Test {
protected:
    S3Client client(const std::string& endpoint, const std::string& bucket = "team",
                    const TeamKeychain::Keys& keys = {S3rverProcess::accessKey, S3rverProcess::secretKey}) {
        auto made = S3Client::make(bucketSettings(endpoint, bucket), keys, session, queue);
        EXPECT_TRUE(made) << endpoint;
        return std::move(*made);
    }

    template <class T, class Start>
    Result<T> await(Start start) {
        std::optional<Result<T>> outcome;
        start([&](Result<T> result) { outcome.emplace(std::move(result)); });
        queue.runUntil([&] { return outcome.has_value(); });
        return std::move(*outcome);
    }

    std::string failureText(const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const S3Error& failure) {
            return std::string(failure.what()) + (failure.body().size() > 300 ? " [" + failure.body() + "]" : "");
        } catch (...) {
        }
        return storageErrorText(error);
    }

    ManualMainQueue queue;
    HttpSession session{queue};
};

TEST_F(S3ClientTests, constructsOnlyForAnEndpointWithAHost) {
    struct Case {
        const char* endpoint;
        bool made;
    };
    const Case cases[] = {
        {"  https://s3.example.com\t", true}, {"s3.example.com", false},     {"", false},
        {" ", false},                         {"http://127.0.0.1:9000", true}, {"https://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(S3Client::make(bucketSettings(c.endpoint), {"a", "b"}, session, queue).has_value(), c.made);
    }
    TeamSettings spaced = bucketSettings(" ", "b");
    EXPECT_TRUE(spaced.hasBucket());
    EXPECT_FALSE(S3Client::make(spaced, {"a", "b"}, session, queue));
}

TEST_F(S3ClientTests, encodesKeysBucketsAndQueries) {
    const S3Client plain = client("https://s3.example.com/base/path?x=1");
    EXPECT_EQ(plain.url("orvel/shared/a b+c%d?é.json"),
              "https://s3.example.com/team/orvel/shared/a%20b%2Bc%25d%3F%C3%A9.json");
    EXPECT_EQ(client("http://127.0.0.1:9000", "a/b").url("k"), "http://127.0.0.1:9000/a%2Fb/k");
    EXPECT_EQ(plain.url("", {{"list-type", "2"}, {"prefix", "orvel/shared/"}, {"continuation-token", "a+b="}}),
              "https://s3.example.com/team/?list-type=2&prefix=orvel%2Fshared%2F&continuation-token=a%2Bb%3D");
    EXPECT_EQ(S3Client::encodedQuery({{"b", ""}, {"a", "x y"}}), "b=&a=x%20y");
}

TEST_F(S3ClientTests, describesAnErrorReplyWithTheStartOfItsBody) {
    EXPECT_STREQ(S3Error(404, "<Error>NoSuchKey</Error>").what(), "HTTP 404: <Error>NoSuchKey</Error>");
    EXPECT_STREQ(S3Error(500, "").what(), "HTTP 500: ");
    std::string body;
    for (int index = 0; index < 400; ++index)
        body += "é";
    const std::string described = S3Error(403, body).what();
    EXPECT_EQ(described.size(), std::string("HTTP 403: ").size() + 300 * 2);
}

TEST_F(S3ClientTests, readsListingPages) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> keys;
        std::optional<std::string> token;
        bool wellFormed;
    };
    const Case cases[] = {
        {"two keys and a token",
         "<ListBucketResult><Contents><Key>a/1</Key></Contents><Contents><Key>a/2 &amp; b</Key></Contents>"
         "<IsTruncated>true</IsTruncated><NextContinuationToken>t+1</NextContinuationToken></ListBucketResult>",
         {"a/1", "a/2 & b"},
         "t+1",
         true},
        {"truncated without a token",
         "<ListBucketResult><Contents><Key>k</Key></Contents><IsTruncated>true</IsTruncated></ListBucketResult>",
         {"k"},
         std::nullopt,
         true},
        {"an empty folder", "<ListBucketResult><KeyCount>0</KeyCount></ListBucketResult>", {}, std::nullopt, true},
        {"cut off", "<ListBucketResult><Contents><Key>k</Key></Contents><Contents><Ke", {"k"}, std::nullopt, false},
        {"not XML", "Service Unavailable", {}, std::nullopt, false},
        {"a token before a broken end",
         "<ListBucketResult><Contents><Key>k</Key></Contents><NextContinuationToken>t</NextContinuationToken>"
         "</ListBuck.etResult>",
         {"k"},
         std::nullopt,
         false},
        {"an empty token and text after the document", "<NextContinuationToken/>t>t", {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListPage page = ListPage::parse(c.body);
        EXPECT_EQ(page.keys, c.keys);
        EXPECT_EQ(page.nextToken, c.token);
        EXPECT_EQ(page.wellFormed, c.wellFormed);
    }
}

// S3 never sends a document type: a page with one is refused at once, before one internal
// entity referenced by every key can turn a page of megabytes into gigabytes; and no key is
// taken longer than S3 stores one, nor any other text longer than a listing holds.
TEST_F(S3ClientTests, refusesWhatNoS3ListingPageHolds) {
    std::string amplified = "<?xml version=\"1.0\"?><!DOCTYPE ListBucketResult [<!ENTITY e \"" +
                            std::string(250, 'x') + "\">]><ListBucketResult>";
    for (int key = 0; key < 2000; ++key)
        amplified += "<Key>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</Key>";
    amplified += "<NextContinuationToken>t</NextContinuationToken></ListBucketResult>";
    const auto listing = [](const std::string& inside) {
        return "<ListBucketResult><EncodingType>url</EncodingType>" + inside + "</ListBucketResult>";
    };
    std::string everyByteEncoded;
    std::string decodesLonger;
    for (int byte = 0; byte < 1024; ++byte)
        everyByteEncoded += "%41";
    for (int byte = 0; byte < 1025; ++byte)
        decodesLonger += byte < 1000 ? "%41" : "a";
    const std::string longestKey = "<Key>" + std::string(1024, 'k') + "</Key>";
    const auto nestedIn = [&](int levels) {
        std::string opened;
        std::string closed;
        for (int level = 0; level < levels; ++level) {
            opened += "<a>";
            closed += "</a>";
        }
        return listing(opened + longestKey + closed);
    };
    std::string unclosed;
    for (int element = 0; element < 100'000; ++element)
        unclosed += "<a>";
    // The parser follows a UTF-16 byte-order mark: each character a byte and a zero byte.
    const auto inUTF16 = [](const std::string& mark, const std::string& text, bool bigEndian) {
        std::string written = mark;
        for (const char c : text)
            written += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return written;
    };
    struct Case {
        const char* name;
        std::string body;
        std::optional<ListPage::Refusal> refused;
    };
    const Case cases[] = {
        {"one entity referenced by every key", amplified, ListPage::Refusal::documentType},
        {"a document type alone", "<!DOCTYPE ListBucketResult><ListBucketResult><Key>k</Key></ListBucketResult>",
         ListPage::Refusal::documentType},
        {"an external entity",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><ListBucketResult><Key>&x;</Key></ListBucketResult>",
         ListPage::Refusal::documentType},
        {"a key of the longest length", listing("<Key>" + std::string(1024, 'k') + "</Key>"), std::nullopt},
        {"a key of the longest length, every byte encoded", listing("<Key>" + everyByteEncoded + "</Key>"),
         std::nullopt},
        {"a key a byte longer", listing("<Key>" + std::string(1025, 'k') + "</Key>"), ListPage::Refusal::longKey},
        {"an encoded key that decodes a byte longer", listing("<Key>" + decodesLonger + "</Key>"),
         ListPage::Refusal::longKey},
        {"an endless token",
         listing("<NextContinuationToken>" + std::string(64 * 1024, 't') + "</NextContinuationToken>"),
         ListPage::Refusal::longText},
        // The root, six elements and the key are the deepest nesting read.
        {"a key nested as deep as is read", nestedIn(6), std::nullopt},
        {"a key nested a level deeper", nestedIn(7), ListPage::Refusal::deepNesting},
        {"a hundred thousand elements never closed", listing(longestKey + unclosed), ListPage::Refusal::deepNesting},
        {"a declaration of UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + listing(longestKey), std::nullopt},
        {"a declaration of another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + listing(longestKey),
         ListPage::Refusal::notUTF8},
        {"UTF-16, little-endian", inUTF16("\xFF\xFE", listing(longestKey), false), ListPage::Refusal::notUTF8},
        {"UTF-16, big-endian, declared so",
         inUTF16("\xFE\xFF", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + listing(longestKey), true),
         ListPage::Refusal::notUTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListPage page = ListPage::parse(c.body);
        EXPECT_EQ(page.refused, c.refused);
        EXPECT_EQ(page.wellFormed, !c.refused);
        if (c.refused) {
            EXPECT_TRUE(page.keys.empty());
            EXPECT_FALSE(page.nextToken);
            continue;
        }
        ASSERT_EQ(page.keys.size(), 1u);
        EXPECT_EQ(page.keys.front().size(), ListPage::longestKey);
    }
}

// Keys a reply says it URL-encoded are decoded as S3 encodes them ("+" a space); a reply that
// does not say so keeps its "%" and "+" signs; and only a ListBucketResult is a listing.
TEST_F(S3ClientTests, decodesURLEncodedKeysAndKnowsAListing) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> keys;
        bool isListing;
    };
    const Case cases[] = {
        {"encoded keys",
         "<ListBucketResult><EncodingType>url</EncodingType><Key>orvel/a%07b+c%2Bd%25.json</Key>"
         "<Key>odd%zz%4</Key></ListBucketResult>",
         {"orvel/a\x07" "b c+d%.json", "odd%zz%4"},
         true},
        {"keys as they are", "<ListBucketResult><Key>a+b%41</Key></ListBucketResult>", {"a+b%41"}, true},
        {"a listing in its namespace",
         "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Key>k</Key></ListBucketResult>",
         {"k"},
         true},
        {"a page of XHTML", xhtmlPage, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListPage page = ListPage::parse(c.body);
        EXPECT_TRUE(page.wellFormed);
        EXPECT_EQ(page.keys, c.keys);
        EXPECT_EQ(page.isListing, c.isListing);
    }
}

// A key holding a control character cannot travel in XML: the listing asks for URL-encoded
// keys, so one such key spoils nobody's list.
TEST_F(S3ClientTests, listsAKeyThatXMLCannotCarry) {
    FaultHTTPServer server([](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        if (target.find("encoding-type=url") != std::string::npos)
            return {200, "<ListBucketResult><EncodingType>url</EncodingType><Key>orvel/shared/a%1Bb.json</Key>"
                         "<Key>orvel/shared/c+d.json</Key></ListBucketResult>"};
        return {200, "<ListBucketResult><Key>orvel/shared/a\x1b" "b.json</Key></ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(keys) << failureText(keys.error());
    EXPECT_EQ(keys.value(), (std::vector<std::string>{"orvel/shared/a\x1b" "b.json", "orvel/shared/c d.json"}));
}

// A service that hands out a fresh token with every page ends the listing at its key limit,
// with a log line, instead of piling keys up until the page limit.
TEST_F(S3ClientTests, capsTheKeysOfAListingWithoutEnd) {
    FaultHTTPServer server([](const std::string&, const std::string&, int index) -> FaultHTTPServer::Reply {
        std::string page = "<ListBucketResult>";
        for (int key = 0; key < 1000; ++key)
            page += "<Key>orvel/" + std::to_string(index) + "-" + std::to_string(key) + "</Key>";
        return {200, page + "<NextContinuationToken>t" + std::to_string(index) + "</NextContinuationToken>" +
                         "</ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());
    LogCapture log;
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/", done); });
    ASSERT_TRUE(keys) << failureText(keys.error());
    EXPECT_EQ(keys.value().size(), S3Client::keyLimit);
    EXPECT_TRUE(log.contains("team: the listing of orvel/ stopped at 100000 keys"));
    EXPECT_LE(server.requests().size(), S3Client::keyLimit / 1000 + 1);
}

// Keys outside the listed folder count toward the key limit as well, and each page says in
// one line how many of its keys were left out and why, never a line per key.
TEST_F(S3ClientTests, countsTheKeysLeftOutTowardTheLimitWithOneLinePerPage) {
    FaultHTTPServer server([](const std::string&, const std::string&, int index) -> FaultHTTPServer::Reply {
        std::string page = "<ListBucketResult><Key>orvel/shared/" + std::to_string(index) + ".json</Key>"
                           "<Key>orvel/shared/../" + std::to_string(index) + ".json</Key>";
        for (int key = 0; key < 30000; ++key)
            page += "<Key>elsewhere/" + std::to_string(index) + "-" + std::to_string(key) + "</Key>";
        return {200, page + "<NextContinuationToken>t" + std::to_string(index) + "</NextContinuationToken>" +
                         "</ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());
    LogCapture log;
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(keys) << failureText(keys.error());
    // 100,000 keys at 30,002 a page: three whole pages and the start of a fourth.
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(keys.value(), (std::vector<std::string>{"orvel/shared/0.json", "orvel/shared/1.json",
                                                      "orvel/shared/2.json", "orvel/shared/3.json"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t page = 0; page < 3; ++page) {
        EXPECT_EQ(lines[page], "warning: team: left out 30001 of the 30002 keys of a listing page of orvel/shared/: "
                               "30000 not under it, 1 with a \".\" or \"..\" segment");
    }
    EXPECT_EQ(lines[3], "warning: team: left out 9993 of the 30002 keys of a listing page of orvel/shared/: "
                        "9992 not under it, 1 with a \".\" or \"..\" segment");
    EXPECT_EQ(lines[4], "warning: team: the listing of orvel/shared/ stopped at 100000 keys");
}

// A server that hands out a fresh token with every empty page ends the listing after a run of
// pages that brought nothing, with a log line, instead of going on to the page limit.
TEST_F(S3ClientTests, endsAListingWhosePagesBringNothing) {
    FaultHTTPServer server([](const std::string&, const std::string&, int index) -> FaultHTTPServer::Reply {
        // One key under the folder on the first page, then nothing but tokens.
        return {200, std::string("<ListBucketResult>") + (index == 0 ? "<Key>orvel/shared/a.json</Key>" : "") +
                         "<NextContinuationToken>t" + std::to_string(index) + "</NextContinuationToken>" +
                         "</ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());
    LogCapture log;
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(keys) << failureText(keys.error());
    EXPECT_EQ(keys.value(), std::vector<std::string>{"orvel/shared/a.json"});
    EXPECT_EQ(server.requests().size(), 1u + S3Client::barrenPageLimit);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: team: the listing of orvel/shared/ stopped after 100 "
                                                    "pages in a row without a key under it"});
}

// A server that answers everything with a page of its own fails the bucket check at the
// listing, and so does a folder whose keys no listing would ever give back, before any request.
TEST_F(S3ClientTests, checksRefuseAServerOfPagesAndAFolderWithDotSegments) {
    FaultHTTPServer server([](const std::string&, const std::string&, int) -> FaultHTTPServer::Reply {
        return {200, xhtmlPage};
    });
    const auto check = [&](const std::string& prefix) {
        TeamSettings settings = bucketSettings(server.baseURL());
        settings.prefix = prefix;
        std::optional<std::optional<std::string>> checked;
        checkTeamStorage(settings, {"a", "b"}, session, queue, [&](std::optional<std::string> text) { checked = text; });
        queue.runUntil([&] { return checked.has_value(); });
        return *checked;
    };
    EXPECT_EQ(check("orvel"), "The bucket listing could not be read: the reply is not a listing.");
    const std::size_t asked = server.requests().size();
    for (const char* prefix : {"a/./b", ".", "..", "./a", "a/.", "../a", "a/../b", " / .. / "}) {
        SCOPED_TRACE(prefix);
        EXPECT_FALSE(isUsableFolder(prefix));
        EXPECT_EQ(check(prefix), "The folder cannot have “.” or “..” between its slashes.");
    }
    EXPECT_EQ(server.requests().size(), asked);
    for (const char* prefix : {"orvel", "", "///", "a..b/.c/d.", " / team a / "}) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(isUsableFolder(prefix));
    }
}

TEST_F(S3ClientTests, presignsForSixHours) {
    const S3Client bucket = client("https://s3.example.com");
    auto url = await<std::string>([&](auto done) { S3Client(bucket).presignedURL("orvel/members/a/r/v.mp4", done); });
    ASSERT_TRUE(url);
    const auto parts = URLComponents::parse(url.value());
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->encodedPath, "/team/orvel/members/a/r/v.mp4");
    EXPECT_EQ(parts->firstItem("X-Amz-Expires")->value, "21600");
    EXPECT_EQ(parts->queryItems.back().name, "X-Amz-Signature");
}

TEST_F(S3ClientTests, refusesPlainHTTPToAnotherHost) {
    S3Client remote = client("http://s3.example.com");
    auto got = await<std::string>([&](auto done) { remote.get("k", HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_FALSE(got);
    EXPECT_EQ(failureText(got.error()), "The endpoint must use https.");
    std::optional<std::optional<std::string>> checked;
    checkTeamStorage(bucketSettings("http://s3.example.com"), {"a", "b"}, session, queue,
                     [&](std::optional<std::string> text) { checked = text; });
    queue.runUntil([&] { return checked.has_value(); });
    EXPECT_EQ(*checked, "The endpoint must use https.");
}

// What a service that misbehaves makes of each operation.
TEST_F(S3ClientTests, reportsTheFaultsOfAService) {
    const std::string longBody(1000, 'e');
    FaultHTTPServer server([&](const std::string&, const std::string& target, int index) -> FaultHTTPServer::Reply {
        if (target.starts_with("/team/403")) return {403, longBody};
        if (target.starts_with("/team/404")) return {404, "<Error><Code>NoSuchKey</Code></Error>"};
        if (target.starts_with("/team/500")) return {500, longBody};
        if (target.find("prefix=notxml") != std::string::npos) return {200, "<html>oops"};
        if (target.find("prefix=xhtml") != std::string::npos) return {200, xhtmlPage};
        if (target.find("prefix=cut") != std::string::npos)
            return {200, "<ListBucketResult><Contents><Key>a</Key></Contents><NextContinuationTo"};
        if (target.find("prefix=same") != std::string::npos)
            return {200, "<ListBucketResult><Key>k" + std::to_string(index) +
                             "</Key><NextContinuationToken>same</NextContinuationToken></ListBucketResult>"};
        if (target.find("prefix=circle") != std::string::npos) {
            // The tokens go round: none, a, b, a, b, ...
            const bool onA = target.find("continuation-token=a") != std::string::npos;
            return {200, "<ListBucketResult><Key>k</Key><NextContinuationToken>" + std::string(onA ? "b" : "a") +
                             "</NextContinuationToken></ListBucketResult>"};
        }
        if (target.find("prefix=doctype") != std::string::npos)
            return {200, "<?xml version=\"1.0\"?><!DOCTYPE ListBucketResult [<!ENTITY k \"orvel/shared/\">]>"
                         "<ListBucketResult><Key>&k;a.json</Key></ListBucketResult>"};
        if (target.find("prefix=empty") != std::string::npos)
            return {200, "<ListBucketResult><Key>k</Key><NextContinuationToken></NextContinuationToken>"
                         "</ListBucketResult>"};
        return {200, "<ListBucketResult><Key>fine/ok</Key></ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());

    struct Case {
        const char* name;
        std::function<void(Completion<std::string>)> start;
        std::string text;
    };
    auto get = [&](std::string key) {
        return [&bucket, key](Completion<std::string> done) { bucket.get(key, HttpRequest::defaultMaxBodyBytes, done); };
    };
    auto list = [&](std::string prefix) {
        return [&bucket, prefix](Completion<std::string> done) {
            bucket.list(prefix, [done](Result<std::vector<std::string>> result) {
                if (!result) return done(Result<std::string>::failure(result.error()));
                done(Result<std::string>::success(""));
            });
        };
    };
    const Case cases[] = {
        {"403 with a long body", get("403"), "HTTP 403: " + std::string(300, 'e')},
        {"404", get("404"), "HTTP 404: <Error><Code>NoSuchKey</Code></Error>"},
        {"500", get("500"), "HTTP 500: " + std::string(300, 'e')},
        {"a listing that is not XML", list("notxml"),
         "The bucket listing could not be read: the reply is not whole XML."},
        {"a listing cut short", list("cut"), "The bucket listing could not be read: the reply is not whole XML."},
        {"a page that is no listing", list("xhtml"), "The bucket listing could not be read: the reply is not a listing."},
        {"a repeated token", list("same"), "The bucket listing did not move on to its next page."},
        {"an empty token", list("empty"), "The bucket listing did not move on to its next page."},
        {"tokens in a circle", list("circle"), "The bucket listing did not move on to its next page."},
        {"a page with a document type", list("doctype"),
         "The bucket listing could not be read: 127.0.0.1 sent a document type, which S3 never sends."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = await<std::string>(c.start);
        ASSERT_FALSE(result);
        EXPECT_EQ(storageErrorText(result.error()), c.text);
    }
    auto fine = await<std::vector<std::string>>([&](auto done) { bucket.list("fine", done); });
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine.value(), std::vector<std::string>{"fine/ok"});
}

TEST_F(S3ClientTests, followsPagesUntilTheLastToken) {
    FaultHTTPServer server([](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        if (target.find("continuation-token=p3") != std::string::npos)
            return {200, "<ListBucketResult><Key>orvel/e</Key><IsTruncated>true</IsTruncated></ListBucketResult>"};
        if (target.find("continuation-token=p2") != std::string::npos)
            return {200, "<ListBucketResult><Key>orvel/c</Key><Key>orvel/d</Key>"
                         "<NextContinuationToken>p3</NextContinuationToken></ListBucketResult>"};
        return {200, "<ListBucketResult><Key>orvel/a</Key><Key>orvel/b</Key>"
                     "<NextContinuationToken>p2</NextContinuationToken></ListBucketResult>"};
    });
    S3Client bucket = client(server.baseURL());
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/", done); });
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys.value(), (std::vector<std::string>{"orvel/a", "orvel/b", "orvel/c", "orvel/d", "orvel/e"}));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{
                                     "GET /team/?encoding-type=url&list-type=2&prefix=orvel/",
                                     "GET /team/?continuation-token=p2&encoding-type=url&list-type=2&prefix=orvel/",
                                     "GET /team/?continuation-token=p3&encoding-type=url&list-type=2&prefix=orvel/",
                                 }));
}

// A storage with a transfer limit runs at most that many requests at once, and those sent
// beyond it start by themselves as others end: the main queue is not run meanwhile. The
// server holds each request until the other of its pair is in, so that it sees how many run.
TEST_F(S3ClientTests, runsAtMostItsTransferLimitAtOnceAndStartsTheRestByItself) {
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
    int most = 0;
    int count = 0;
    FaultHTTPServer server([&](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        const int pairEnd = (count++ / 2 + 1) * 2;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return count >= pairEnd; });
        --inside;
        return {200, target};
    });
    const auto limited = client(server.baseURL()).withTransferLimit(2);
    ASSERT_TRUE(limited);
    constexpr std::size_t sent = 8;
    std::vector<std::string> bodies;
    for (std::size_t index = 0; index < sent; ++index)
        limited->get("k" + std::to_string(index), 1000,
                     [&](Result<std::string> body) { bodies.push_back(body ? body.value() : "failed"); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.requests().size() < sent && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.requests().size(), sent) << "the waiting requests went out without the main queue";
    queue.runUntil([&] { return bodies.size() == sent; });
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"/team/k0", "/team/k1", "/team/k2", "/team/k3", "/team/k4", "/team/k5",
                                                "/team/k6", "/team/k7"}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(most, 2);
}

// A hostile service can send a body without end, or a byte now and then for ever: a reply
// stops at its size limit while it streams, and every transfer at its deadline.
TEST_F(S3ClientTests, stopsRepliesAtTheirLimitAndDeadline) {
    FaultHTTPServer server([](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        if (target.starts_with("/team/declared")) return {200, std::string(1000, 'x')};
        if (target.starts_with("/team/exact")) return {200, std::string(100, 'x')};
        if (target.starts_with("/team/drip")) return {200, "<", 0, "x", 300};
        return {200, "<ListBucketResult>", 0, std::string(64 * 1024, ' ')};
    });
    S3Client bucket = client(server.baseURL());
    struct Case {
        const char* name;
        std::function<void(Completion<void>)> start;
        std::string text; // empty: succeeds
    };
    auto get = [&](std::string key, std::size_t limit) {
        return [&bucket, key, limit](Completion<void> done) {
            bucket.get(key, limit, [done](Result<std::string> result) {
                if (!result) return done(Result<void>::failure(result.error()));
                done(Result<void>::success());
            });
        };
    };
    const Case cases[] = {
        {"a declared length over the limit", get("declared", 100), "The reply is longer than 100 bytes."},
        {"a body of just the limit", get("exact", 100), ""},
        {"an endless object", get("endless", 1 << 20), "The reply is longer than 1048576 bytes."},
        {"an endless listing page",
         [&](Completion<void> done) {
             bucket.list("orvel/", [done](Result<std::vector<std::string>> result) {
                 if (!result) return done(Result<void>::failure(result.error()));
                 done(Result<void>::success());
             });
         },
         "The reply is longer than " + std::to_string(S3Client::pageBytes) + " bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = await<void>(c.start);
        if (c.text.empty()) {
            EXPECT_TRUE(result) << storageErrorText(result.error());
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(storageErrorText(result.error()), c.text);
        EXPECT_THROW(result.value(), HttpBodyTooLargeError);
    }

    HttpRequest request{"GET", server.baseURL() + "/team/drip"};
    request.deadline = std::chrono::seconds(2);
    const auto started = std::chrono::steady_clock::now();
    auto reply = await<HttpReply>([&](auto done) { session.send(request, done); });
    ASSERT_FALSE(reply);
    EXPECT_THROW(reply.value(), HttpTransferError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(S3ClientTests, givesATransferAMinutePlusItsSizeAt64KiBPerSecond) {
    const std::pair<std::uintmax_t, long> cases[] = {
        {0, 60}, {64 * 1024, 61}, {64 * 1024 + 1, 62}, {300ull << 20, 60 + 4800}};
    for (const auto& [bytes, seconds] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(HttpRequest::deadlineFor(bytes).count(), seconds);
    }
}

// A listed key is asked for only as a plain key under the listed prefix, and every path goes
// to the server as it was signed, dot segments and all.
TEST_F(S3ClientTests, keepsKeysAsListedAndSigned) {
    FaultHTTPServer server([](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        if (target.starts_with("/team/?")) {
            return {200, "<ListBucketResult><Key>orvel/shared/ok.json</Key>"
                         "<Key>orvel/shared/../../../etc/passwd.json</Key><Key>orvel/shared/./a.json</Key>"
                         "<Key>orvel/shared/..</Key><Key>other/b.json</Key><Key>orvel/shared/a..b.json</Key>"
                         "</ListBucketResult>"};
        }
        return {200, "{}"};
    });
    S3Client bucket = client(server.baseURL());
    auto keys = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys.value(), (std::vector<std::string>{"orvel/shared/ok.json", "orvel/shared/a..b.json"}));

    ASSERT_TRUE(await<std::string>(
        [&](auto done) { bucket.get("a/./b/../c.json", HttpRequest::defaultMaxBodyBytes, done); }));
    EXPECT_EQ(server.requests().back(), "GET /team/a/./b/../c.json");
}

TEST_F(S3ClientTests, failsATransferThatStalls) {
    FaultHTTPServer server([](const std::string&, const std::string&, int) -> FaultHTTPServer::Reply {
        return {200, "late", 3000};
    });
    HttpRequest request{"GET", server.baseURL() + "/slow"};
    request.idleTimeout = std::chrono::seconds(1);
    auto reply = await<HttpReply>([&](auto done) { session.send(request, done); });
    ASSERT_FALSE(reply);
    EXPECT_THROW(reply.value(), HttpTransferError);
}

// A server or proxy may refuse a body without a length (411), as some do for the hosted
// service's POSTs: every body goes with its Content-Length, never chunked.
TEST_F(S3ClientTests, sendsEveryBodyWithItsLength) {
    httplib::Server server;
    std::mutex lock;
    std::map<std::string, std::pair<std::string, std::string>> seen; // method: length, transfer encoding
    const auto record = [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        seen[request.method] = {request.get_header_value("Content-Length"),
                                request.get_header_value("Transfer-Encoding")};
        response.set_content("{}", "application/json");
    };
    server.Post("/x", record);
    server.Put("/x", record);
    server.Patch("/x", record);
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    for (const char* method : {"POST", "PUT", "PATCH"}) {
        SCOPED_TRACE(method);
        HttpRequest request{method, "http://127.0.0.1:" + std::to_string(port) + "/x"};
        request.body = R"({"name":"Ann"})";
        auto reply = await<HttpReply>([&](auto done) { session.send(request, done); });
        ASSERT_TRUE(reply) << storageErrorText(reply.error());
    }
    server.stop();
    serving.join();
    for (const char* method : {"POST", "PUT", "PATCH"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(seen[method].first, "14");
        EXPECT_EQ(seen[method].second, "");
    }
}

TEST_F(S3ClientTests, passesOnAFileThatCannotBeRead) {
    S3Client bucket = client("http://127.0.0.1:9");
    auto put = await<void>([&](auto done) { bucket.putFile("/nonexistent/video.mp4", "k", "video/mp4", done); });
    ASSERT_FALSE(put);
    EXPECT_THROW(put.value(), std::filesystem::filesystem_error);
}

class S3rverTests : public S3ClientTests {
protected:
    void SetUp() override {
        if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
            GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
        server = std::make_unique<S3rverProcess>(TOVRIN_SOURCE_DIR, folder / "s3rver");
        // The server refuses requests signed at a time far from its own.
        queue.setNow(std::chrono::system_clock::now());
        ASSERT_TRUE(server->running()) << server->log();
    }

    TemporaryFolder folder;
    std::unique_ptr<S3rverProcess> server;
};

TEST_F(S3rverTests, putsGetsListsAndDeletes) {
    S3Client bucket = client(server->endpoint());
    const std::string key = "orvel/members/ann/r 1+é/video.mp4";
    {
        std::ofstream file(folder / "video.mp4", std::ios::binary);
        for (int index = 0; index < 100000; ++index)
            file << "frame " << index << '\n';
    }
    auto filePut = await<void>([&](auto done) { bucket.putFile(folder / "video.mp4", key, "video/mp4", done); });
    ASSERT_TRUE(filePut) << failureText(filePut.error());
    ASSERT_TRUE(await<void>([&](auto done) { bucket.putData("{}", "orvel/shared/ann--r.json", "application/json", done); }));

    auto got = await<std::string>([&](auto done) { bucket.get(key, HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_TRUE(got) << failureText(got.error());
    EXPECT_EQ(got.value().size(), std::filesystem::file_size(folder / "video.mp4"));
    EXPECT_EQ(await<std::string>([&](auto done) { bucket.get("orvel/shared/ann--r.json", HttpRequest::defaultMaxBodyBytes, done); }).value(), "{}");

    auto listed = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/", done); });
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::set<std::string>(listed.value().begin(), listed.value().end()),
              (std::set<std::string>{key, "orvel/shared/ann--r.json"}));

    ASSERT_TRUE(await<void>([&](auto done) { bucket.remove(key, done); }));
    auto gone = await<std::string>([&](auto done) { bucket.get(key, HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_FALSE(gone);
    EXPECT_TRUE(failureText(gone.error()).starts_with("HTTP 404: ")) << failureText(gone.error());
}

// s3rver does not encode listed keys, and says so by leaving EncodingType out: keys with "%",
// "+" and spaces come back as they were stored.
TEST_F(S3rverTests, listsKeysWithPercentAndPlusSignsAsStored) {
    S3Client bucket = client(server->endpoint());
    const std::vector<std::string> stored{"orvel/shared/100% sure+plus a.json", "orvel/shared/%41%2B.json"};
    for (const std::string& key : stored)
        ASSERT_TRUE(await<void>([&](auto done) { bucket.putData("{}", key, "application/json", done); }));
    auto listed = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(listed) << failureText(listed.error());
    EXPECT_EQ(std::set<std::string>(listed.value().begin(), listed.value().end()),
              std::set<std::string>(stored.begin(), stored.end()));
}

TEST_F(S3rverTests, listsMoreThanOnePage) {
    S3Client bucket = client(server->endpoint());
    int stored = 0;
    std::vector<std::string> expected;
    for (int index = 0; index < 1200; ++index) {
        char key[64];
        std::snprintf(key, sizeof key, "orvel/shared/m--%04d.json", index);
        expected.push_back(key);
        bucket.putData("{}", key, "application/json", [&](Result<void> result) {
            EXPECT_TRUE(result);
            ++stored;
        });
    }
    queue.runUntil([&] { return stored == 1200; });
    auto listed = await<std::vector<std::string>>([&](auto done) { bucket.list("orvel/shared/", done); });
    ASSERT_TRUE(listed) << failureText(listed.error());
    EXPECT_EQ(listed.value(), expected);
}

TEST_F(S3rverTests, servesAPresignedURLUntilItExpires) {
    S3Client bucket = client(server->endpoint());
    ASSERT_TRUE(await<void>([&](auto done) { bucket.putData("movie", "orvel/members/a/r/video.mp4", "video/mp4", done); }));

    const auto fetch = [&](std::chrono::seconds age) {
        queue.setNow(std::chrono::system_clock::now() - age);
        auto url = await<std::string>([&](auto done) { bucket.presignedURL("orvel/members/a/r/video.mp4", done); });
        return ChildProcess::run("/usr/bin/curl", {"-s", "-w", "\n%{http_code}", url.value()});
    };
    EXPECT_EQ(fetch(std::chrono::seconds(0)).output, "movie\n200");
    EXPECT_EQ(fetch(std::chrono::seconds(21600 - 60)).output, "movie\n200");
    EXPECT_TRUE(fetch(std::chrono::seconds(21600 + 60)).output.ends_with("\n403"));
}

TEST_F(S3rverTests, checksABucket) {
    struct Case {
        const char* name;
        std::string endpoint;
        std::string bucket;
        std::string prefix;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"the default folder", server->endpoint(), "team", "orvel", std::nullopt},
        {"an empty folder", server->endpoint(), "team", "", std::nullopt},
        {"a folder written with slashes and spaces", server->endpoint(), "team", " / team a / ", std::nullopt},
        {"no URL", "s3.example.com", "team", "orvel", "The endpoint is not a URL."},
        {"a missing bucket", server->endpoint(), "elsewhere", "orvel", "HTTP 404: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSettings settings = bucketSettings(c.endpoint, c.bucket);
        settings.prefix = c.prefix;
        std::optional<std::optional<std::string>> checked;
        checkTeamStorage(settings, {S3rverProcess::accessKey, S3rverProcess::secretKey}, session, queue,
                         [&](std::optional<std::string> text) { checked = text; });
        queue.runUntil([&] { return checked.has_value(); });
        if (!c.failure) {
            EXPECT_EQ(*checked, std::nullopt);
        } else {
            ASSERT_TRUE(*checked);
            EXPECT_TRUE((*checked)->starts_with(*c.failure)) << **checked;
        }
    }
    auto left = await<std::vector<std::string>>([&](auto done) { client(server->endpoint()).list("", done); });
    ASSERT_TRUE(left);
    EXPECT_TRUE(left.value().empty());
}

// moto checks header signatures, which s3rver does not.
TEST_F(S3ClientTests, signsRequestsThatMotoAccepts) {
    if (!MotoServerProcess::program()) GTEST_SKIP() << "moto_server is not installed on this machine";
    TemporaryFolder folder;
    MotoServerProcess moto(folder / "moto");
    ASSERT_TRUE(moto.running()) << moto.log();
    queue.setNow(std::chrono::system_clock::now());
    const TeamKeychain::Keys keys{moto.accessKey(), moto.secretKey()};
    S3Client bucket = client(moto.endpoint(), "team", keys);

    const std::string bucketURL = moto.endpoint() + "/team";
    HttpRequest create{"PUT", bucketURL};
    const auto headers = bucket.signer().sign("PUT", bucketURL, {}, S3Signer::emptyPayloadHash, queue.now());
    create.headers.assign(headers.begin(), headers.end());
    auto created = await<HttpReply>([&](auto done) { session.send(create, done); });
    ASSERT_TRUE(created);
    ASSERT_EQ(created.value().status, 200) << created.value().body;

    std::ofstream(folder / "video.mp4") << "movie";
    const std::string folderKey = "orvel/members/ann-lee/2025-03-14 09.26.53/";
    auto put = await<void>([&](auto done) { bucket.putFile(folder / "video.mp4", folderKey + "video.mp4", "video/mp4", done); });
    ASSERT_TRUE(put) << failureText(put.error());
    ASSERT_TRUE(await<void>([&](auto done) { bucket.putData("{}", folderKey + "recording.json", "application/json", done); }));
    auto got = await<std::string>([&](auto done) { bucket.get(folderKey + "video.mp4", HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_TRUE(got) << failureText(got.error());
    EXPECT_EQ(got.value(), "movie");
    ASSERT_TRUE(await<void>([&](auto done) { bucket.remove(folderKey + "video.mp4", done); }));

    S3Client impostor = client(moto.endpoint(), "team", {moto.accessKey(), moto.secretKey() + "x"});
    auto refused = await<std::string>([&](auto done) { impostor.get(folderKey + "recording.json", HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(failureText(refused.error()).starts_with("HTTP 403: ")) << failureText(refused.error());
}

} // namespace
} // namespace tovrin
