#include "OrvelCore/Foundation/CurlHandles.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// What a person reads when a transfer fails: our sentence where we have one, else the
// transfer library's words, its error buffer first.
TEST(TransferFailure, thePeoplesFailuresAreSaidInOurWordsAndTheRestInTheLibrarys) {
    struct Case {
        const char* name;
        CURLcode code;
        const char* detail;
        std::string expected;
    };
    const Case cases[] = {
        {"no such server", CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: nowhere.test",
         "the server’s address could not be found"},
        {"nothing listening", CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9 after 0 ms",
         "no connection could be made to the server"},
        {"no answer", CURLE_OPERATION_TIMEDOUT, nullptr, "the server did not answer in time"},
        {"an untrusted certificate", CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem",
         "the server’s certificate is not trusted"},
        {"a dropped connection", CURLE_RECV_ERROR, nullptr, "the connection to the server was lost"},
        {"another failure, with the library's detail", CURLE_TOO_MANY_REDIRECTS, "Maximum (5) redirects followed",
         "Maximum (5) redirects followed"},
        {"another failure, without", CURLE_TOO_MANY_REDIRECTS, "", curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transferFailureText(c.code, c.detail), c.expected);
    }
}

} // namespace
} // namespace tovrin
