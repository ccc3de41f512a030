#pragma once

#include <string>

#include "Support/ScriptedHTTPSServer.hpp"

namespace tovrin {

// Handlers for ScriptedHTTPSServer that stand in for the task services. Each checks what
// its service checks (the authorisation form, versions, content types, that bodies parse
// and have the fields the service needs, its size limits) and answers with the service's
// own codes and error bodies. `base` is the server's address, for the links they hand out.
namespace TaskServiceDoubles {

// Linear's GraphQL endpoint at "/graphql" for the key `key`, and its upload storage at
// "/storage/…" (a PUT without authorisation).
ScriptedHTTPSServer::Handler linear(std::string base, std::string key);
// Jira's REST API under "/rest/api/3/" for Basic `email`:`token`.
ScriptedHTTPSServer::Handler jira(std::string email, std::string token);
// Asana's API under "/api/1.0/" for the bearer `token`; html_notes must be well-formed.
ScriptedHTTPSServer::Handler asana(std::string base, std::string token);
// Notion's API under "/v1/" for the bearer `token` at version 2022-06-28.
ScriptedHTTPSServer::Handler notion(std::string base, std::string token);

} // namespace TaskServiceDoubles
} // namespace tovrin
