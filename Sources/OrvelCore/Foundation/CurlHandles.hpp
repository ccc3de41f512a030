#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

namespace tovrin {

// Why a transfer failed, for a person, in the interface's language: a sentence of our own for
// the failures people meet (no such server, no answer, an untrusted certificate, a dropped
// connection), else the transfer library's own words (`detail`, its error buffer, when it
// wrote one). Those words are English only, and held the time it tried ("after 0 ms").
std::string transferFailureText(CURLcode code, const char* detail = nullptr);

// Owning handles for curl's easy handles and header lists.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The body of one transfer kept in memory up to `limit` bytes; a longer body ends the
// transfer with `tooLarge` set, and a requested `stop` ends it as well. `attach` points the
// transfer's write and progress callbacks at the body, which must outlive the transfer.
struct CurlBody {
    std::size_t limit;
    const std::stop_token* stop = nullptr;
    std::string text;
    bool tooLarge = false;

    void attach(CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlBody::receive);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlBody::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

private:
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
        auto& body = *static_cast<CurlBody*>(context);
        const std::size_t bytes = size * count;
        if (body.text.size() + bytes > body.limit) {
            body.tooLarge = true;
            return 0;
        }
        body.text.append(data, bytes);
        return bytes;
    }
    static int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto& body = *static_cast<CurlBody*>(context);
        return body.stop && body.stop->stop_requested() ? 1 : 0;
    }
};

} // namespace tovrin
