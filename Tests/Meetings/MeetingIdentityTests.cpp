#include "OrvelCore/Meetings/MeetingIdentity.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {
namespace {

using Person = MeetingIdentity::Person;
using Kind = MeetingIdentity::ImageKey::Kind;

Person person(std::string email, std::optional<std::string> name = std::nullopt, bool isSelf = false,
              bool isOrganizer = false) {
    return Person::fromCalendar(name, email, isSelf, isOrganizer);
}

TEST(MeetingIdentityPeople, attendeesAreNormalisedAndFiltered) {
    const auto ana = person("  Ana@Acme.COM \n", "  Ana Ruiz  ");
    EXPECT_EQ(ana.email, "ana@acme.com");
    EXPECT_EQ(ana.calendarDisplayName, std::optional<std::string>("Ana Ruiz"));
    EXPECT_EQ(ana.name, "Ana Ruiz");
    EXPECT_EQ(person("eve@acme.com", "Eve \u202Eevil\u202C").name, "Eve evil")
        << "no direction control acts in a window";
    EXPECT_EQ(person("eve@acme.com", "Eve\u2028Or\u00ADtiz\u200B").name, "Eve Ortiz")
        << "nothing of the name is hidden on a line of its own";
    for (const std::optional<std::string>& blank :
         {std::optional<std::string>(), std::optional<std::string>("   "), std::optional<std::string>(" \u202E ")}) {
        const auto nameless = person("ben.ortiz@acme.com", blank);
        EXPECT_FALSE(nameless.calendarDisplayName);
        EXPECT_EQ(nameless.name, "ben.ortiz") << "the local part, as it stands";
    }

    struct Case {
        const char* name;
        std::string email;
        bool kept;
    };
    const Case cases[] = {
        {"a plain address", "cid@acme.com", true},
        {"two at signs between text", "cid@x@acme.com", false},
        {"an at sign that only makes an empty piece", "cid@@acme.com", true},
        {"no at sign", "cid.acme.com", false},
        {"white space inside", "c id@acme.com", false},
        {"a room", "c_188@resource.calendar.google.com", false},
        {"a group calendar", "team@group.calendar.google.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto identity = MeetingIdentity::fromCalendar({person(c.email)}, {});
        EXPECT_EQ(identity.people.size(), c.kept ? 1u : 0u);
    }

    const auto twice =
        MeetingIdentity::fromCalendar({person("ana@acme.com", "Ana"), person("ben@acme.com"), person(" ANA@acme.com ")},
                                      {" Me@Home.ORG "});
    ASSERT_EQ(twice.people.size(), 2u);
    EXPECT_EQ(twice.people[0].name, "Ana") << "the first of one address stays";
    EXPECT_EQ(twice.ownEmails, std::vector<std::string>{"me@home.org"});
}

TEST(MeetingIdentityBadge, theOtherPartyIsACompanyOrOnePerson) {
    struct Case {
        const char* name;
        std::vector<Person> people;
        std::vector<std::string> ownEmails;
        std::optional<MeetingIdentity::Badge> badge;
        std::optional<std::string> peopleLabel;
    };
    const auto company = [](std::string label, std::string domain) {
        return std::optional(MeetingIdentity::Badge{std::move(label), {Kind::company, std::move(domain)}});
    };
    const auto personBadge = [](std::string label, std::string email) {
        return std::optional(MeetingIdentity::Badge{std::move(label), MeetingIdentity::ImageKey::forEmail(email)});
    };
    const Case cases[] = {
        {"only the user", {person("me@home.org", "Me", true), person("also@home.org")}, {"also@home.org"}, {}, {}},
        {"two at one company and one at a public provider",
         {person("me@home.org", "Me", true), person("ana@acme.com", "Ana Ruiz"), person("ben@acme.com", "Ben"),
          person("zed@gmail.com", "Zed")},
         {},
         company("acme", "acme.com"),
         "Ana, Ben & 1 others"},
        {"a public provider under a country domain is no company",
         {person("ana@yahoo.es", "Ana"), person("ben@yahoo.es", "Ben")},
         {},
         personBadge("Ana", "ana@yahoo.es"),
         "Ana & Ben"},
        {"the user's own domain is no company",
         {person("ana@home.org", "Ana"), person("ben@home.org", "Ben")},
         {"me@home.org"},
         personBadge("Ana", "ana@home.org"),
         "Ana & Ben"},
        {"one person at a company", {person("ana@acme.com", "Ana Ruiz")}, {}, personBadge("Ana Ruiz", "ana@acme.com"),
         "Ana Ruiz"},
        {"two companies: the organizer, who comes first in the label",
         {person("ana@acme.com", "Ana Ruiz"), person("zoe@other.io", "Zoe Li"),
          person("yan@gmail.com", "Yan Wu", false, true)},
         {},
         personBadge("Yan Wu", "yan@gmail.com"),
         "Yan, Ana & 1 others"},
        {"two companies, no organizer: the smallest company address",
         {person("zoe@other.io", "Zoe Li"), person("yan@gmail.com", "Yan Wu"), person("bea@acme.com", "Bea Sol")},
         {},
         personBadge("Bea Sol", "bea@acme.com"),
         "Bea, Zoe & 1 others"},
        {"only public providers: the smallest address",
         {person("zed@gmail.com", "Zed"), person("amy@outlook.com", "Amy")},
         {},
         personBadge("Amy", "amy@outlook.com"),
         "Amy & Zed"},
        {"a shared domain that is not a company domain",
         {person("ana@acme.local", "Ana"), person("ben@acme.local", "Ben")},
         {},
         personBadge("Ana", "ana@acme.local"),
         "Ana & Ben"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto identity = MeetingIdentity::fromCalendar(c.people, c.ownEmails);
        EXPECT_EQ(identity.badge(), c.badge);
        EXPECT_EQ(identity.peopleLabel(), c.peopleLabel);
    }
}

TEST(MeetingIdentityLabel, theCompanyDomainComesFirstUnlessTheTitleNamesIt) {
    const auto identity = MeetingIdentity::fromCalendar(
        {person("ana@acme.com", "Ana Ruiz"), person("ben@acme.com", "Ben")}, {"me@home.org"});
    const std::pair<const char*, const char*> cases[] = {
        {"Weekly sync", "acme.com \u00b7 Ana & Ben"},
        {"ACME roadmap", "Ana & Ben"},
        {"Acme-Q3", "Ana & Ben"},
        {"Acmecorp roadmap", "acme.com \u00b7 Ana & Ben"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(identity.label(title), std::optional<std::string>(expected)) << title;

    const auto single = MeetingIdentity::fromCalendar({person("ana@acme.com", "Ana Ruiz")}, {});
    EXPECT_EQ(single.label("Weekly sync"), std::optional<std::string>("Ana Ruiz"));
    EXPECT_EQ(MeetingIdentity{}.label("Weekly sync"), std::nullopt);
}

TEST(MeetingIdentityDomains, companyDomainsAreStrictPublicNames) {
    const std::string label63(63, 'a');
    const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(57, 'b') + ".com";
    ASSERT_EQ(longest.size(), 253u);
    const std::pair<std::string, bool> cases[] = {
        {"acme.com", true},
        {"eu.acme-corp.co.uk", true},
        {longest, true},
        {longest + "x", false},
        {"Acme.com", false},
        {"acme.com.", false},
        {"acme..com", false},
        {"acme", false},
        {"acme.c", false},
        {"acme.c0m", false},
        {"acme.internal", false},
        {"acme.test", false},
        {std::string(64, 'a') + ".com", false},
        {"-acme.com", false},
        {"acme-.com", false},
        {"acmé.com", false},
        {"ac_me.com", false},
    };
    for (const auto& [domain, accepted] : cases)
        EXPECT_EQ(MeetingIdentity::isCompanyDomain(domain), accepted) << domain;
}

TEST(MeetingIdentityImageKey, keysAndTheirAddresses) {
    const auto key = MeetingIdentity::ImageKey::forEmail("  Ana@Acme.com ");
    EXPECT_EQ(key, MeetingIdentity::ImageKey::forEmail("ana@acme.com"));

    const Paths::Environment none = [](std::string_view) { return std::optional<std::string>(); };
    // SHA-256 of "test@example.com".
    const std::string digest = "973dfe463ec85785f5f95af5ba3906eedb2d931c24e69824a89ea65dba4e813b";
    EXPECT_EQ(MeetingIdentity::ImageKey::forEmail("test@example.com").value, digest);

    struct Case {
        const char* name;
        MeetingIdentity::ImageKey key;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"a person", {Kind::person, digest}, "https://www.gravatar.com/avatar/" + digest + "?s=96&d=404&r=g"},
        {"63 digits", {Kind::person, digest.substr(1)}, std::nullopt},
        {"a letter that is not hex", {Kind::person, "g" + digest.substr(1)}, std::nullopt},
        {"a company", {Kind::company, "acme.com"}, "https://icons.duckduckgo.com/ip3/acme.com.ico"},
        {"a company value that is no domain", {Kind::company, "acme.com/../x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.url(none), c.url);
    }

    const Paths::Environment local = [](std::string_view name) {
        return name == "TOVRIN_AVATAR_URL" ? std::optional<std::string>("https://127.0.0.1:8443")
                                           : std::optional<std::string>();
    };
    EXPECT_EQ(cases[0].key.url(local), "https://127.0.0.1:8443/avatar/" + digest + "?s=96&d=404&r=g");
}

TEST(MeetingIdentityJson, roundTripsAndRefusesMissingKeys) {
    const auto identity = MeetingIdentity::fromCalendar(
        {person("ana@acme.com", "Ana Ruiz", false, true), person("ben@acme.com")}, {"me@home.org"});
    const Json json = identity.toJson();
    EXPECT_FALSE(json["people"][1].contains("calendarDisplayName"));
    EXPECT_EQ(MeetingIdentity::fromJson(json), identity);
    EXPECT_EQ(MeetingIdentity::stored(json), identity);

    const char* broken[] = {
        R"({"people": []})",
        R"({"ownEmails": []})",
        R"({"people": [{"name": "Ana", "email": "a@b.co", "isSelf": false}], "ownEmails": []})",
        R"({"people": [{"name": "Ana", "email": "a@b.co", "isSelf": "no", "isOrganizer": false}], "ownEmails": []})",
        R"({"people": "Ana", "ownEmails": []})",
        R"({"people": [], "ownEmails": [1]})",
        R"(["Ana"])",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MeetingIdentity::fromJson(Json::parse(text)), DecodingError);
        EXPECT_EQ(MeetingIdentity::stored(Json::parse(text)), std::nullopt);
    }
}

} // namespace
} // namespace tovrin

#include "OrvelCore/Meetings/MeetingBadge.hpp"

namespace tovrin {
namespace {

TEST(MeetingBadgeLayout, cornersAndLetters) {
    const std::pair<double, double> radii[] = {{40, 7}, {28, 7}, {20, 5}, {8, 2}};
    for (const auto& [size, radius] : radii)
        EXPECT_DOUBLE_EQ(MeetingBadge::cornerRadius(size), radius) << size;
    EXPECT_DOUBLE_EQ(MeetingBadge::letterSize(40), 22.8);
    const std::pair<const char*, const char*> letters[] = {
        {"ana", "A"}, {"Ben", "B"}, {"ñandú", "Ñ"}, {"東京", "東"}, {"#team", "#"}, {"", ""}};
    for (const auto& [label, letter] : letters)
        EXPECT_EQ(MeetingBadge::letter(label), letter) << label;
}

} // namespace
} // namespace tovrin
