#include "OrvelCore/Meetings/MeetingIdentity.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"

namespace tovrin {
namespace {

using Person = MeetingIdentity::Person;

// Large public mail providers: their domains never make a company.
const std::set<std::string, std::less<>>& personalDomains() {
    static const std::set<std::string, std::less<>> domains{
        "gmail.com",   "googlemail.com", "outlook.com", "hotmail.com", "live.com",       "msn.com",
        "yahoo.com",   "icloud.com",     "me.com",      "mac.com",     "aol.com",        "proton.me",
        "protonmail.com", "gmx.com",     "yandex.com",  "mail.com",
    };
    return domains;
}

// The same providers under their country domains (gmail.co.uk, yahoo.es, ...).
constexpr std::array<std::string_view, 8> personalDomainPrefixes{
    "gmail.", "googlemail.", "hotmail.", "outlook.", "live.", "yahoo.", "gmx.", "yandex.",
};

constexpr std::array<std::string_view, 5> reservedTopLevelDomains{"local", "internal", "localhost", "test", "invalid"};

// Google Calendar's addresses of rooms, equipment and group calendars: not people.
constexpr std::array<std::string_view, 2> calendarResourceDomains{"resource.calendar.google.com",
                                                                  "group.calendar.google.com"};

constexpr std::string_view avatarHost = "https://www.gravatar.com";
constexpr std::string_view faviconHost = "https://icons.duckduckgo.com";

std::string normalisedEmail(std::string_view email) {
    return Unicode::lowercased(trimmed(email));
}

// The text after the last "@", the whole address without one.
std::string domainOf(std::string_view email) {
    const auto at = email.rfind('@');
    return std::string(at == std::string_view::npos ? email : email.substr(at + 1));
}

// The first non-empty piece of `text` split at `separator`; the whole text when there is none.
std::string firstPiece(std::string_view text, std::string_view separator) {
    const auto pieces = Unicode::nonEmptyPieces(text, separator);
    return pieces.empty() ? std::string(text) : pieces.front();
}

bool hasWhitespace(std::string_view text) {
    for (const char32_t character : Unicode::codePoints(text))
        if (Unicode::isWhitespaceOrLineBreak(character)) return true;
    return false;
}

bool admits(const Person& person, std::set<std::string>& seen) {
    if (Unicode::nonEmptyPieces(person.email, "@").size() != 2) return false;
    if (hasWhitespace(person.email)) return false;
    for (const auto domain : calendarResourceDomains)
        if (person.email.find(domain) != std::string::npos) return false;
    return seen.insert(person.email).second;
}

bool isPersonalDomain(std::string_view domain) {
    if (personalDomains().contains(domain)) return true;
    return std::any_of(personalDomainPrefixes.begin(), personalDomainPrefixes.end(),
                       [&](std::string_view prefix) { return domain.starts_with(prefix); });
}

bool isASCIILetter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isASCIIDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isHexDigit(char character) {
    return isASCIIDigit(character) || (character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F');
}

// The person of `list` with the smallest address; the first of equals.
const Person* smallestEmail(const std::vector<const Person*>& list) {
    const Person* best = nullptr;
    for (const Person* person : list)
        if (!best || person->email < best->email) best = person;
    return best;
}

Json personJson(const Person& person) {
    Json object = Json::object();
    object["name"] = person.name;
    if (person.calendarDisplayName) object["calendarDisplayName"] = *person.calendarDisplayName;
    object["email"] = person.email;
    object["isSelf"] = person.isSelf;
    object["isOrganizer"] = person.isOrganizer;
    return object;
}

const Json& required(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) throw DecodingError("missing \"" + std::string(key) + "\"");
    return *found;
}

Person personFromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("expected an object for a meeting person");
    Person person;
    person.name = json::decode<std::string>(required(object, "name"), "name");
    if (const auto found = object.find("calendarDisplayName"); found != object.end() && !found->is_null())
        person.calendarDisplayName = json::decode<std::string>(*found, "calendarDisplayName");
    person.email = json::decode<std::string>(required(object, "email"), "email");
    person.isSelf = json::decode<bool>(required(object, "isSelf"), "isSelf");
    person.isOrganizer = json::decode<bool>(required(object, "isOrganizer"), "isOrganizer");
    return person;
}

} // namespace

Person Person::fromCalendar(const std::optional<std::string>& name, std::string_view email, bool isSelf,
                            bool isOrganizer) {
    Person person;
    person.email = normalisedEmail(email);
    if (name) {
        // A name from the invitation: the windows show it without its direction controls or hidden
        // characters acting.
        std::string displayName = trimmed(Unicode::withoutHiddenCharacters(*name));
        if (!displayName.empty()) person.calendarDisplayName = std::move(displayName);
    }
    if (person.calendarDisplayName) {
        person.name = *person.calendarDisplayName;
    } else {
        const auto at = person.email.find('@');
        person.name = at == std::string::npos ? person.email : person.email.substr(0, at);
    }
    person.isSelf = isSelf;
    person.isOrganizer = isOrganizer;
    return person;
}

MeetingIdentity::ImageKey MeetingIdentity::ImageKey::forEmail(std::string_view email) {
    Sha256 digest;
    digest.update(normalisedEmail(email));
    return {Kind::person, digest.hexDigest()};
}

std::optional<std::string> MeetingIdentity::ImageKey::url(const Paths::Environment& environment) const {
    switch (kind) {
    case Kind::company:
        if (!isCompanyDomain(value)) return std::nullopt;
        return Endpoints::resolve("FAVICON", faviconHost, environment) + "/ip3/" + value + ".ico";
    case Kind::person:
        if (value.size() != 64 || !std::all_of(value.begin(), value.end(), isHexDigit)) return std::nullopt;
        return Endpoints::resolve("AVATAR", avatarHost, environment) + "/avatar/" + value + "?s=96&d=404&r=g";
    }
    return std::nullopt;
}

MeetingIdentity MeetingIdentity::fromCalendar(const std::vector<Person>& attendees,
                                              const std::vector<std::string>& ownEmails) {
    MeetingIdentity identity;
    std::set<std::string> seen;
    for (const Person& person : attendees)
        if (admits(person, seen)) identity.people.push_back(person);
    for (const std::string& email : ownEmails)
        identity.ownEmails.push_back(normalisedEmail(email));
    return identity;
}

std::vector<Person> MeetingIdentity::others() const {
    std::vector<Person> result;
    for (const Person& person : people) {
        if (person.isSelf) continue;
        if (std::find(ownEmails.begin(), ownEmails.end(), person.email) != ownEmails.end()) continue;
        result.push_back(person);
    }
    return result;
}

std::optional<MeetingIdentity::Badge> MeetingIdentity::badge() const {
    const std::vector<Person> otherPeople = others();
    if (otherPeople.empty()) return std::nullopt;

    std::set<std::string> ownDomains;
    for (const std::string& email : ownEmails)
        ownDomains.insert(domainOf(email));
    for (const Person& person : people)
        if (person.isSelf) ownDomains.insert(domainOf(person.email));

    std::vector<const Person*> companyPeople;
    for (const Person& person : otherPeople) {
        const std::string domain = domainOf(person.email);
        if (ownDomains.contains(domain) || isPersonalDomain(domain)) continue;
        companyPeople.push_back(&person);
    }

    if (companyPeople.size() >= 2) {
        const std::string domain = domainOf(companyPeople.front()->email);
        const bool shared = std::all_of(companyPeople.begin(), companyPeople.end(),
                                        [&](const Person* person) { return domainOf(person->email) == domain; });
        if (shared && isCompanyDomain(domain))
            return Badge{firstPiece(domain, "."), {ImageKey::Kind::company, Unicode::lowercased(domain)}};
    }

    const Person* chosen = nullptr;
    for (const Person& person : otherPeople)
        if (!chosen && person.isOrganizer) chosen = &person;
    if (!chosen) chosen = smallestEmail(companyPeople);
    if (!chosen) {
        std::vector<const Person*> all;
        for (const Person& person : otherPeople)
            all.push_back(&person);
        chosen = smallestEmail(all);
    }
    return Badge{chosen->name, ImageKey::forEmail(chosen->email)};
}

std::optional<std::string> MeetingIdentity::peopleLabel() const {
    std::vector<Person> list = others();
    if (list.empty()) return std::nullopt;
    if (const auto shown = badge(); shown && shown->image.kind == ImageKey::Kind::person) {
        const auto first = std::find_if(list.begin(), list.end(),
                                        [&](const Person& person) { return person.name == shown->label; });
        if (first != list.end()) std::rotate(list.begin(), first, first + 1);
    }
    if (list.size() == 1) return list.front().name;
    const std::string first = firstPiece(list[0].name, " ");
    const std::string second = firstPiece(list[1].name, " ");
    if (list.size() == 2) return localizedFormat("%@ & %@", {first, second});
    const std::string count = std::to_string(list.size() - 2);
    return localizedFormat("%@ & %d others", {first + ", " + second, count});
}

std::optional<std::string> MeetingIdentity::label(std::string_view title) const {
    auto people = peopleLabel();
    if (!people) return std::nullopt;
    const auto shown = badge();
    if (!shown || shown->image.kind != ImageKey::Kind::company) return people;
    const std::string shortName = firstPiece(shown->image.value, ".");
    const Regex pattern("(?<![\\p{L}\\p{N}])" + Regex::escapedPattern(shortName) + "(?![\\p{L}\\p{N}])",
                        static_cast<unsigned>(Regex::Option::caseInsensitive));
    if (pattern.search(title)) return people;
    return shown->image.value + " \u00b7 " + *people;
}

bool MeetingIdentity::isCompanyDomain(std::string_view domain) {
    if (domain.size() > 253) return false;
    if (Unicode::lowercased(domain) != domain) return false;
    if (domain.find("..") != std::string_view::npos) return false;
    const std::vector<std::string> labels = Unicode::split(domain, ".");
    if (labels.size() < 2) return false;
    const std::string& top = labels.back();
    if (top.size() < 2 || !std::all_of(top.begin(), top.end(), isASCIILetter)) return false;
    if (std::find(reservedTopLevelDomains.begin(), reservedTopLevelDomains.end(), top) != reservedTopLevelDomains.end())
        return false;
    for (const std::string& label : labels) {
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(),
                         [](char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '-'; }))
            return false;
    }
    return true;
}

Json MeetingIdentity::toJson() const {
    Json list = Json::array();
    for (const Person& person : people)
        list.push_back(personJson(person));
    Json object = Json::object();
    object["people"] = std::move(list);
    object["ownEmails"] = ownEmails;
    return object;
}

MeetingIdentity MeetingIdentity::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("expected an object for \"meetingIdentity\"");
    const Json& list = required(json, "people");
    if (!list.is_array()) throw DecodingError("expected an array for \"people\"");
    MeetingIdentity identity;
    for (const Json& person : list)
        identity.people.push_back(personFromJson(person));
    const Json& emails = required(json, "ownEmails");
    if (!emails.is_array()) throw DecodingError("expected an array for \"ownEmails\"");
    for (const Json& email : emails)
        identity.ownEmails.push_back(json::decode<std::string>(email, "ownEmails"));
    return identity;
}

std::optional<MeetingIdentity> MeetingIdentity::stored(const std::optional<Json>& json) {
    if (!json) return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace tovrin
