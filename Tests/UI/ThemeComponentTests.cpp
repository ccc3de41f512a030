#include "OrvelUI/Theme/ThemeComponents.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include "OrvelUI/Recordings/TranscriptBodyView.hpp"
#include "OrvelUI/Theme/Compositing.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/FocusRingPixels.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono;
using ThemeComponents = ThemeSheetTest;

void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &release);
}

TEST_F(ThemeComponents, sheet) {
    ThemeSheet sheet(560);
    sheet.add("avatar: name, lower case, empty",
              sheet.row({new Avatar("Marta", 28, nullptr), new Avatar("óscar", 40, nullptr), new Avatar("", 28, nullptr)}));
    auto* tabs = new UnderlineTabs({"summary", "transcript", "notes"}, [](const std::string& tab) {
        return tab == "summary" ? "Summary" : tab == "transcript" ? "Transcript" : "Notes";
    }, nullptr);
    tabs->setFixedWidth(320);
    tabs->setSelection("transcript");
    sheet.add("underline tabs", tabs);
    auto* hovered = new TimeMark(3725, [] {}, nullptr);
    sheet.add("time marks: plain, clickable, hovered",
              sheet.row({new TimeMark(65, nullptr, nullptr), new TimeMark(754, [] {}, nullptr), hovered}));
    sheet.add("quiet labels", sheet.row({new QuietLabel("Share", std::nullopt, false, nullptr),
                                         new QuietLabel("Engine", QString("waveform"), true, nullptr),
                                         new QuietLabel("", QString("xmark"), false, nullptr)}));
    sheet.add("record button", new RecordButton(nullptr, nullptr));
    sheet.add("chips", sheet.row({new Chip("Draft", std::nullopt, Theme::secondaryInk, nullptr),
                                  new Chip("Saved", QString("checkmark"), Theme::success, nullptr),
                                  new Chip("Partial", QString("exclamationmark.triangle.fill"), Theme::warning, nullptr)}));
    sheet.add("done checks", sheet.row({new DoneCheck(false, nullptr, nullptr), new DoneCheck(true, nullptr, nullptr)}));
    sheet.show();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(hovered->findChild<QAbstractButton*>(), &enter);
    expectGoldenInBothAppearances(sheet, "theme-components");
}

TEST_F(ThemeComponents, tabsKeepTheirPlacesWhenTheSelectionMoves) {
    UnderlineTabs tabs({"a", "b", "c"}, [](const std::string& tab) { return tab == "a" ? "Summary" : tab == "b" ? "Transcript" : "Notes"; }, nullptr);
    tabs.resize(400, 31);
    tabs.show();
    tabs.setSelection("a");
    QApplication::processEvents();
    std::vector<QRect> before;
    for (auto* button : tabs.buttons()) before.push_back(button->geometry());
    click(tabs.buttons()[2], {3, 3});
    EXPECT_EQ(tabs.selection(), "c");
    for (std::size_t index = 0; index < before.size(); ++index) EXPECT_EQ(tabs.buttons()[index]->geometry(), before[index]);
    EXPECT_FALSE(tabs.buttons()[0]->isChecked());
    EXPECT_TRUE(tabs.buttons()[2]->isChecked());

    // With an owner, the click only asks: the owner's selection decides.
    std::string asked;
    tabs.onSelect = [&](const std::string& tab) { asked = tab; };
    click(tabs.buttons()[1], {3, 3});
    EXPECT_EQ(asked, "b");
    EXPECT_EQ(tabs.selection(), "c");
}

// The ring on Notes and Transcript goes round the whole tab with room to spare: it never
// crosses a letter nor hides the selected tab's underline, in either appearance and in English
// and Spanish.
TEST_F(ThemeComponents, theKeyboardsRingGoesRoundATabClearOfItsTitle) {
    KeyboardFocus::install();
    struct Case {
        const char* name;
        Appearance appearance;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"light, English", Appearance::light, {"Notes", "Transcript"}},
        {"dark, English", Appearance::dark, {"Notes", "Transcript"}},
        {"light, Spanish", Appearance::light, {"Notas", "Transcripción"}},
        {"dark, Spanish", Appearance::dark, {"Notas", "Transcripción"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theme->appearance().setAppearanceOverride(c.appearance);
        ThemeSheet window(320);
        auto* tabs = new UnderlineTabs({"a", "b"}, [&](const std::string& tab) { return tab == "a" ? c.titles[0] : c.titles[1]; },
                                       nullptr);
        tabs->setSelection("a");
        window.add("tabs", tabs);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (QAbstractButton* tab : tabs->buttons()) {
            SCOPED_TRACE(tab->text().toStdString());
            const RingAndText seen = ringAndText(window, *tab);
            ASSERT_TRUE(seen.shown && !seen.ring.isEmpty()) << "the ring shows";
            ASSERT_FALSE(seen.text.isEmpty());
            EXPECT_FALSE(seen.crosses) << "the ring crosses the title";
            EXPECT_TRUE(seen.footKept) << "the ring hides the underline of the selected tab";
            EXPECT_GE(seen.text.left() - seen.ring.left(), 4) << "room before the title";
            EXPECT_GE(seen.ring.right() - seen.text.right(), 4) << "room after the title";
        }
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

// A time mark is exactly the size of its digits, flush with the words round it: the keyboard's
// ring goes round it outside, clear of its first and last digits, whole even where the mark
// sits at the top of its row (a transcript's first paragraph) and over a row's tint (the
// playing paragraph), in either appearance.
TEST_F(ThemeComponents, theKeyboardsRingGoesRoundATimeMarkOutsideItsDigits) {
    KeyboardFocus::install();
    const std::vector<TranscriptDocument::Paragraph> paragraphs{{0, "Thanks for joining.", "Speaker 1"},
                                                                {754, "The beta moves to March.", "Ana"}};
    const std::function<void()> seek = [] {};
    struct Place {
        const char* name;
        std::function<QWidget*()> make;
        int mark; // which of the sample's marks has the keyboard
    };
    const Place places[] = {
        {"alone", [&] { return new TimeMark(3725, seek, nullptr); }, 0},
        {"a transcript's first paragraph",
         [&] { return new TranscriptBodyView(TranscriptBody(paragraphs, std::nullopt, {}, {}), [](double) {}); }, 0},
        {"the playing paragraph",
         [&] { return new TranscriptBodyView(TranscriptBody(paragraphs, 760.0, {}, {}), [](double) {}); }, 1},
    };
    for (const auto appearance : {Appearance::light, Appearance::dark})
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(appearance == Appearance::light ? "light, " : "dark, ") + place.name);
            theme->appearance().setAppearanceOverride(appearance);
            ThemeSheet window(560);
            window.add("sample", place.make());
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            const auto marks = window.findChildren<TimeMark*>();
            ASSERT_GT(marks.size(), place.mark);
            auto* stamp = marks[place.mark]->findChild<QAbstractButton*>();
            ASSERT_TRUE(stamp);
            const RingAndText seen = ringAndTextAround(window, *stamp, 8);
            ASSERT_TRUE(seen.shown && !seen.ring.isEmpty()) << "the ring shows";
            ASSERT_FALSE(seen.text.isEmpty());
            EXPECT_FALSE(seen.crosses) << "the ring crosses the digits";
            EXPECT_GE(seen.text.left() - seen.ring.left(), 4) << "room before the first digit";
            EXPECT_GE(seen.ring.right() - seen.text.right(), 4) << "room after the last digit";
            EXPECT_GE(seen.text.top() - seen.ring.top(), 3) << "room above the digits";
            EXPECT_GE(seen.ring.bottom() - seen.text.bottom(), 3) << "room below the digits";
        }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

// What a screen reader does to a checkable button: its action is a toggle, not a press.
void toggleAsAScreenReaderDoes(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Notes and Transcript pick a page: a screen reader hears page tabs in a tab list, the shown one
// selected, not check boxes that are ticked.
TEST_F(ThemeComponents, tabsAreHeardAsPageTabsWithTheShownOneSelected) {
    UnderlineTabs tabs({"a", "b"}, [](const std::string& tab) { return tab == "a" ? "Notes" : "Transcript"; }, nullptr);
    tabs.setSelection("b");
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&tabs);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::PageTabList);
    const struct {
        std::size_t button;
        bool selected;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(tabs.buttons()[c.button]);
        ASSERT_TRUE(tab);
        SCOPED_TRACE(tab->text(QAccessible::Name).toStdString());
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->state().selected, c.selected);
        EXPECT_FALSE(tab->state().checkable);
    }
}

TEST_F(ThemeComponents, aScreenReadersToggleOfATabAsksForItAsAClickDoes) {
    UnderlineTabs tabs({"a", "b"}, [](const std::string& tab) { return tab == "a" ? "Notes" : "Transcript"; }, nullptr);
    tabs.setSelection("a");
    std::vector<std::string> asked;
    tabs.onSelect = [&](const std::string& tab) { asked.push_back(tab); };
    struct Case {
        const char* what;
        std::size_t button;
        std::vector<std::string> asked;
    };
    for (const Case& step : {Case{"the other tab is asked for", 1, {"b"}},
                             Case{"the selected tab is asked for again", 0, {"a"}}}) {
        SCOPED_TRACE(step.what);
        asked.clear();
        toggleAsAScreenReaderDoes(tabs.buttons()[step.button]);
        EXPECT_EQ(asked, step.asked);
        EXPECT_EQ(tabs.selection(), "a") << "the owner decides";
        EXPECT_TRUE(tabs.buttons()[0]->isChecked());
        EXPECT_FALSE(tabs.buttons()[1]->isChecked());
    }
    asked.clear();
    click(tabs.buttons()[1], {3, 3});
    EXPECT_EQ(asked, std::vector<std::string>{"b"}) << "a click still asks once";
}

// A screen reader announces each window of the program as a window or a dialog; what Qt or the
// program describe as something else (a menu, a message box, a popup, a described item, a
// control inside a window) keeps its own role.
TEST_F(ThemeComponents, windowsAreDescribedAsWindowsAndEverythingElseKeepsItsRole) {
    describeWindowsForAccessibility();
    QWidget window;
    window.setWindowTitle("Recordings");
    auto* inside = new QWidget(&window);
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QWidget dialogWindow(nullptr, Qt::Dialog);
    QDialog dialog;
    QMessageBox message(QMessageBox::Warning, "Title", "Text");
    QMenu menu;
    QWidget popup(nullptr, Qt::Popup);
    QWidget described;
    describeForAccessibility(described, [](QWidget* widget) -> QAccessibleInterface* {
        return new ItemAccessible(widget, {.role = QAccessible::ListItem});
    });
    const struct {
        const char* what;
        QWidget* widget;
        QAccessible::Role role;
    } cases[] = {
        {"a window", &window, QAccessible::Window},
        {"a tool window (a floating pill)", &tool, QAccessible::Window},
        {"a plain widget made a dialog", &dialogWindow, QAccessible::Dialog},
        {"a dialog", &dialog, QAccessible::Dialog},
        {"a message box", &message, QAccessible::AlertMessage},
        {"a menu", &menu, QAccessible::PopupMenu},
        {"a popup", &popup, QAccessible::Client},
        {"a described item", &described, QAccessible::ListItem},
        {"a part of a window", inside, QAccessible::Client},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), c.role);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), "Recordings")
        << "named by its title";
}

// An entry under a titled section of a menu is heard with that title, which the menu draws
// over it: "Connect" under "Task systems". An entry with its own help keeps that.
TEST_F(ThemeComponents, aMenuEntryIsDescribedByTheSectionItStandsIn) {
    describeWindowsForAccessibility();
    QMenu menu;
    menu.addAction("Copy Notes");
    menu.addSection("Task systems");
    menu.addMenu("Connect");
    QAction* helped = menu.addAction("Linear");
    helped->setToolTip("Create an issue in Linear");
    menu.addSeparator();
    menu.addAction("Email");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_TRUE(heard);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int index = 0; index < heard->childCount(); ++index) {
        QAccessibleInterface* entry = heard->child(index);
        if (entry->role() == QAccessible::Separator) continue;
        entries.emplace_back(entry->text(QAccessible::Name).toStdString(),
                             entry->text(QAccessible::Description).toStdString());
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"Copy Notes", ""},
                                                                        {"Connect", "Task systems"},
                                                                        {"Linear", "Create an issue in Linear"},
                                                                        {"Email", ""}}));
}

TEST_F(ThemeComponents, aTimeMarkIsClickableOnlyWithAnAction) {
    int clicks = 0;
    TimeMark clickable(65, [&] { ++clicks; }, nullptr);
    TimeMark plain(65, nullptr, nullptr);
    EXPECT_TRUE(clickable.clickable());
    EXPECT_FALSE(plain.clickable());
    auto* button = clickable.findChild<QAbstractButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), "Go to 1:05");
    EXPECT_EQ(button->accessibleName(), "Go to 1:05") << "what a press does, not the time alone";
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    button->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(plain.findChild<QAbstractButton*>(), nullptr);
}

TEST_F(ThemeComponents, aDoneCheckTakesClicksUpToSixPointsOutsideItsCircle) {
    struct Case {
        const char* name;
        QPoint at;
        bool toggles;
    };
    const Case cases[] = {
        {"the centre", {14, 14}, true},
        {"five points outside the circle", {14, 1}, true},
        {"a corner, beyond the grown circle", {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int toggles = 0;
        DoneCheck check(true, [&] { ++toggles; }, nullptr);
        check.show();
        click(&check, c.at);
        EXPECT_EQ(toggles, c.toggles ? 1 : 0);
    }
    DoneCheck done(true, nullptr, nullptr);
    EXPECT_EQ(done.toolTip(), "Mark as Open");
    EXPECT_EQ(done.accessibleName(), "Done");
    done.setDone(false);
    EXPECT_EQ(done.toolTip(), "Mark as Done");
}

TEST_F(ThemeComponents, anIconOnlyQuietLabelIsACircle) {
    EXPECT_EQ(QuietLabel("", QString("xmark"), false, nullptr).sizeHint(), QSize(28, 28));
    EXPECT_GT(QuietLabel("Share", QString("xmark"), false, nullptr).sizeHint().width(), 28);
}

TEST_F(ThemeComponents, theRecordButtonIgnoresTheOverrideTable) {
    useInterfaceLanguage("es");
    setLocalizationOverride(StringTable{{"Record", "Capturar"}});
    RecordButton button(nullptr, nullptr);
    EXPECT_EQ(button.text(), "Grabar");
    EXPECT_EQ(button.accessibleName(), "Grabar la pantalla") << "the name says what it records";
    setLocalizationOverride(std::nullopt);
    useInterfaceLanguage("en");
}

TEST_F(ThemeComponents, aPopoverWithoutAnArrowEdgeOpensBelowWhenItFits) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(10, 10, 40, 20);
    window.show();
    AnchoredPopover below(anchor, new Chip("Tasks", std::nullopt, Theme::ink, nullptr), std::nullopt);
    below.present();
    EXPECT_EQ(below.arrowEdge(), Qt::TopEdge);
    EXPECT_GE(below.geometry().top(), anchor->mapToGlobal(QPoint(0, 0)).y() + anchor->height());
    // Asked for before the anchor, where the window has no room before it, it opens after it.
    AnchoredPopover trailing(anchor, new Chip("Tasks", std::nullopt, Theme::ink, nullptr), Qt::RightEdge);
    trailing.present();
    EXPECT_EQ(trailing.arrowEdge(), Qt::LeftEdge);
    EXPECT_GE(trailing.geometry().left(), anchor->mapToGlobal(QPoint(0, 0)).x() + anchor->width());
    EXPECT_TRUE(window.geometry().contains(trailing.geometry()));
}

TEST_F(ThemeComponents, aPopoverDrawsItselfOpaqueAndSquareWithoutACompositor) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(10, 10, 40, 20);
    window.show();
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "composited" : "no compositor");
        compositingCheck() = [composited] { return composited; };
        AnchoredPopover popover(anchor, new Chip("Tasks", std::nullopt, Theme::ink, nullptr), Qt::TopEdge);
        popover.present();
        EXPECT_EQ(popover.isOpaque(), !composited);
        EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), composited);
        for (const auto appearance : {Appearance::light, Appearance::dark}) {
            theme->appearance().setAppearanceOverride(appearance);
            QImage image(popover.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            popover.render(&image);
            // The corner is clear around a rounded, see-through edge, and the panel's own colour
            // where nothing would show it clear.
            EXPECT_EQ(qAlpha(image.pixel(1, 1)), composited ? 0 : 255);
            expectMatchesGolden(image, std::string("popover-") + (composited ? "composited-" : "opaque-") +
                                           (appearance == Appearance::light ? "light" : "dark"));
        }
        theme->appearance().setAppearanceOverride(std::nullopt);
    }
    compositingCheck() = nullptr;
}

} // namespace
} // namespace tovrin
