// The hosted service's replies: a body is a JSON object or refused with a DecodingError, and
// each record read out of it (a join, an invite, the account's sign-in and state) is read
// whole or refused the same way.
#include <functional>

#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/Account/AccountRecords.hpp"
#include "OrvelCore/Team/HostedTeamClient.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    Json reply;
    try {
        reply = HostedRecords::object(std::string(fuzz::text(data, size)));
    } catch (const DecodingError&) {
        return 0;
    }
    const std::function<void(const Json&)> readers[] = {
        [](const Json& object) { TeamJoin::Joined::decode(object); },
        [](const Json& object) { TeamJoin::Invite::decode(HostedRecords::field<Json>(object, "invite")); },
        [](const Json& object) { HostedRecords::field<std::string>(object, "url"); },
        [](const Json& object) { HostedRecords::field<std::vector<std::string>>(object, "keys"); },
        [](const Json& object) { AccountBodies::ExchangeResponse::fromJson(object); },
        [](const Json& object) { AccountBodies::AccountResponse::fromJson(object); },
        [](const Json& object) { AccountBodies::LogoutResponse::fromJson(object); },
    };
    for (const auto& read : readers) {
        try {
            read(reply);
        } catch (const DecodingError&) {
        }
    }
    return 0;
}
