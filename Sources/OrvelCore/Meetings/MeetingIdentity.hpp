#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// Who takes part in a meeting: the people of a calendar event's attendees and the user's own
// addresses. From them come the other party of the meeting (one company when the other people
// share a company domain, else one person), shown as a badge, and the short people label under
// a recording's title. A plain value: any thread may read and copy it.
struct MeetingIdentity {
    struct Person {
        std::string name;                               // the display name, else the address's local part
        std::optional<std::string> calendarDisplayName; // trimmed; none when the calendar gave none
        std::string email;                              // trimmed, lower case
        bool isSelf = false;                            // the calendar's owner
        bool isOrganizer = false;

        // One attendee as a calendar gives it, normalised. Never fails.
        static Person fromCalendar(const std::optional<std::string>& name, std::string_view email, bool isSelf,
                                   bool isOrganizer);

        bool operator==(const Person&) const = default;
    };

    // The key of a badge's picture: a person by the digest of the address, a company by its
    // domain. The image store keys its caches by it.
    struct ImageKey {
        enum class Kind { person, company };
        Kind kind = Kind::person;
        std::string value; // 64 lower-case hex digits for a person, the lower-case domain for a company

        // The person key of an address: the SHA-256 of the trimmed, lower-cased address.
        static ImageKey forEmail(std::string_view email);

        // Where the picture is fetched from; none when `value` does not fit its kind. The
        // services' hosts move to a loopback test server through TOVRIN_AVATAR_URL and
        // TOVRIN_FAVICON_URL.
        std::optional<std::string> url(const Paths::Environment& environment = Paths::processEnvironment) const;

        auto operator<=>(const ImageKey&) const = default;
    };

    struct Badge {
        std::string label; // a person's name or a company's short name
        ImageKey image;
        bool operator==(const Badge&) const = default;
    };

    std::vector<Person> people;
    std::vector<std::string> ownEmails;

    // The identity of one calendar event: people with a usable address, each address once,
    // and the own addresses trimmed and lower-cased. Never fails.
    static MeetingIdentity fromCalendar(const std::vector<Person>& attendees,
                                        const std::vector<std::string>& ownEmails);

    // The people other than the user.
    std::vector<Person> others() const;
    // The other party's badge; none without other people.
    std::optional<Badge> badge() const;
    // "Ana Ruiz", "Ana & Ben", "Ana, Ben & 2 others"; none without other people.
    std::optional<std::string> peopleLabel() const;
    // The people label shown beside `title`: with a company badge whose short name the title
    // does not hold as a whole word, the company domain and " · " come first.
    std::optional<std::string> label(std::string_view title) const;

    // Whether `domain` is a well-formed public domain that may name a company.
    static bool isCompanyDomain(std::string_view domain);

    // The form kept in recording.json's "meetingIdentity".
    Json toJson() const;
    // Reads that form strictly (both keys required, each person's keys required but
    // "calendarDisplayName"); throws DecodingError otherwise.
    static MeetingIdentity fromJson(const Json& json);
    // The stored identity of a record, or none when it is absent or does not read.
    static std::optional<MeetingIdentity> stored(const std::optional<Json>& json);

    bool operator==(const MeetingIdentity&) const = default;
};

} // namespace tovrin
