#include "OrvelCore/Theme/DateTimeLabel.hpp"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

using namespace std::chrono;

class DateTimeLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_zone.reset(icu::TimeZone::createDefault());
        std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
        icu::TimeZone::setDefault(*utc);
    }
    void TearDown() override {
        icu::TimeZone::setDefault(*m_zone);
        setInterfaceLocale("en");
    }

private:
    std::unique_ptr<icu::TimeZone> m_zone;
};

TEST_F(DateTimeLabelTest, followsTheInterfaceLocale) {
    struct Case {
        const char* name;
        const char* locale;
        Date date;
        const char* expected;
    };
    const Date afternoon = sys_days{2026y / March / 3} + 15h + 7min;
    const Date morning = sys_days{2026y / December / 28} + 9h + 30min;
    const Case cases[] = {
        {"English afternoon: 12-hour time with its marker", "en_US", afternoon, "Tue, Mar 3 \u00B7 3:07\u202FPM"},
        {"English morning", "en_US", morning, "Mon, Dec 28 \u00B7 9:30\u202FAM"},
        {"Spanish: no full stops, 24-hour time", "es_ES", afternoon, "mar, 3 mar \u00B7 15:07"},
        {"Spanish morning", "es_ES", morning, "lun, 28 dic \u00B7 9:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setInterfaceLocale(c.locale);
        EXPECT_EQ(dateTimeLabel(c.date), c.expected);
    }
}

} // namespace
} // namespace tovrin
