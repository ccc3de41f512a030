#include "OrvelCore/Team/S3Client.hpp"

#include <expat.h>

#include <memory>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
using namespace Unicode;
namespace {

std::string describe(long status, const std::string& body) {
    return "HTTP " + std::to_string(status) + ": " + prefixCharacters(body, 300);
}

struct ListReader {
    XML_Parser parser = nullptr;
    ListPage page;
    std::string text;
    std::optional<std::string> encodingType;
    bool sawRoot = false;
    bool inKey = false;
    int depth = 0;

    void refuse(ListPage::Refusal refusal) {
        if (page.refused) return;
        page.refused = refusal;
        XML_StopParser(parser, XML_FALSE);
    }

    static void start(void* user, const XML_Char* name, const XML_Char**) {
        auto* reader = static_cast<ListReader*>(user);
        if (reader->page.refused) return;
        // Stopped here, before the parser's record of open elements grows with a page that
        // opens millions of them.
        if (++reader->depth > ListPage::deepestNesting) return reader->refuse(ListPage::Refusal::deepNesting);
        reader->text.clear();
        reader->inKey = std::string_view(name) == "Key";
        if (reader->sawRoot) return;
        reader->sawRoot = true;
        // A document in a namespace may carry a prefix on its root.
        std::string_view root = name;
        if (const auto colon = root.rfind(':'); colon != std::string_view::npos) root.remove_prefix(colon + 1);
        reader->page.isListing = root == "ListBucketResult";
    }
    static void characters(void* user, const XML_Char* data, int length) {
        auto* reader = static_cast<ListReader*>(user);
        if (reader->page.refused) return;
        // A key as it is written, each byte "%XX" at most; it is measured again once decoded.
        const std::size_t longest = reader->inKey ? ListPage::longestKey * 3 : ListPage::longestText;
        if (reader->text.size() + static_cast<std::size_t>(length) > longest)
            return reader->refuse(reader->inKey ? ListPage::Refusal::longKey : ListPage::Refusal::longText);
        reader->text.append(data, static_cast<std::size_t>(length));
    }
    static void end(void* user, const XML_Char* name) {
        auto* reader = static_cast<ListReader*>(user);
        if (reader->page.refused) return;
        const std::string_view element = name;
        --reader->depth;
        reader->inKey = false;
        if (element == "Key") reader->page.keys.push_back(reader->text);
        if (element == "NextContinuationToken") reader->page.nextToken = reader->text;
        if (element == "EncodingType") reader->encodingType = reader->text;
    }
    // The parser reads UTF-8 only: a page that says it is written otherwise is not read as if
    // it were.
    static void declaration(void* user, const XML_Char*, const XML_Char* encoding, int) {
        if (encoding && lowercased(encoding) != "utf-8")
            static_cast<ListReader*>(user)->refuse(ListPage::Refusal::notUTF8);
    }
    static void doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<ListReader*>(user)->refuse(ListPage::Refusal::documentType);
    }
    static void entity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
        static_cast<ListReader*>(user)->refuse(ListPage::Refusal::documentType);
    }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A key as S3 writes it under encoding-type=url: form-encoded, "+" for a space. A "%" that
// starts no escape stays as it is.
std::string urlDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '+') {
            decoded += ' ';
            continue;
        }
        if (c == '%' && index + 2 < text.size()) {
            const int high = hexValue(text[index + 1]);
            const int low = hexValue(text[index + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                index += 2;
                continue;
            }
        }
        decoded += c;
    }
    return decoded;
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

template <class T>
void fail(const Completion<T>& completion, std::exception_ptr error) {
    completion(Result<T>::failure(std::move(error)));
}

} // namespace

S3Error::S3Error(long status, std::string body)
    : std::runtime_error(describe(status, body)), m_status(status), m_body(std::move(body)) {}

ListPage ListPage::parse(const std::string& body) {
    ListReader reader;
    // expat follows a UTF-16 byte-order mark whatever encoding it was made for.
    if (body.starts_with("\xFE\xFF") || body.starts_with("\xFF\xFE")) {
        reader.page.refused = Refusal::notUTF8;
        return std::move(reader.page);
    }
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &ListReader::start, &ListReader::end);
    XML_SetCharacterDataHandler(parser.get(), &ListReader::characters);
    XML_SetStartDoctypeDeclHandler(parser.get(), &ListReader::doctype);
    XML_SetEntityDeclHandler(parser.get(), &ListReader::entity);
    XML_SetXmlDeclHandler(parser.get(), &ListReader::declaration);
    reader.page.wellFormed =
        XML_Parse(parser.get(), body.data(), static_cast<int>(body.size()), XML_TRUE) == XML_STATUS_OK &&
        !reader.page.refused;
    // A token read before the body broke off is no promise of a next page, and a page that
    // was refused hands out nothing.
    if (!reader.page.wellFormed) reader.page.nextToken.reset();
    if (reader.page.refused) reader.page.keys.clear();
    // Only a reply that says it encoded its keys is decoded: a service that ignores the
    // request sends keys that may hold "%" and "+" of their own.
    if (reader.encodingType == "url")
        for (std::string& key : reader.page.keys)
            key = urlDecoded(key);
    // Decoded, a key is no longer than S3 stores one.
    for (const std::string& key : reader.page.keys) {
        if (key.size() <= ListPage::longestKey) continue;
        reader.page.refused = ListPage::Refusal::longKey;
        reader.page.wellFormed = false;
        reader.page.nextToken.reset();
        reader.page.keys.clear();
        break;
    }
    return std::move(reader.page);
}

std::optional<S3Client> S3Client::make(const TeamSettings& settings, const TeamKeychain::Keys& keys,
                                       HttpSession& session, const Clock& clock) {
    const std::string endpointText = trimmedSpacesAndTabs(settings.endpoint);
    auto endpoint = URLComponents::parse(endpointText);
    if (!endpoint || !endpoint->host || endpoint->host->empty()) return std::nullopt;
    S3Signer signer{keys.accessKey, keys.secretKey, settings.effectiveRegion(), "s3"};
    return S3Client(std::move(*endpoint), trimmedSpacesAndTabs(settings.bucket), std::move(signer), session, clock);
}

std::string S3Client::encodedQuery(const QueryItems& items) {
    std::string text;
    for (const auto& [name, value] : items) {
        if (!text.empty()) text += '&';
        text += S3Signer::encoded(name) + "=" + S3Signer::encoded(value);
    }
    return text;
}

std::string S3Client::url(const std::string& key, const QueryItems& query) const {
    URLComponents parts = m_endpoint;
    parts.encodedPath = "/" + S3Signer::encoded(m_bucket) + "/" + S3Signer::encoded(key, true);
    parts.encodedQuery = query.empty() ? std::nullopt : std::optional(encodedQuery(query));
    return parts.string();
}

void S3Client::send(HttpRequest request, std::string_view payloadHash, Completion<std::string> completion) const {
    if (!Endpoints::isPermitted(request.url)) {
        fail(completion, std::make_exception_ptr(std::runtime_error("The endpoint must use https.")));
        return;
    }
    S3Signer::Headers own(request.headers.begin(), request.headers.end());
    const auto signedHeaders = m_signer.sign(request.method, request.url, own, payloadHash, m_clock->now());
    request.headers.assign(signedHeaders.begin(), signedHeaders.end());
    request.lane = m_lane;
    m_session->send(std::move(request), [completion = std::move(completion)](Result<HttpReply> result) {
        if (!result) return fail(completion, result.error());
        HttpReply reply = std::move(result).value();
        if (reply.status < 200 || reply.status > 299) {
            return fail(completion, std::make_exception_ptr(S3Error(reply.status, decodedOrEmpty(reply.body))));
        }
        completion(Result<std::string>::success(std::move(reply.body)));
    });
}

namespace {
Completion<std::string> droppingBody(Completion<void> completion) {
    return [completion = std::move(completion)](Result<std::string> result) {
        if (!result) return completion(Result<void>::failure(result.error()));
        completion(Result<void>::success());
    };
}
} // namespace

void S3Client::putFile(const std::filesystem::path& file, const std::string& key, const std::string& contentType,
                       Completion<void> completion) {
    HttpRequest request{"PUT", url(key), {{"content-type", contentType}, {"x-amz-acl", "private"}}};
    request.bodyFile = file;
    request.idleTimeout = std::chrono::seconds(600);
    request.deadline = HttpRequest::deadlineFor(file);
    send(std::move(request), S3Signer::unsignedPayload, droppingBody(std::move(completion)));
}

void S3Client::putData(std::string bytes, const std::string& key, const std::string& contentType,
                       Completion<void> completion) {
    const std::string hash = S3Signer::sha256Hex(bytes);
    HttpRequest request{"PUT", url(key), {{"content-type", contentType}, {"x-amz-acl", "private"}}, std::move(bytes)};
    send(std::move(request), hash, droppingBody(std::move(completion)));
}

void S3Client::get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) {
    HttpRequest request{"GET", url(key)};
    request.maxBodyBytes = maxBytes;
    send(std::move(request), S3Signer::emptyPayloadHash, std::move(completion));
}

void S3Client::remove(const std::string& key, Completion<void> completion) {
    send(HttpRequest{"DELETE", url(key)}, S3Signer::emptyPayloadHash, droppingBody(std::move(completion)));
}

void S3Client::list(const std::string& prefix, Completion<std::vector<std::string>> completion) {
    auto keys = std::make_shared<std::vector<std::string>>();
    listInPages(
        prefix,
        [keys](std::vector<std::string> page) {
            keys->insert(keys->end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
            return true;
        },
        [keys, completion = std::move(completion)](Result<void> listed) {
            // Whoever takes every key at once takes those read before a cut, as the log says.
            const bool cutShort = !listed && [&] {
                try {
                    std::rethrow_exception(listed.error());
                } catch (const ListingCutShort&) {
                    return true;
                } catch (...) {
                    return false;
                }
            }();
            if (!listed && !cutShort) return completion(Result<std::vector<std::string>>::failure(listed.error()));
            completion(Result<std::vector<std::string>>::success(std::move(*keys)));
        });
}

// One listing as it goes: the digests of the tokens it was handed, so that a service that
// leads it round in a circle is caught at the first repeat however long its tokens are, and
// the number of keys listed, handed out or left out.
struct S3Client::Listing {
    std::string prefix;
    Page onPage;
    Completion<void> completion;
    std::set<std::string> tokens;
    int pages = 0;
    int barrenPages = 0; // pages in a row that brought no key to hand out
    std::size_t keys = 0;
    bool ended = false; // completed; a page still under way is dropped

    void end(Result<void> result) {
        if (ended) return;
        ended = true;
        completion(std::move(result));
    }
};

void S3Client::listInPages(const std::string& prefix, Page page, Completion<void> completion) {
    auto listing = std::make_shared<Listing>();
    listing->prefix = prefix;
    listing->onPage = std::move(page);
    listing->completion = std::move(completion);
    listPage(std::move(listing), std::nullopt);
}

bool S3Client::isListable(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return false;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t slash = std::min(key.find('/', start), key.size());
        const std::string_view segment = key.substr(start, slash - start);
        if (segment == "." || segment == "..") return false;
        start = slash + 1;
    }
    return true;
}

void S3Client::listPage(std::shared_ptr<Listing> listing, std::optional<std::string> token) const {
    // Keys come URL-encoded, so that one holding a character XML cannot carry (a control
    // character) does not spoil the page for everyone.
    QueryItems query{{"list-type", "2"}, {"prefix", listing->prefix}, {"encoding-type", "url"}};
    if (token) query.emplace_back("continuation-token", *token);
    HttpRequest request{"GET", url("", query)};
    request.maxBodyBytes = pageBytes;
    ++listing->pages;
    const S3Client self = *this;
    send(std::move(request), S3Signer::emptyPayloadHash, [self, listing](Result<std::string> result) {
        if (listing->ended) return;
        auto failure = [&listing](const std::string& text) {
            listing->end(Result<void>::failure(std::make_exception_ptr(std::runtime_error(text))));
        };
        if (!result) return listing->end(Result<void>::failure(result.error()));
        ListPage parsed = ListPage::parse(result.value());
        if (parsed.refused)
            return failure("The bucket listing could not be read: " + self.refusalText(*parsed.refused));
        // A body cut short may have lost keys and the token: the listing is not whole.
        if (!parsed.wellFormed) return failure("The bucket listing could not be read: the reply is not whole XML.");
        // A server or proxy that answers everything with a page of its own lists nothing.
        if (!parsed.isListing) return failure("The bucket listing could not be read: the reply is not a listing.");
        if (parsed.nextToken &&
            (parsed.nextToken->empty() || !listing->tokens.insert(S3Signer::sha256Hex(*parsed.nextToken)).second))
            return failure("The bucket listing did not move on to its next page.");
        if (parsed.nextToken && listing->pages >= pageLimit)
            return failure("The bucket listing has more than " + std::to_string(pageLimit) + " pages.");
        // Every key listed counts toward the limit, kept or not: a server that lists other
        // folders' keys page after page is held to it as one listing its own.
        std::vector<std::string> keys;
        std::size_t outside = 0; // not under the prefix
        std::size_t dotted = 0;  // under it, with a "." or ".." segment
        bool capped = false;
        for (std::string& key : parsed.keys) {
            if (listing->keys == keyLimit) {
                capped = true;
                break;
            }
            ++listing->keys;
            if (isListable(key, listing->prefix)) {
                keys.push_back(std::move(key));
                continue;
            }
            ++(key.starts_with(listing->prefix) ? dotted : outside);
        }
        // One line for the page, however many keys it held that cannot be asked for.
        if (outside + dotted > 0) {
            Log::warning("team: left out " + std::to_string(outside + dotted) + " of the " +
                         std::to_string(parsed.keys.size()) + " keys of a listing page of " +
                         loggedKey(listing->prefix) + ": " + std::to_string(outside) + " not under it, " +
                         std::to_string(dotted) + " with a \".\" or \"..\" segment");
        }
        listing->barrenPages = keys.empty() ? listing->barrenPages + 1 : 0;
        if (parsed.nextToken && listing->barrenPages == barrenPageLimit) {
            Log::warning("team: the listing of " + loggedKey(listing->prefix) + " stopped after " +
                         std::to_string(barrenPageLimit) + " pages in a row without a key under it");
            parsed.nextToken.reset();
        }
        const bool cutShort = capped || (listing->keys == keyLimit && parsed.nextToken);
        if (cutShort) {
            Log::warning("team: the listing of " + loggedKey(listing->prefix) + " stopped at " +
                         std::to_string(keyLimit) + " keys");
            parsed.nextToken.reset();
        }
        // The next page is asked for before this one is handed out, so the two overlap.
        const bool more = parsed.nextToken.has_value();
        if (more) self.listPage(listing, std::move(parsed.nextToken));
        const bool goOn = listing->onPage(std::move(keys));
        if (cutShort && goOn) {
            return listing->end(Result<void>::failure(std::make_exception_ptr(ListingCutShort(
                "The bucket listing was cut short at " + std::to_string(keyLimit) + " keys."))));
        }
        if (!more || !goOn) listing->end(Result<void>::success());
    });
}

std::string S3Client::refusalText(ListPage::Refusal refusal) const {
    const std::string server = Unicode::printable(m_endpoint.host.value_or("the server"));
    switch (refusal) {
    case ListPage::Refusal::documentType: return server + " sent a document type, which S3 never sends.";
    case ListPage::Refusal::longKey:
        return server + " sent a key longer than the " + std::to_string(ListPage::longestKey) + " bytes S3 allows.";
    case ListPage::Refusal::longText:
        return server + " sent a text longer than any of a listing (" + std::to_string(ListPage::longestText) +
               " bytes).";
    case ListPage::Refusal::deepNesting:
        return server + " sent elements nested deeper than any listing's (" +
               std::to_string(ListPage::deepestNesting) + " levels).";
    case ListPage::Refusal::notUTF8: return server + " sent a page that is not UTF-8, which S3 always writes.";
    }
    return server + " sent a page that cannot be read.";
}

std::shared_ptr<TeamStorage> S3Client::withTransferLimit(int transfers) const {
    auto limited = std::make_shared<S3Client>(*this);
    limited->m_lane = std::make_shared<const HttpLane>(HttpLane{transfers});
    return limited;
}

void S3Client::presignedURL(const std::string& key, Completion<std::string> completion) {
    completion(Result<std::string>::success(m_signer.presign(url(key), 21600, m_clock->now())));
}

bool isUsableFolder(std::string_view prefix) {
    // Every key under the folder would hold the segment, and listings leave such keys out.
    return S3Client::isListable(trimmedCharacters(prefix, "/ ") + "/", "");
}

std::string storageErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
    }
    return "Unknown error";
}

std::string loggedKey(std::string_view key) {
    if (Unicode::characterCount(key) <= loggedKeyCharacters) return Unicode::printable(key);
    return Unicode::printable(Unicode::prefixCharacters(key, loggedKeyCharacters)) + "…";
}

void checkTeamStorage(const TeamSettings& settings, const TeamKeychain::Keys& keys, HttpSession& session,
                      const Clock& clock, std::function<void(std::optional<std::string>)> completion) {
    auto client = S3Client::make(settings, keys, session, clock);
    if (!client) return completion("The endpoint is not a URL.");
    if (!isUsableFolder(settings.prefix))
        return completion(localized("The folder cannot have “.” or “..” between its slashes."));
    if (!Endpoints::isPermitted(client->url(""))) return completion("The endpoint must use https.");
    auto storage = std::make_shared<S3Client>(std::move(*client));
    const std::string folder = trimmedCharacters(settings.prefix, "/ ");
    // An empty folder checks at the bucket root, not under an empty path segment.
    const std::string key = folder.empty() ? ".orvel-check" : folder + "/.orvel-check";
    storage->putData("ok", key, "text/plain", [storage, key, completion](Result<void> put) {
        if (!put) return completion(storageErrorText(put.error()));
        storage->list(key, [storage, key, completion](Result<std::vector<std::string>> listed) {
            if (!listed) return completion(storageErrorText(listed.error()));
            storage->remove(key, [completion](Result<void> removed) {
                if (!removed) return completion(storageErrorText(removed.error()));
                completion(std::nullopt);
            });
        });
    });
}

} // namespace tovrin
