#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/RecordMenuItems.hpp"
#include "OrvelCore/SettingsFile/HotkeySettings.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ScopedLocale.hpp"

namespace tovrin {
namespace {

using namespace std::chrono;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.id);
    return result;
}

// The ids of a day's entries, read from the list the day was grouped from.
std::vector<std::string> ids(const DictationDay& day, const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const std::size_t place : day.entries) result.push_back(entries.at(place).id);
    return result;
}

Entry entry(std::string id, Date date, std::string text, std::optional<std::string> app = std::nullopt) {
    return Entry{.id = std::move(id), .date = date, .text = std::move(text), .app = std::move(app)};
}

const Date noon = sys_days{2026y / March / 3} + 12h;

TEST(DictationsFilter, matchesTheTrimmedLowerCasedQueryInTextOrApplication) {
    const std::vector<Entry> entries{
        entry("note", noon, "Send the report to Ana", "Mail"),
        entry("mail", noon, "nothing here", "Mail"),
        entry("accent", noon, "Café con leche"),
        entry("secret", noon, "hunter2 mail"),
    };
    auto masked = entries;
    masked[3].reason = SaveReason::secureField;
    const struct {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"note", "mail", "accent", "secret"}},
        {"  \t", {"note", "mail", "accent", "secret"}}, // nothing left after trimming
        {"MAIL", {"note", "mail"}},                     // the application matches, the text need not
        {"  report ", {"note"}},
        {"CAFÉ", {"accent"}},
        {"cafe", {}}, // accents are not folded
        {"hunter2", {}},
        {"\nreport", {}}, // line breaks are not trimmed
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ids(filteredDictations(masked, testCase.search)), testCase.found) << testCase.search;
    }
}

class DictationsInZone : public ::testing::Test {
protected:
    ScopedLocale locale{"en_US", "Europe/Madrid"};
    void TearDown() override { setInterfaceLocale("en"); }
};

TEST_F(DictationsInZone, daysAreLocalNewestFirstAndEntriesNewestFirstWithinADay) {
    // 23:59 and 00:01 in Madrid (UTC+1 in March) fall on two days.
    const Date lateEvening = sys_days{2026y / March / 3} + 22h + 59min;
    const Date justAfterMidnight = sys_days{2026y / March / 3} + 23h + 1min;
    const std::vector<Entry> entries{
        entry("late", lateEvening, "a"),
        entry("tie-first", lateEvening - 1h, "b"),
        entry("tie-second", lateEvening - 1h, "c"),
        entry("next day", justAfterMidnight, "d"),
    };
    const auto days = dictationDays(entries);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, sys_days{2026y / March / 3} + 23h);
    EXPECT_EQ(ids(days[0], entries), std::vector<std::string>{"next day"});
    EXPECT_EQ(days[1].day, sys_days{2026y / March / 2} + 23h);
    EXPECT_EQ(ids(days[1], entries), (std::vector<std::string>{"late", "tie-first", "tie-second"}));

    setInterfaceLocale("en_US");
    EXPECT_EQ(dayLabel(days[0].day), "Wed, Mar 4");
    EXPECT_EQ(dayLabel(days[1].day), "Tue, Mar 3");
    EXPECT_TRUE(dictationDays({}).empty());
}

TEST_F(DictationsInZone, daysFollowSummerTimeChanges) {
    // Madrid moves to summer time at 02:00 on 29 March 2026: that day lasts 23 hours.
    const std::vector<Entry> shortDay{entry("before", sys_days{2026y / March / 29} + 0h + 30min, "a"),
                                      entry("after", sys_days{2026y / March / 29} + 21h + 30min, "b")};
    const auto days = dictationDays(shortDay);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].day, sys_days{2026y / March / 28} + 23h);

    // Out of order, on both sides of each midnight around the short day.
    const std::vector<Entry> aroundEntries{
        entry("29 at 23:30", sys_days{2026y / March / 29} + 21h + 30min, "a"),
        entry("30 at 00:30", sys_days{2026y / March / 29} + 22h + 30min, "b"),
        entry("28 at 23:30", sys_days{2026y / March / 28} + 22h + 30min, "c"),
        entry("29 at 00:30", sys_days{2026y / March / 28} + 23h + 30min, "d"),
        entry("29 at 12:00", sys_days{2026y / March / 29} + 10h, "e"),
    };
    const auto around = dictationDays(aroundEntries);
    ASSERT_EQ(around.size(), 3u);
    EXPECT_EQ(around[0].day, sys_days{2026y / March / 29} + 22h);
    EXPECT_EQ(ids(around[0], aroundEntries), std::vector<std::string>{"30 at 00:30"});
    EXPECT_EQ(around[1].day, sys_days{2026y / March / 28} + 23h);
    EXPECT_EQ(ids(around[1], aroundEntries), (std::vector<std::string>{"29 at 23:30", "29 at 12:00", "29 at 00:30"}));
    EXPECT_EQ(around[2].day, sys_days{2026y / March / 27} + 23h);
    EXPECT_EQ(ids(around[2], aroundEntries), std::vector<std::string>{"28 at 23:30"});
}

TEST_F(DictationsInZone, headersAndTimesFollowTheInterfaceLocale) {
    const Date fivePastTwo = sys_days{2026y / March / 3} + 13h + 5min; // 14:05 in Madrid
    const struct {
        const char* locale;
        const char* day;
        const char* time;
    } cases[] = {
        {"en_US", "Tue, Mar 3", "2:05\u202FPM"},
        {"en_GB", "Tue, 3 Mar", "14:05"},
        {"es_ES", "mar, 3 mar", "14:05"}, // the abbreviations lose their full stops
    };
    for (const auto& testCase : cases) {
        setInterfaceLocale(testCase.locale);
        EXPECT_EQ(dayLabel(startOfLocalDay(fivePastTwo)), testCase.day) << testCase.locale;
        EXPECT_EQ(timeOfDayLabel(fivePastTwo), testCase.time) << testCase.locale;
    }
}

TEST(DictationsEmptyStates, sayWhyNothingIsListed) {
    const DictationTrigger fn{HotkeyKey::fn};
    EXPECT_EQ(dictationsEmptyState("", HistoryRetention::month, fn),
              (DictationsEmptyState{"No dictations yet", "Hold fn to dictate into any app"}));
    EXPECT_EQ(dictationsEmptyState("", HistoryRetention::off, fn),
              (DictationsEmptyState{"History is off in Settings › Dictation", "Hold fn to dictate into any app"}));
    // A search of spaces finds everything, but with nothing listed it is still a search.
    EXPECT_EQ(dictationsEmptyState("  ", HistoryRetention::off, fn),
              (DictationsEmptyState{"No results for “  ”", std::nullopt}));
}

TEST(DictationsEmptyStates, theHintNamesTheCombinationOverTheChordOverTheKey) {
    const KeyCombo combo{.keyCode = 2, .control = true, .option = true};
    const ModifierChord chord{.control = true, .shift = true};
    HotkeySettings settings;
    settings.key = HotkeyKey::fn;
    settings.chord = chord;
    settings.combo = combo;
    EXPECT_EQ(dictationsEmptyState("", HistoryRetention::day, settings.trigger()).hint,
              "Hold " + combo.display() + " to dictate into any app");
    settings.combo.reset();
    EXPECT_EQ(dictationsEmptyState("", HistoryRetention::day, settings.trigger()).hint,
              "Hold " + DictationTrigger(chord).displayName() + " to dictate into any app");
}

TEST(DictationsEmptyStates, spanishTexts) {
    useInterfaceLanguage("es");
    EXPECT_EQ(dictationsEmptyState("", HistoryRetention::week, DictationTrigger{HotkeyKey::fn}),
              (DictationsEmptyState{"Aún no hay dictados", "Mantén fn para dictar en cualquier app"}));
    EXPECT_EQ(dictationsEmptyState("x", HistoryRetention::week, DictationTrigger{HotkeyKey::fn}).message,
              "Sin resultados para «x»");
    useInterfaceLanguage("en");
}

TEST(DictationsText, aPasswordFieldsWordsAreMasked) {
    auto secret = entry("s", noon, "hunter2");
    EXPECT_EQ(shownDictationText(secret), "hunter2");
    secret.reason = SaveReason::secureField;
    EXPECT_EQ(shownDictationText(secret), "Password field: not pasted");
    // A dictation whose focus could not be read was stored without its words.
    const auto unread = entry("u", noon, "");
    EXPECT_EQ(shownDictationText(unread), "Words not kept");
    useInterfaceLanguage("es");
    EXPECT_EQ(shownDictationText(unread), "Palabras no guardadas");
    useInterfaceLanguage("en");
}

TEST(RecordMenu, showsAShortcutOnlyWhileItIsRegisteredHere) {
    using Action = RecordMenuItem::Action;
    const KeyCombo audio{.keyCode = 0, .control = true, .option = true, .command = true};
    ShortcutSettings shortcuts;
    TakenShortcuts status;
    const auto titles = [&] {
        std::vector<std::string> result;
        for (const auto& item : recordMenuItems(shortcuts, status, "right Ctrl")) result.push_back(item.title);
        return result;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Record Screen  Ctrl+Alt+Super+R",
                                                  "Record App or Window…  Ctrl+Alt+Super+W", "Record Audio",
                                                  "Dictate: Hold right Ctrl…"}));
    shortcuts.recordAudio = audio;
    status.recordTaken = true;
    EXPECT_EQ(titles(), (std::vector<std::string>{"Record Screen", "Record App or Window…  Ctrl+Alt+Super+W",
                                                  "Record Audio  Ctrl+Alt+Super+A", "Dictate: Hold right Ctrl…"}));
    status = {};
    status.pickTaken = true;
    status.audioTaken = true;
    // Whatever the settings hold, the pick shortcut is the fixed one.
    shortcuts.record = KeyCombo{.keyCode = 1, .control = true, .shift = true};
    EXPECT_EQ(titles(), (std::vector<std::string>{"Record Screen  Ctrl+Shift+S", "Record App or Window…",
                                                  "Record Audio", "Dictate: Hold right Ctrl…"}));

    const auto items = recordMenuItems(shortcuts, status, "fn");
    std::vector<Action> actions;
    for (const auto& item : items) actions.push_back(item.action);
    EXPECT_EQ(actions, (std::vector<Action>{Action::screen, Action::record, Action::audio, Action::dictate}));
    EXPECT_TRUE(items[3].separatorBefore);
    EXPECT_FALSE(items[2].separatorBefore);
}

} // namespace
} // namespace tovrin
