#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/HttpSession.hpp"
#include "OrvelCore/Team/S3Signer.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamStorage.hpp"

namespace tovrin {

// A reply outside 200 to 299 (status 0: not an HTTP reply). The description is "HTTP ", the
// code, ": " and the first 300 characters of the body.
class S3Error final : public std::runtime_error {
public:
    S3Error(long status, std::string body);
    long status() const { return m_status; }
    const std::string& body() const { return m_body; }

private:
    long m_status;
    std::string m_body;
};

// One page of a ListObjectsV2 reply: the keys and the continuation token, read with expat.
// Keys the reply says it URL-encoded (EncodingType "url") come back decoded.
//
// S3 never sends a document type, so a page with one (where entities would be declared, and
// one entity referenced by every key could turn a page of megabytes into gigabytes) is
// refused at its start. Without entities of the server's own, the text a page yields is no
// longer than the page (itself held to `S3Client::pageBytes`); and no one text is taken
// longer than S3 could have sent it.
struct ListPage {
    // Why a page was refused before its end.
    enum class Refusal {
        documentType, // a DOCTYPE or an entity declaration
        longKey,      // a key longer than S3 allows
        longText,     // an element's text longer than any element of a listing holds
        deepNesting,  // elements nested deeper than any listing's
        notUTF8,      // a page in another encoding than the UTF-8 that S3 writes
    };

    // The longest key S3 stores, in bytes; a listing that encodes its keys writes each byte
    // as "%XX" at most.
    static constexpr std::size_t longestKey = 1024;
    // The longest text of any other element (a continuation token, an owner's name).
    static constexpr std::size_t longestText = 16 * 1024;
    // The deepest nesting read, the root counting as one: a listing's deepest element, the ID
    // in a key's Owner, is on the fourth level. The parser keeps a record of each open element.
    static constexpr int deepestNesting = 8;

    std::vector<std::string> keys;
    std::optional<std::string> nextToken;
    bool wellFormed = false; // the whole body parsed as XML, and nothing in it was refused
    bool isListing = false;  // its document is a ListBucketResult
    std::optional<Refusal> refused;
    static ListPage parse(const std::string& body);
};

// An own S3-compatible bucket, addressed in path style and signed with Signature Version 4.
// Holds no state beyond its settings; copies share the session, and operations may overlap.
class S3Client final : public TeamStorage {
public:
    using QueryItems = std::vector<std::pair<std::string, std::string>>;

    // None when the trimmed endpoint is no URL with a host. Requests to an endpoint that is
    // plain http to a host other than this computer fail with "The endpoint must use https.".
    static std::optional<S3Client> make(const TeamSettings& settings, const TeamKeychain::Keys& keys,
                                        HttpSession& session, const Clock& clock);

    void putFile(const std::filesystem::path& file, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override;
    void putData(std::string bytes, const std::string& key, const std::string& contentType,
                 Completion<void> completion) override;
    void get(const std::string& key, std::size_t maxBytes, Completion<std::string> completion) override;
    void remove(const std::string& key, Completion<void> completion) override;
    void list(const std::string& prefix, Completion<std::vector<std::string>> completion) override;
    void listInPages(const std::string& prefix, Page page, Completion<void> completion) override;
    void presignedURL(const std::string& key, Completion<std::string> completion) override;
    std::shared_ptr<TeamStorage> withTransferLimit(int transfers) const override;

    std::string url(const std::string& key, const QueryItems& query = {}) const;
    static std::string encodedQuery(const QueryItems& items);
    const S3Signer& signer() const { return m_signer; }

    // The most pages one listing reads before it fails.
    static constexpr int pageLimit = 10000;
    // The most keys one listing reads, those it hands out and those it leaves out (outside
    // the prefix, or with a dot segment) alike; it ends there with a log line. A team's index
    // holds one key per shared recording, far fewer.
    static constexpr std::size_t keyLimit = 100000;
    // The most pages in a row without a key to hand out that one listing reads; it ends there
    // with a log line. S3 lists only keys under the prefix asked for, a thousand a page.
    static constexpr int barrenPageLimit = 100;
    // The longest listing page read: a thousand keys of the longest length S3 allows, each
    // character escaped, with their details.
    static constexpr std::size_t pageBytes = std::size_t{8} << 20;

    // Whether a listed key can be asked for as it stands: under `prefix`, with no "." or ".."
    // segment that a server could resolve to another key.
    static bool isListable(std::string_view key, std::string_view prefix);

private:
    S3Client(URLComponents endpoint, std::string bucket, S3Signer signer, HttpSession& session, const Clock& clock)
        : m_endpoint(std::move(endpoint)), m_bucket(std::move(bucket)), m_signer(std::move(signer)),
          m_session(&session), m_clock(&clock) {}

    void send(HttpRequest request, std::string_view payloadHash, Completion<std::string> completion) const;
    // Why a listing page was refused, naming the server that sent it.
    std::string refusalText(ListPage::Refusal refusal) const;
    struct Listing;
    void listPage(std::shared_ptr<Listing> listing, std::optional<std::string> token) const;

    URLComponents m_endpoint;
    std::string m_bucket;
    S3Signer m_signer;
    HttpSession* m_session;
    const Clock* m_clock;
    std::shared_ptr<const HttpLane> m_lane; // none: each request goes as it is sent
};

// Whether a folder setting can hold the team's objects: no "." or ".." between its slashes.
bool isUsableFolder(std::string_view prefix);

// Tests a bucket before it is saved: refuses a folder that cannot be used, then puts "ok" at
// the prefix's ".orvel-check", lists it and deletes it. Completes with none when all passed,
// else the text of the first failure.
void checkTeamStorage(const TeamSettings& settings, const TeamKeychain::Keys& keys, HttpSession& session,
                      const Clock& clock, std::function<void(std::optional<std::string>)> completion);

// The text users see for an error of team storage.
std::string storageErrorText(const std::exception_ptr& error);

// A key as a log line quotes it: printable, and cut after its first `loggedKeyCharacters`
// characters with "…", so that a server's long keys cannot make long lines.
inline constexpr std::size_t loggedKeyCharacters = 120;
std::string loggedKey(std::string_view key);

} // namespace tovrin
