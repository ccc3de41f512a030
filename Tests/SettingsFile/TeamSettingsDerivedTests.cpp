#include "OrvelCore/SettingsFile/TeamSettings.hpp"

#include <gtest/gtest.h>

#include <map>

#include "Support/ScopedEnvironment.hpp"

namespace tovrin {
namespace {

TEST(TeamSettingsDerived, slugKeepsASCIILettersAndDigitsOfAnyScript) {
    struct Case {
        const char* name;
        const char* slug;
    };
    const Case cases[] = {
        {"Crème  Brûlée-Team", "creme-brulee-team"},
        {"Naïve Ålesund", "naive-alesund"},
        {"A1-B2", "a1-b2"},
        {" --Ann Lee-- ", "ann-lee"},
        {"Über", "uber"},
        {"Иван Петров", "me"},
        {"", "me"},
        {"😀😃", "me"},
        {"Ann \u0663", "ann-\u0663"},
        {"Ann\tO'Neil", "ann-o-neil"},
        {"E\u0301mile", "emile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TeamSettings::slug(c.name), c.slug);
    }
}

TEST(TeamSettingsDerived, effectiveRegionReadsDigitalOceanHosts) {
    struct Case {
        const char* endpoint;
        const char* region;
        const char* effective;
    };
    const Case cases[] = {
        {"https://fra1.digitaloceanspaces.com", "", "fra1"},
        {"https://mybucket.nyc3.digitaloceanspaces.com", "", "mybucket"},
        {"https://fra1.digitaloceanspaces.com", "eu-west-2", "eu-west-2"},
        {"https://s3.eu-central-1.amazonaws.com", "", "us-east-1"},
        {"http://127.0.0.1:9000", "", "us-east-1"},
        {"fra1.digitaloceanspaces.com", "", "us-east-1"},
        {"", "", "us-east-1"},
        {"https://digitaloceanspaces.com", "", "us-east-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        TeamSettings settings;
        settings.endpoint = c.endpoint;
        settings.region = c.region;
        EXPECT_EQ(settings.effectiveRegion(), c.effective);
    }
}

TEST(TeamSettingsDerived, bucketAndConfigurationAreReadAsStored) {
    TeamSettings settings;
    EXPECT_FALSE(settings.hasBucket());
    EXPECT_FALSE(settings.isConfigured());
    settings.endpoint = " ";
    EXPECT_FALSE(settings.hasBucket());
    settings.bucket = "b";
    EXPECT_TRUE(settings.hasBucket());
    EXPECT_TRUE(settings.isConfigured());
    TeamSettings hosted;
    hosted.workspaceID = "w1";
    EXPECT_FALSE(hosted.hasBucket());
    EXPECT_TRUE(hosted.isConfigured());
}

TEST(TeamSettingsDerived, serviceURLFallsBackToTheBuildsService) {
    ScopedEnvironment environment(std::map<std::string, std::string>{{"TOVRIN_SERVICE_URL", "http://127.0.0.1:8443"}});
    struct Case {
        const char* service;
        const char* url;
    };
    const Case cases[] = {
        {"  https://team.example.com\t", "https://team.example.com"},
        {"team.example.com", "http://127.0.0.1:8443"},
        {"", "http://127.0.0.1:8443"},
        {"http://team.example.com", "http://127.0.0.1:8443"},
        {"http://localhost:8787/", "http://localhost:8787/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        TeamSettings settings;
        settings.service = c.service;
        EXPECT_EQ(settings.serviceURL(), c.url);
    }
}

} // namespace
} // namespace tovrin
