#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// Addresses of outside services (hosted service, model hub, calendars, task systems, update
// feed), each built in; TOVRIN_<NAME>_URL points one at a test server, honoured only for a
// loopback host. libcurl's proxy variables (http_proxy, HTTPS_PROXY, no_proxy) are followed,
// with TLS checked through the proxy; TOVRIN_TEST_CA adds trusted roots and is for tests.
namespace Endpoints {

// The parts of an absolute URL that the checks need; none for text that is not one.
struct URLParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without IPv6 brackets
    std::optional<int> port;
    std::string path;
    std::optional<std::string> user;     // as written, when the address carries one
    std::optional<std::string> password; // as written, when the address carries one
};
std::optional<URLParts> parse(std::string_view url);

bool isLoopbackHost(std::string_view host);

// https for any host, plain http only for a loopback host.
bool isPermitted(std::string_view url);

// The address to use for the service `name` ("SERVICE", "MODELHUB", ...): the value of
// TOVRIN_<NAME>_URL when it is a permitted URL with a loopback host, else `builtIn` (which
// may be empty: not configured). A refused override is logged once per call.
std::string resolve(std::string_view name, std::string_view builtIn,
                    const Paths::Environment& environment = Paths::processEnvironment);

// The hosted service's address of this build (empty: not configured), after the override.
std::string hostedService(const Paths::Environment& environment = Paths::processEnvironment);

// Sets up TLS on a curl handle: peer and host verification on, the system's roots plus the
// certificates of the file named by TOVRIN_TEST_CA when it is set, and no redirects.
void configureTransfer(CURL* handle, const Paths::Environment& environment = Paths::processEnvironment);

// Offline: every transfer set up by `configureTransfer` fails before it connects (the design
// pictures' runs, which must not reach any service). Off unless switched on; for the process.
void setOffline(bool offline);
bool isOffline();

} // namespace Endpoints
} // namespace tovrin
