#include "OrvelCore/Tasks/TaskHTTP.hpp"

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin::TaskHTTP {

HTTPRequest jsonRequest(std::string url, std::string method, const Headers& headers, const std::optional<Json>& body) {
    HTTPRequest request;
    request.url = std::move(url);
    request.method = std::move(method);
    request.timeout = std::chrono::seconds(30);
    for (const auto& [name, value] : headers) request.setHeader(name, value);
    if (body) {
        request.setHeader("Content-Type", "application/json");
        request.body = writeJson(*body, JsonFormat::compact());
    }
    request.setHeader("Accept", "application/json");
    return request;
}

HTTPRequest pngUpload(std::string url, const Headers& headers, const std::vector<std::pair<std::string, std::string>>& fields,
                      std::string_view png, std::string_view fileName, std::string_view boundary) {
    HTTPRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.timeout = std::chrono::seconds(60);
    for (const auto& [name, value] : headers) request.setHeader(name, value);
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + std::string(boundary));
    request.setHeader("Accept", "application/json");
    const std::string safeName = Unicode::replacingAll(fileName, "\"", "'");
    std::string body;
    for (const auto& [name, value] : fields) {
        body += "--" + std::string(boundary) + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += value + "\r\n";
    }
    body += "--" + std::string(boundary) + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + safeName + "\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    body += png;
    body += "\r\n--" + std::string(boundary) + "--\r\n";
    request.body = std::move(body);
    return request;
}

std::string newBoundary() {
    return "tovrin-" + randomUUID();
}

namespace {

// The answer body as an object: an object as it is, an array as {"list": array}, anything
// else as an empty object.
Json objectOf(Json parsed) {
    if (parsed.is_object()) return parsed;
    if (parsed.is_array()) {
        Json wrapped = Json::object();
        wrapped["list"] = std::move(parsed);
        return wrapped;
    }
    return Json::object();
}

} // namespace

TaskTargetError unreadableReply(std::string_view serviceName) {
    return TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {std::string(serviceName)}));
}

Json check(const HTTPAnswer& answer, const Service& service) {
    Json parsed = json::parseOrDiscarded(answer.body, {.values = replyValueLimit});
    if (answer.status >= 200 && answer.status <= 299) {
        if (answer.status == 204) return Json::object();
        // A proxy's or a portal's page is not the service's answer, whatever its status says.
        if (!parsed.is_object() && !parsed.is_array()) throw unreadableReply(service.name);
        return objectOf(std::move(parsed));
    }
    const Json object = objectOf(std::move(parsed));
    std::optional<std::string> message;
    if (service.errorMessage) {
        if (auto text = service.errorMessage(object)) message = service.name + ": " + *text;
    }
    switch (answer.status) {
    case 401: throw TaskTargetError::expired(service.name);
    case 403:
        throw TaskTargetError::forbidden(service.name,
                                         message ? service.forbidden + " (" + *message + ")" : service.forbidden);
    case 404:
        throw TaskTargetError::forbidden(service.name, service.notFound ? *service.notFound
                                                       : message        ? *message
                                                                        : service.forbidden);
    case 429: throw TaskTargetError::rejected(localizedFormat("%@ is busy: try again in a minute", {service.name}));
    default:
        throw TaskTargetError::rejected(message ? *message
                                                : localizedFormat("%@ didn\u2019t accept the task", {service.name}));
    }
}

Json send(const HTTPRequest& request, const Service& service) {
    HTTPAnswer answer;
    try {
        answer = performHTTP(request, replyByteLimit);
    } catch (const HTTPTransferError&) {
        throw TaskTargetError::rejected(localizedFormat("Couldn\u2019t reach %@", {service.name}));
    }
    return check(answer, service);
}

std::string percentEncoded(std::string_view text, std::string_view kept) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kept.find(character) != std::string_view::npos) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string queryEncoded(std::string_view text) {
    return percentEncoded(text, "-._~,");
}

std::optional<std::string> textMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string pathSegment(std::string_view id, std::string_view serviceName) {
    if (id.empty() || id == "." || id == "..") {
        throw TaskTargetError::rejected(localizedFormat("%@ didn\u2019t accept the task", {serviceName}));
    }
    return percentEncoded(id, "-._~");
}

} // namespace tovrin::TaskHTTP
