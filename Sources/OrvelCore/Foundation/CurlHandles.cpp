#include "OrvelCore/Foundation/CurlHandles.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

std::string transferFailureText(CURLcode code, const char* detail) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return localized("the server’s address could not be found");
    case CURLE_COULDNT_RESOLVE_PROXY: return localized("the proxy’s address could not be found");
    case CURLE_COULDNT_CONNECT: return localized("no connection could be made to the server");
    case CURLE_OPERATION_TIMEDOUT: return localized("the server did not answer in time");
    case CURLE_PEER_FAILED_VERIFICATION: return localized("the server’s certificate is not trusted");
    case CURLE_SSL_CONNECT_ERROR: return localized("no secure connection could be made to the server");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return localized("the connection to the server was lost");
    default: return detail && *detail ? detail : curl_easy_strerror(code);
    }
}

} // namespace tovrin
