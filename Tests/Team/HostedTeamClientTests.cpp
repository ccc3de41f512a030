#include "OrvelCore/Team/HostedTeamClient.hpp"

#include <fstream>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Team/TeamServiceFixture.hpp"

namespace tovrin {
namespace {

class HostedTeamClientTests : public TeamServiceFixture {
protected:
    HostedTeamClient client(const std::string& token) { return HostedTeamClient(service.baseURL(), token, session); }

    Result<std::string> members(const HostedTeamClient& hosted) {
        return await<std::string>([&](auto done) { hosted.request("GET", "api/team/members", {}, std::nullopt, done); });
    }
};

TEST_F(HostedTeamClientTests, turnsRefusalsIntoTheErrorsUsersSee) {
    const std::string token = service.addMember("Ann Lee", "owner");
    const std::string thousand(1000, 'x');
    struct Case {
        const char* name;
        int status;
        std::string body;
        HostedError::Kind kind;
        std::string description;
    };
    const Case cases[] = {
        {"expired with a text", 401, R"({"error":"Sesión cerrada."})", HostedError::Kind::signedOut, "Sesión cerrada."},
        {"expired without a body", 401, "", HostedError::Kind::signedOut, HostedTeamClient::expiredSessionText},
        {"a failure with a text", 500, R"({"error":"boom"})", HostedError::Kind::status, "HTTP 500: boom"},
        {"a failure that is no JSON", 500, "<html>oops</html>", HostedError::Kind::status, "HTTP 500: "},
        {"an envelope of the wrong type", 502, R"({"error":7})", HostedError::Kind::status, "HTTP 502: "},
        {"a long message", 403, R"({"error":")" + thousand + R"("})", HostedError::Kind::status,
         "HTTP 403: " + thousand.substr(0, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.answer("/api/team/members", c.status, c.body);
        const auto reply = members(client(token));
        ASSERT_FALSE(reply);
        try {
            std::rethrow_exception(reply.error());
        } catch (const HostedError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.code(), c.status);
            EXPECT_EQ(error.what(), c.description);
        }
    }
    service.answer("/api/team/members", 0, "");
    EXPECT_TRUE(members(client(token)));
    const auto unknown = members(client("someone else's"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(text(unknown.error()), "La sesión no es válida.");
}

TEST_F(HostedTeamClientTests, sendsTheTokenOnlyToAServiceThatKeepsItSecret) {
    const std::string token = service.addMember("Ann Lee", "owner");
    ASSERT_TRUE(members(client(token)));
    const auto sent = service.requests("/api/team/members").back();
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(sent.query, "") << "no query without query items";
    EXPECT_EQ(sent.header("Content-Type"), "") << "no body, no content type";

    // The texts reach the join window, whose lines read in the interface's language.
    struct Refused {
        const char* service;
        const char* text;
        const char* spanish;
    };
    const Refused refused[] = {
        {"http://teams.example.com", "The team service must use https.", "El servicio del equipo debe usar https."},
        {"", "the team service is not configured in this build",
         "el servicio del equipo no está configurado en esta versión"},
        {"teams.example.com", "the team service is not configured in this build",
         "el servicio del equipo no está configurado en esta versión"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.service);
        const auto reply = members(HostedTeamClient(r.service, token, session));
        ASSERT_FALSE(reply);
        EXPECT_EQ(text(reply.error()), r.text);
        useInterfaceLanguage("es");
        const auto spanish = members(HostedTeamClient(r.service, token, session));
        useInterfaceLanguage("en");
        ASSERT_FALSE(spanish);
        EXPECT_EQ(text(spanish.error()), r.spanish);
    }
    EXPECT_EQ(service.requests("/api/team/members").size(), 1u);

    EXPECT_EQ(HostedTeamClient("https://teams.example.com/base", "", session).url("api/team/members/a b"),
              "https://teams.example.com/base/api/team/members/a%20b");
    EXPECT_EQ(HostedTeamClient("https://teams.example.com/", "", session).url("api/team/list", {{"prefix", ""}}),
              "https://teams.example.com/api/team/list?prefix=");
}

TEST_F(HostedTeamClientTests, storesObjectsThroughTheURLsTheServiceSigns) {
    HostedTeamClient hosted = client(service.addMember("Ann Lee", "member"));
    const std::filesystem::path movie = folder / "movie.mp4";
    std::ofstream(movie, std::ios::binary) << std::string(300000, 'm');

    EXPECT_TRUE((await<void>([&](auto done) { hosted.putFile(movie, "members/ann-lee/r1/movie.mp4", "video/mp4", done); })));
    EXPECT_TRUE((await<void>([&](auto done) { hosted.putData("{}", "shared/ann-lee--r1.json", "application/json", done); })));
    EXPECT_EQ(service.objects().at("members/ann-lee/r1/movie.mp4").size(), 300000u);

    for (const auto& request : service.requests()) {
        if (!request.path.starts_with("/blob/")) continue;
        EXPECT_EQ(request.header("Authorization"), "") << "a signed URL carries its own credentials";
        if (request.method == "PUT") {
            EXPECT_NE(request.header("Content-Type"), "");
        }
    }

    // Three operations of one client at once finish each with their own result.
    std::optional<Result<void>> put;
    std::optional<Result<std::string>> got;
    std::optional<Result<std::vector<std::string>>> listed;
    hosted.putData("notes", "members/ann-lee/r1/summary.md", "text/markdown", [&](Result<void> r) { put.emplace(r); });
    hosted.get("shared/ann-lee--r1.json", HttpRequest::defaultMaxBodyBytes, [&](Result<std::string> r) { got.emplace(std::move(r)); });
    hosted.list("", [&](Result<std::vector<std::string>> r) { listed.emplace(std::move(r)); });
    queue.runUntil([&] { return put && got && listed; });
    EXPECT_TRUE(*put);
    EXPECT_EQ(got->value(), "{}");
    EXPECT_GE(listed->value().size(), 2u);
    EXPECT_EQ(service.requests("/api/team/list").back().query, "prefix=");

    const auto shared = await<std::vector<std::string>>([&](auto done) { hosted.list("shared/", done); });
    EXPECT_EQ(shared.value(), std::vector<std::string>{"shared/ann-lee--r1.json"});

    const auto link = await<std::string>([&](auto done) { hosted.presignedURL("members/ann-lee/r1/movie.mp4", done); });
    ASSERT_TRUE(link);
    const auto fetched = await<HttpReply>([&](auto done) { session.send({.url = link.value()}, done); });
    EXPECT_EQ(fetched.value().status, 200);
    EXPECT_EQ(fetched.value().body.size(), 300000u);

    EXPECT_TRUE((await<void>([&](auto done) { hosted.remove("shared/ann-lee--r1.json", done); })));
    EXPECT_FALSE(service.objects().contains("shared/ann-lee--r1.json"));
    const auto missing = await<std::string>([&](auto done) { hosted.get("shared/ann-lee--r1.json", HttpRequest::defaultMaxBodyBytes, done); });
    ASSERT_FALSE(missing);
    EXPECT_EQ(text(missing.error()), "HTTP 404: <Error><Code>NoSuchKey</Code></Error>");
}

TEST_F(HostedTeamClientTests, aRefusedOrBrokenSignatureStopsTheOperation) {
    HostedTeamClient hosted = client(service.addMember("Ann Lee", "member"));

    // The service signs writes only under the caller's own folder.
    const auto foreign = await<void>([&](auto done) { hosted.putData("x", "members/bob/r1/movie.mp4", "video/mp4", done); });
    ASSERT_FALSE(foreign);
    EXPECT_EQ(text(foreign.error()), "HTTP 403: Solo puedes escribir en tu propia carpeta.");

    // The storage refuses an expired signature with its XML error document.
    service.setSignedLifetime(-10);
    const auto expired = await<void>([&](auto done) { hosted.putData("x", "members/ann-lee/r1/a.md", "text/markdown", done); });
    ASSERT_FALSE(expired);
    try {
        std::rethrow_exception(expired.error());
    } catch (const HostedError& error) {
        EXPECT_EQ(error.kind(), HostedError::Kind::status);
        EXPECT_EQ(error.code(), 403);
        EXPECT_EQ(error.message(), "<Error><Code>ExpiredRequest</Code></Error>");
    }

    const auto blobsBefore = service.requests().size();
    struct Broken {
        const char* name;
        const char* body;
        bool decoding;
    };
    const Broken broken[] = {
        {"no url", R"({"address":"https://127.0.0.1/x"})", true},
        {"not JSON", "signed!", true},
        {"not a URL", R"({"url":"a signed thing"})", true},
        {"plain http elsewhere", R"({"url":"http://storage.example.com/x"})", false},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        service.answer("/api/team/presign", 200, b.body);
        const auto put = await<void>([&](auto done) { hosted.putData("x", "members/ann-lee/r1/a.md", "text/markdown", done); });
        ASSERT_FALSE(put);
        EXPECT_EQ(is<DecodingError>(put.error()), b.decoding) << text(put.error());
    }
    for (std::size_t index = blobsBefore; index < service.requests().size(); ++index)
        EXPECT_FALSE(service.requests()[index].path.starts_with("/blob/")) << "no signed request follows";
}

} // namespace
} // namespace tovrin
