#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/TeamStorage.hpp"

namespace tovrin {

// A refusal of the hosted team service, or of a URL it signed. `signedOut`: the session token
// is no longer accepted (401). `status`: any other reply outside 200 to 299 (code 0 when
// there was no HTTP reply). The description is what the user sees: the message itself for
// `signedOut`, "HTTP <code>: " and the first 300 characters of the message otherwise.
class HostedError final : public std::runtime_error {
public:
    enum class Kind { signedOut, status };

    static HostedError signedOut(std::string message);
    static HostedError status(long code, std::string message);

    Kind kind() const { return m_kind; }
    long code() const { return m_code; }
    const std::string& message() const { return m_message; }

private:
    HostedError(Kind kind, long code, std::string message, const std::string& description);

    Kind m_kind;
    long m_code;
    std::string m_message;
};

// Reading the service's JSON records: every listed key is required, other keys are ignored.
namespace HostedRecords {

// The body as a JSON object; DecodingError for anything else.
Json object(const std::string& body);

// The value of `key`; DecodingError when it is missing, null or of another type.
template <class T>
T field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw DecodingError("the reply has no \"" + std::string(key) + "\"");
    return json::decode<T>(*found, key);
}

} // namespace HostedRecords

// The hosted team service of a workspace this computer joined. It sends the authenticated
// JSON requests of the workspace (the session token as a bearer credential), and it is the
// workspace's team storage: every object goes straight to a URL the service signed for that
// method and key, and only listing is answered by the service. A plain value over the
// session; copies may run operations at once.
class HostedTeamClient final : public TeamStorage {
public:
    using QueryItems = std::vector<std::pair<std::string, std::string>>;

    HostedTeamClient(std::string service, std::string token, HttpSession& session)
        : m_service(std::move(service)), m_token(std::move(token)), m_session(&session) {}

    const std::string& service() const { return m_service; }

    // `path` is appended to the service address, its slashes separating components; an empty
    // `query` adds no query. Completes with the body of a 2xx reply, else a HostedError; a
    // transport failure is passed on as it came. The token never leaves over plain http to
    // another computer: such a service is refused before anything is sent.
    void request(const std::string& method, const std::string& path, const QueryItems& query,
                 std::optional<std::string> body, Completion<std::string> completion) const;
    // A URL signed by the service for `method` ("PUT", "GET", "DELETE") on `key`.
    void presign(const std::string& method, const std::string& key, Completion<std::string> completion) const;

    // The address of `path` under the service, or none when the service is no URL.
    std::optional<std::string> url(const std::string& path, const QueryItems& query = {}) const;

    // TeamStorage
    void putFile(const std::filesystem::path& file, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override;
    void putData(std::string bytes, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override;
    void get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) override;
    void remove(const std::string& key, Completion<void> completion) override;
    void list(const std::string& prefix, Completion<std::vector<std::string>> completion) override;
    void presignedURL(const std::string& key, Completion<std::string> completion) override;

    // The error of a reply from a URL the service signed: none for 2xx, else `status` with the
    // body as the message (an error document of the storage reads as itself).
    static std::exception_ptr signedReplyError(const HttpReply& reply);
    // The error of a reply from the service: none for 2xx; `signedOut` for 401; else `status`.
    // The message is the "error" text of the service's envelope, when the body is one.
    static std::exception_ptr serviceReplyError(const HttpReply& reply);
    // The "error" text of the service's {"error": text} envelope, when `body` is one.
    static std::optional<std::string> envelopeText(const std::string& body);

    static constexpr const char* expiredSessionText =
        "Tu sesión del equipo ha caducado. Únete otra vez con un enlace nuevo.";

private:
    void sendSigned(const std::string& method, const std::string& key, HttpRequest request,
                    Completion<std::string> completion) const;

    std::string m_service;
    std::string m_token;
    HttpSession* m_session;
};

} // namespace tovrin
