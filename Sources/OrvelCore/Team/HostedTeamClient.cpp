#include "OrvelCore/Team/HostedTeamClient.hpp"

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Team/S3Signer.hpp"

namespace tovrin {
namespace {

constexpr std::size_t describedLength = 300;

std::string firstCharacters(const std::string& text, std::size_t count) {
    std::string kept;
    std::size_t taken = 0;
    for (const std::string& character : Unicode::characters(text)) {
        if (taken++ == count) break;
        kept += character;
    }
    return kept;
}

template <class T>
void failLater(HttpSession& session, Completion<T> completion, std::exception_ptr error) {
    session.queue().post([completion = std::move(completion), error] { completion(Result<T>::failure(error)); });
}

// What the storage operations complete with, from the body of a signed request.
Completion<std::string> ignoringBody(Completion<void> completion) {
    return [completion = std::move(completion)](Result<std::string> body) {
        if (!body) return completion(Result<void>::failure(body.error()));
        completion(Result<void>::success());
    };
}

} // namespace

namespace HostedRecords {

Json object(const std::string& body) {
    // The service's replies are an address, a session, a member list or the keys of a
    // team's shared files: a few thousand values, never millions.
    Json value = json::parse(body, {.values = 200'000});
    if (!value.is_object()) throw DecodingError("the reply is not a JSON object");
    return value;
}

} // namespace HostedRecords

HostedError::HostedError(Kind kind, long code, std::string message, const std::string& description)
    : std::runtime_error(description), m_kind(kind), m_code(code), m_message(std::move(message)) {}

HostedError HostedError::signedOut(std::string message) {
    const std::string description = message;
    return HostedError(Kind::signedOut, 401, std::move(message), description);
}

HostedError HostedError::status(long code, std::string message) {
    const std::string description = "HTTP " + std::to_string(code) + ": " + firstCharacters(message, describedLength);
    return HostedError(Kind::status, code, std::move(message), description);
}

std::optional<std::string> HostedTeamClient::envelopeText(const std::string& body) {
    try {
        return HostedRecords::field<std::string>(HostedRecords::object(body), "error");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::exception_ptr HostedTeamClient::serviceReplyError(const HttpReply& reply) {
    if (reply.status >= 200 && reply.status <= 299) return nullptr;
    const auto text = envelopeText(reply.body);
    if (reply.status == 401) return std::make_exception_ptr(HostedError::signedOut(text.value_or(expiredSessionText)));
    return std::make_exception_ptr(HostedError::status(reply.status, text.value_or("")));
}

std::exception_ptr HostedTeamClient::signedReplyError(const HttpReply& reply) {
    if (reply.status >= 200 && reply.status <= 299) return nullptr;
    const std::string text = Unicode::isValidUTF8(reply.body) ? reply.body : std::string();
    return std::make_exception_ptr(HostedError::status(reply.status, text));
}

std::optional<std::string> HostedTeamClient::url(const std::string& path, const QueryItems& query) const {
    auto parts = URLComponents::parse(trimmedSpacesAndTabs(m_service));
    if (!parts || !parts->host || parts->host->empty()) return std::nullopt;
    std::string encodedPath = parts->encodedPath;
    for (const std::string& component : Unicode::nonEmptyPieces(path, "/")) {
        if (!encodedPath.ends_with('/')) encodedPath += '/';
        encodedPath += S3Signer::encoded(component);
    }
    if (path.ends_with('/') && !encodedPath.ends_with('/')) encodedPath += '/';
    parts->encodedPath = encodedPath;
    if (query.empty()) {
        parts->encodedQuery.reset();
    } else {
        std::string encodedQuery;
        for (const auto& [name, value] : query) {
            if (!encodedQuery.empty()) encodedQuery += '&';
            encodedQuery += S3Signer::encoded(name) + "=" + S3Signer::encoded(value);
        }
        parts->encodedQuery = encodedQuery;
    }
    return parts->string();
}

void HostedTeamClient::request(const std::string& method, const std::string& path, const QueryItems& query,
                               std::optional<std::string> body, Completion<std::string> completion) const {
    const auto address = url(path, query);
    if (!address) {
        return failLater(
            *m_session, std::move(completion),
            std::make_exception_ptr(std::runtime_error(localized("the team service is not configured in this build"))));
    }
    // The session token is a bearer credential: it never crosses the network in clear.
    if (!Endpoints::isPermitted(*address)) {
        return failLater(*m_session, std::move(completion),
                         std::make_exception_ptr(std::runtime_error(localized("The team service must use https."))));
    }
    HttpRequest request;
    request.method = method;
    request.url = *address;
    request.headers.emplace_back("Authorization", "Bearer " + m_token);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    m_session->send(std::move(request), [completion = std::move(completion)](Result<HttpReply> reply) {
        if (!reply) return completion(Result<std::string>::failure(reply.error()));
        if (auto error = serviceReplyError(reply.value())) return completion(Result<std::string>::failure(error));
        completion(Result<std::string>::success(std::move(reply.value().body)));
    });
}

void HostedTeamClient::presign(const std::string& method, const std::string& key,
                               Completion<std::string> completion) const {
    OrderedJson body;
    body["method"] = method;
    body["key"] = key;
    request("POST", "api/team/presign", {}, writeJson(body, JsonFormat::compact()),
            [completion = std::move(completion)](Result<std::string> reply) {
                if (!reply) return completion(reply);
                completion(Result<std::string>::capture([&] {
                    std::string signedURL = HostedRecords::field<std::string>(HostedRecords::object(reply.value()), "url");
                    if (!URLComponents::parse(signedURL)) throw DecodingError("the signed address is not a URL");
                    if (!Endpoints::isPermitted(signedURL))
                        throw std::runtime_error("The team service signed an address that does not use https.");
                    return signedURL;
                }));
            });
}

void HostedTeamClient::sendSigned(const std::string& method, const std::string& key, HttpRequest request,
                                  Completion<std::string> completion) const {
    HttpSession* session = m_session;
    presign(method, key, [session, request = std::move(request), completion = std::move(completion)](
                             Result<std::string> signedURL) mutable {
        if (!signedURL) return completion(Result<std::string>::failure(signedURL.error()));
        request.url = signedURL.value();
        session->send(std::move(request), [completion = std::move(completion)](Result<HttpReply> reply) {
            if (!reply) return completion(Result<std::string>::failure(reply.error()));
            if (auto error = signedReplyError(reply.value())) return completion(Result<std::string>::failure(error));
            completion(Result<std::string>::success(std::move(reply.value().body)));
        });
    });
}

void HostedTeamClient::putFile(const std::filesystem::path& file, const std::string& key,
                               const std::string& contentType, Completion<void> completion) {
    HttpRequest request;
    request.method = "PUT";
    request.headers.emplace_back("Content-Type", contentType);
    request.bodyFile = file;
    request.idleTimeout = std::chrono::seconds(600);
    request.deadline = HttpRequest::deadlineFor(file);
    sendSigned("PUT", key, std::move(request), ignoringBody(std::move(completion)));
}

void HostedTeamClient::putData(std::string bytes, const std::string& key, const std::string& contentType,
                               Completion<void> completion) {
    HttpRequest request;
    request.method = "PUT";
    request.headers.emplace_back("Content-Type", contentType);
    request.body = std::move(bytes);
    sendSigned("PUT", key, std::move(request), ignoringBody(std::move(completion)));
}

void HostedTeamClient::get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) {
    HttpRequest request;
    request.method = "GET";
    request.maxBodyBytes = maxBytes;
    sendSigned("GET", key, std::move(request), std::move(completion));
}

void HostedTeamClient::remove(const std::string& key, Completion<void> completion) {
    HttpRequest request;
    request.method = "DELETE";
    sendSigned("DELETE", key, std::move(request), ignoringBody(std::move(completion)));
}

void HostedTeamClient::list(const std::string& prefix, Completion<std::vector<std::string>> completion) {
    request("GET", "api/team/list", {{"prefix", prefix}}, std::nullopt,
            [completion = std::move(completion)](Result<std::string> reply) {
                if (!reply) return completion(Result<std::vector<std::string>>::failure(reply.error()));
                completion(Result<std::vector<std::string>>::capture([&] {
                    return HostedRecords::field<std::vector<std::string>>(HostedRecords::object(reply.value()),
                                                                          "keys");
                }));
            });
}

void HostedTeamClient::presignedURL(const std::string& key, Completion<std::string> completion) {
    presign("GET", key, std::move(completion));
}

} // namespace tovrin
