#include "OrvelUI/Dictations/DictationsView.hpp"

#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QShortcut>

#include <fstream>
#include <set>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Dictations/DictationPreview.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/RecordMenuButton.hpp"
#include "OrvelUI/Dictations/VoiceNoteView.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakePlayerController.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

class NoAudio final : public AudioPlayers {
public:
    std::unique_ptr<AudioPlayer> open(const fs::path&) override { return nullptr; }
};

const Date today = sys_days{2026y / March / 3};

std::vector<Entry> sampleEntries() {
    return {
        Entry{.id = "A", .date = today + 14h + 5min, .text = "Let's move the design review to Thursday afternoon.",
              .kept = Kept::pasted, .app = "Mail", .audioFile = "A.m4a"},
        Entry{.id = "B", .date = today + 11h + 42min,
              .text = "Remember to call the garage about the winter tyres before Friday, and ask whether they can "
                      "also look at the rattle in the boot. If they cannot fit us in this week, book the first free "
                      "slot next week and put it in the shared calendar so that everyone knows the car is away. "
                      "Also check the price of the tyres against last year's invoice.",
              .kept = Kept::voiceNote, .noteID = "NOTE"},
        Entry{.id = "C", .date = today + 9h + 3min, .text = "hunter2", .kept = Kept::copied, .app = "Firefox",
              .reason = SaveReason::secureField},
        Entry{.id = "D", .date = today - 24h + 17h + 30min,
              .text = "Draft: the quarterly numbers look fine, send them to Ana once the last invoice is in.",
              .kept = Kept::copied, .app = "Slack"},
    };
}

class DictationsViews : public ThemeSheetTest {
protected:
    DictationsViews() {
        note.id = "NOTE";
        note.kind = RecordingInfo::Kind::voiceNote;
        note.videoFile = "Tovrin.m4a";
        note.createdAt = today + 11h + 42min;
        note.duration = 83;
        note.source = "Notes";
        fs::create_directories(folder / "recordings/NOTE");
        std::ofstream(folder / "recordings/NOTE/transcript.md")
            << "# Transcript\n\n" << sampleEntries()[1].text << "\n";
    }
    ~DictationsViews() override { setInterfaceLocale("en_US"); }

    DictationsPage page(std::vector<Entry> entries, std::string search = {},
                        HistoryRetention history = HistoryRetention::month) {
        DictationsPage result;
        result.search = std::move(search);
        result.dictations = std::move(entries);
        result.history = history;
        result.trigger = DictationTrigger{HotkeyKey::rightControl};
        result.recordings = {note};
        result.library = RecordingLibrary{folder / "recordings"};
        result.dictationHistory = &history_;
        return result;
    }
    std::unique_ptr<DictationsView> list(DictationsPage contents, QSize size) {
        auto view = std::make_unique<DictationsView>(std::move(contents), audio, pasteboard, queue, nullptr);
        view->setFixedSize(size);
        view->show();
        QApplication::processEvents();
        // Alone in its window the list takes the focus as the window opens; in the program's
        // window the sidebar comes first. These pictures are of the pointer's states.
        view->list()->clearFocus();
        QApplication::processEvents();
        return view;
    }
    std::unique_ptr<VoiceNoteView> voiceNote(RecordingInfo info) {
        auto model = std::make_unique<VoiceNoteViewModel>(std::move(info), RecordingLibrary{folder / "recordings"},
                                                          pasteboard, workspace, queue);
        auto view = std::make_unique<VoiceNoteView>(
            std::move(model), [](const fs::path&) { return std::make_unique<FakePlayerController>(); }, nullptr,
            nullptr);
        view->setFixedSize(760, 560);
        view->show();
        QApplication::processEvents();
        return view;
    }
    void expectGolden(QWidget& view, const std::string& name) {
        theme->appearance().setAppearanceOverride(Appearance::light);
        QApplication::processEvents();
        expectMatchesGolden(renderedImage(view), name + "-light");
        theme->appearance().setAppearanceOverride(Appearance::dark);
        QApplication::processEvents();
        expectMatchesGolden(renderedImage(view), name + "-dark");
        theme->appearance().setAppearanceOverride(std::nullopt);
    }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    RecordingInfo note;
    DictationHistory history_{folder / "dictations.json", folder / "dictation-audio",
                              [] { return HistoryRetention::forever; }};
    NoAudio players;
    DictationAudioPlayer audio{players, queue};
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
};

TEST_F(DictationsViews, theThreeEmptyStates) {
    ThemeSheet sheet(800);
    const struct {
        const char* caption;
        std::string search;
        HistoryRetention history;
    } cases[] = {
        {"none yet", "", HistoryRetention::month},
        {"history off", "", HistoryRetention::off},
        {"no results", "  ", HistoryRetention::month},
    };
    std::vector<std::unique_ptr<DictationsView>> views;
    for (const auto& testCase : cases) {
        auto view = std::make_unique<DictationsView>(page({}, testCase.search, testCase.history), audio, pasteboard,
                                                     queue, nullptr);
        view->setFixedSize(680, 150);
        sheet.add(testCase.caption, view.release());
    }
    expectGolden(sheet, "dictations-empty");

    const auto none = list(page({}), {680, 200});
    EXPECT_EQ(none->emptyTexts(), (QStringList{"No dictations yet", "Hold right Ctrl to dictate into any app"}));
    const auto spaces = list(page({}, "  "), {680, 200});
    EXPECT_EQ(spaces->emptyTexts(), QStringList{"No results for “  ”"});
    const auto matching = list(page(sampleEntries(), "  "), {680, 200});
    EXPECT_EQ(matching->rows().size(), 4u); // two spaces match everything
}

TEST_F(DictationsViews, daysOfRowsWithAHoveredAndAnExpandedRow) {
    auto view = list(page(sampleEntries()), {800, 720});
    EXPECT_EQ(view->dayHeaders(), (QStringList{"Tue, Mar 3", "Mon, Mar 2"}));
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 4u);
    rows[0]->model().setHovering(true);
    rows[1]->model().toggleExpanded();
    QApplication::processEvents();
    expectGolden(*view, "dictations-list");
}

TEST_F(DictationsViews, spanishList) {
    useInterfaceLanguage("es");
    setInterfaceLocale("es_ES");
    auto view = list(page(sampleEntries()), {800, 640});
    EXPECT_EQ(view->dayHeaders(), (QStringList{"mar, 3 mar", "lun, 2 mar"}));
    view->rows()[1]->model().setHovering(true);
    QApplication::processEvents();
    expectGolden(*view, "dictations-list-es");
    useInterfaceLanguage("en");
}

TEST_F(DictationsViews, aRowShowsMoreOnlyWhenItsTextIsClamped) {
    auto view = list(page(sampleEntries()), {800, 720});
    const auto rows = view->rows();
    DictationRowView* shortRow = rows[0];
    DictationRowView* longRow = rows[1];
    EXPECT_FALSE(shortRow->expandButton()->isVisible());
    ASSERT_TRUE(longRow->expandButton()->isVisible());
    EXPECT_EQ(longRow->expandButton()->text(), "Show more");
    EXPECT_EQ(longRow->preview()->height(), static_cast<int>(longRow->preview()->clampedHeight()));
    const int collapsed = longRow->height();
    longRow->expandButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(longRow->expandButton()->text(), "Show less");
    EXPECT_GT(longRow->height(), collapsed);
    longRow->expandButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(longRow->expandButton()->text(), "Show more");
    EXPECT_EQ(longRow->height(), collapsed);
}

TEST_F(DictationsViews, thePreviewReportsTruncationBeyondOnePoint) {
    std::vector<bool> reports;
    DictationPreview preview(QStringLiteral("one two three four five six seven eight nine ten"), false, 1,
                             [&](bool truncated) { reports.push_back(truncated); }, nullptr);
    preview.resize(1000, 20);
    preview.show();
    QApplication::processEvents();
    ASSERT_FALSE(reports.empty());
    EXPECT_FALSE(reports.back()); // one line at this width
    preview.resize(60, 20);
    QApplication::processEvents();
    EXPECT_TRUE(reports.back());
    EXPECT_LT(preview.clampedHeight() + 1, preview.fullHeight());
}

TEST_F(DictationsViews, buttonsShowOnHoverAndWhileCopied) {
    auto view = list(page(sampleEntries()), {800, 720});
    DictationRowView* row = view->rows()[0];
    EXPECT_FALSE(row->actions()->isVisible());
    EXPECT_NE(row->playButton(), nullptr);
    EXPECT_EQ(row->openButton(), nullptr);
    row->model().setHovering(true);
    EXPECT_TRUE(row->actions()->isVisible());
    row->copyButton()->click();
    EXPECT_EQ(pasteboard.text(), "Let's move the design review to Thursday afternoon.");
    row->model().setHovering(false);
    EXPECT_TRUE(row->actions()->isVisible());
    EXPECT_EQ(row->copyButton()->text(), "Copied");
    queue.advanceBy(1500ms);
    EXPECT_FALSE(row->actions()->isVisible());
    EXPECT_EQ(row->copyButton()->text(), "Copy");

    DictationRowView* voiceNoteRow = view->rows()[1];
    ASSERT_NE(voiceNoteRow->openButton(), nullptr);
    EXPECT_EQ(voiceNoteRow->openButton()->text(), "Open");
}

TEST_F(DictationsViews, rowsAreMadeAsTheyScrollIntoView) {
    std::vector<Entry> many;
    for (int index = 0; index < 400; ++index)
        many.push_back(Entry{.id = std::to_string(index), .date = today - std::chrono::minutes(index * 37),
                             .text = "Dictation number " + std::to_string(index)});
    auto view = list(page(many), {800, 720});
    const auto madeFirst = view->rows().size();
    EXPECT_GT(madeFirst, 5u);
    EXPECT_LT(madeFirst, 60u); // the first screen and the next, not the whole list
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    bar->setValue(bar->maximum()); // the places below may have grown as rows were made
    QApplication::processEvents();
    const auto rows = view->rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()->model().entry().id, "399");
    EXPECT_LT(rows.size(), 400u);
}

TEST_F(DictationsViews, aLongHistoryMakesOnlyWhatTheFirstScreensShow) {
    // Five thousand entries an hour apart: over two hundred days.
    std::vector<Entry> many;
    for (int index = 0; index < 5000; ++index)
        many.push_back(Entry{.id = std::to_string(index), .date = today + 23h - std::chrono::hours(index),
                             .text = "Dictation number " + std::to_string(index), .audioFile = "a.m4a"});
    auto view = list(page(many), {800, 720});
    EXPECT_LT(view->rows().size(), 60u);
    // Each row's model listens to the shared player: only the made rows have one.
    EXPECT_EQ(audio.changed.slotCount(), view->rows().size());
    EXPECT_EQ(view->dayHeaders().size(), 209);
    EXPECT_EQ(view->dayHeaders().front(), "Tue, Mar 3");
    const auto madeHeaders = view->findChildren<ThemeText*>("day").size();
    EXPECT_GE(madeHeaders, 1);
    EXPECT_LT(madeHeaders, 10);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 5000 * 40) << "the page holds a place for every row";
}

TEST(DictationRowEstimate, countsCharactersNotBytesUpToWhatThreeLinesCanHold) {
    std::string accents;
    for (int index = 0; index < 1500; ++index) accents += "é";
    const struct {
        const char* what;
        std::string text;
        int characters;
    } cases[] = {
        {"empty", "", 0},
        {"shorter than a word of eight bytes", "hello", 5},
        {"two bytes a character", "café au lait, ñandú", 19},
        {"four bytes a character across the words", "😀😀😀😀😀😀😀😀😀", 9},
        {"a character split over two words", "1234567é9", 9},
        {"long plain text", std::string(5000, 'a'), 1000},
        {"long text of two-byte characters", accents, 1000},
        {"the last character counted is a wide one", std::string(999, 'a') + "😀" + std::string(10, 'b'), 1000},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DictationRowView::estimatedCharacters(Entry{.text = testCase.text}), testCase.characters)
            << testCase.what;
    }
    // A password field's words are counted as drawn: the mask, not the text.
    Entry secret{.text = std::string(500, 'x'), .reason = SaveReason::secureField};
    EXPECT_EQ(DictationRowView::estimatedCharacters(secret),
              static_cast<int>(QString::fromStdString(shownDictationText(secret)).toUcs4().size()));
}

TEST_F(DictationsViews, aDeletedEntrysDayGoesWhenTheListReloads) {
    auto entries = sampleEntries();
    ASSERT_TRUE(history_.save(entries));
    auto view = list(page(entries), {800, 720});
    view->rows()[3]->model().perform(DictationRowModel::MenuItem::Action::remove);
    view->setPage(page(history_.load()));
    QApplication::processEvents();
    EXPECT_EQ(view->dayHeaders(), QStringList{"Tue, Mar 3"});
    EXPECT_EQ(view->rows().size(), 3u);
}

TEST_F(DictationsViews, aVoiceNoteWithAndWithoutAudio) {
    auto withAudio = voiceNote(note);
    ASSERT_NE(withAudio->card(), nullptr);
    EXPECT_EQ(dynamic_cast<FakePlayerController*>(withAudio->player())->posterPreparations, 1);
    EXPECT_EQ(withAudio->subtitleText(), "Tue, Mar 3 · 11:42\u202FAM · Dictated in Notes · 1:23");
    EXPECT_EQ(withAudio->shownText(), QString::fromStdString(sampleEntries()[1].text));
    expectGolden(*withAudio, "voice-note");

    auto silent = note;
    silent.videoFile = "";
    silent.source.reset();
    auto withoutAudio = voiceNote(silent);
    EXPECT_EQ(withoutAudio->card(), nullptr);
    const auto menu = withoutAudio->moreMenu();
    QStringList titles;
    for (const QAction* action : menu->actions()) titles.push_back(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"Show in File Manager", "-", "Move to Trash"}));
    expectGolden(*withoutAudio, "voice-note-without-audio");

    // The audio removed meanwhile: the card goes. The text is read again at each redraw.
    std::ofstream(folder / "recordings/NOTE/transcript.md") << "# Transcript\n";
    withAudio->setInfo(silent);
    EXPECT_EQ(withAudio->card(), nullptr);
    EXPECT_EQ(withAudio->shownText(), "");
}

// A dictation into a password field, kept as a marked voice note the way the dictation path
// keeps it: its row in My dictations and its page show the mask, never the words.
TEST_F(DictationsViews, aPasswordFieldsVoiceNoteShowsOnlyTheMask) {
    auto secret = note;
    secret.secureField = true;
    secret.title = "Password field: not pasted";
    secret.source = "Firefox";
    std::ofstream(folder / "recordings/NOTE/transcript.md") << "# Transcript\n\nhunter2 is the password\n";
    auto entries = sampleEntries();
    entries[1] = Entry{.id = "B", .date = today + 11h + 42min, .text = "hunter2 is the password",
                       .kept = Kept::voiceNote, .app = "Firefox", .noteID = "NOTE", .reason = SaveReason::secureField};
    auto contents = page(entries);
    contents.recordings = {secret};
    auto view = list(std::move(contents), {800, 720});
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 4u);
    rows[1]->model().setHovering(true);
    QApplication::processEvents();
    expectGolden(*view, "dictations-list-password-note");

    auto shown = voiceNote(secret);
    EXPECT_EQ(shown->shownText(), "Password field: not pasted");
    expectGolden(*shown, "voice-note-password-field");
}

TEST_F(DictationsViews, spanishVoiceNote) {
    useInterfaceLanguage("es");
    setInterfaceLocale("es_ES");
    auto view = voiceNote(note);
    EXPECT_EQ(view->copyButton()->text(), "Copiar texto");
    expectGolden(*view, "voice-note-es");
    useInterfaceLanguage("en");
}

TEST_F(DictationsViews, voiceNoteShortcutsGoBackAndCopy) {
    auto view = voiceNote(note);
    int backs = 0;
    view->model().onBack = [&] { ++backs; };
    std::map<QString, QShortcut*> shortcuts;
    for (QShortcut* shortcut : view->findChildren<QShortcut*>())
        shortcuts[shortcut->key().toString(QKeySequence::PortableText)] = shortcut;
    ASSERT_TRUE(shortcuts.contains("Ctrl+["));
    ASSERT_TRUE(shortcuts.contains("Ctrl+Shift+C"));
    Q_EMIT shortcuts["Ctrl+["]->activated();
    Q_EMIT shortcuts["Ctrl+Shift+C"]->activated();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(view->copyButton()->text(), "Copied");
    EXPECT_EQ(pasteboard.text(), QString::fromStdString(sampleEntries()[1].text).toStdString());
}

TEST_F(DictationsViews, theRecordMenu) {
    describeWindowsForAccessibility(); // the menus as the program describes them
    ShortcutSettings shortcuts;
    std::vector<std::string> ran;
    RecordMenuButton::Actions actions{[&] { ran.push_back("record"); }, [&] { ran.push_back("screen"); },
                                      [&] { ran.push_back("audio"); }, [&] { ran.push_back("dictate"); }};
    auto* button = new RecordMenuButton(actions, "right Ctrl", shortcuts, [] { return TakenShortcuts{}; }, nullptr);
    button->recordButton()->click();
    auto menu = button->menu();
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    items[1]->trigger();
    items[4]->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"record", "record", "dictate"}));
    EXPECT_EQ(button->chevron()->toolTip(), "More ways to record");
    // A shortcut is heard as the entry's shortcut, not as words of its name.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(menu.get());
    ASSERT_TRUE(heard);
    ASSERT_GE(heard->childCount(), 3);
    EXPECT_EQ(heard->child(0)->text(QAccessible::Name).toStdString(), "Record Screen");
    EXPECT_EQ(heard->child(0)->text(QAccessible::Accelerator).toStdString(), "Ctrl+Alt+Super+R");
    EXPECT_EQ(heard->child(2)->text(QAccessible::Name).toStdString(), "Record Audio");
    EXPECT_TRUE(heard->child(2)->text(QAccessible::Accelerator).isEmpty());

    ThemeSheet sheet(680);
    sheet.add("button", button);
    menu->ensurePolished();
    menu->adjustSize();
    auto* shownMenu = menu.release();
    shownMenu->setParent(nullptr);
    auto* holder = new QLabel;
    holder->setPixmap(shownMenu->grab());
    sheet.add("menu", holder);
    expectGolden(sheet, "record-menu");
    delete shownMenu;
}

// The rows are one stop of the keyboard: the arrows move a current row that a screen reader
// hears as the focused item of the list, by its time, day and text; Tab goes on to that row's
// buttons, each named with its row, and then out of the list; Return opens a voice note and
// copies a dictation.
TEST_F(DictationsViews, theRowsAreOneKeyboardStopWithACurrentRowAndItsButtons) {
    KeyboardFocus::install();
    std::vector<std::string> opened;
    auto contents = page(sampleEntries());
    contents.open = [&](const std::string& id) { opened.push_back(id); };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new DictationsView(std::move(contents), audio, pasteboard, queue, &window);
    view->setFixedSize(800, 720);
    layout->addWidget(view);
    auto* after = new QPushButton("After", &window);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    QWidget* list = view->list();
    ASSERT_TRUE(list->focusPolicy() & Qt::TabFocus) << "Tab reaches the list";
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    const auto press = [](QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(to, &down);
        QApplication::processEvents();
    };
    const auto current = [&]() -> DictationRowView* {
        DictationRowView* found = nullptr;
        for (DictationRowView* row : view->rows())
            if (row->isCurrent()) {
                EXPECT_EQ(found, nullptr) << "one current row";
                found = row;
            }
        return found;
    };
    const auto heard = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };
    // Only the current row's buttons are Tab stops, so a second row's "Show more" is not one.
    const auto tabStopsInRows = [&] {
        int stops = 0;
        for (DictationRowView* row : view->rows())
            for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
                if ((button->focusPolicy() & Qt::TabFocus) && !row->isCurrent()) ++stops;
        return stops;
    };

    EXPECT_EQ(heard(list)->role(), QAccessible::List);
    EXPECT_EQ(heard(list)->text(QAccessible::Name), "My dictations");
    ASSERT_TRUE(current());
    EXPECT_EQ(current(), view->rows()[0]);
    EXPECT_TRUE(current()->actions()->isVisible()) << "the keyboard's row shows its buttons";
    EXPECT_EQ(tabStopsInRows(), 0);

    const struct {
        int key;
        std::size_t row;
        QString name;
    } moves[] = {
        {Qt::Key_Down, 1, "Voice note of 11:42\u202FAM on Tue, Mar 3, " + QString::fromStdString(sampleEntries()[1].text)},
        {Qt::Key_Down, 2, "Dictation of 9:03\u202FAM on Tue, Mar 3, Password field"},
        {Qt::Key_End, 3, "Dictation of 5:30\u202FPM on Mon, Mar 2, " + QString::fromStdString(sampleEntries()[3].text)},
        {Qt::Key_Down, 3, "Dictation of 5:30\u202FPM on Mon, Mar 2, " + QString::fromStdString(sampleEntries()[3].text)},
        {Qt::Key_Home, 0, "Dictation of 2:05\u202FPM on Tue, Mar 3, Let's move the design review to Thursday afternoon."},
        {Qt::Key_Up, 0, "Dictation of 2:05\u202FPM on Tue, Mar 3, Let's move the design review to Thursday afternoon."},
        {Qt::Key_PageDown, 3, "Dictation of 5:30\u202FPM on Mon, Mar 2, " + QString::fromStdString(sampleEntries()[3].text)},
        {Qt::Key_PageUp, 0, "Dictation of 2:05\u202FPM on Tue, Mar 3, Let's move the design review to Thursday afternoon."},
    };
    for (const auto& move : moves) {
        press(list, move.key);
        SCOPED_TRACE(move.name.toStdString());
        EXPECT_EQ(view->currentIndex(), move.row);
        ASSERT_TRUE(current());
        QAccessibleInterface* row = heard(current());
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), move.name);
        EXPECT_FALSE(row->text(QAccessible::Name).contains("hunter2"));
        EXPECT_TRUE(row->state().focused) << "the screen reader hears the current row as the focus";
        EXPECT_TRUE(row->state().selected);
        EXPECT_EQ(tabStopsInRows(), 0);
    }

    // Tab walks the voice note's buttons, each heard with its row, then leaves the list.
    press(list, Qt::Key_Down);
    QStringList walk;
    press(list, Qt::Key_Tab);
    for (QWidget* focus = QApplication::focusWidget(); focus && focus != after; focus = QApplication::focusWidget()) {
        walk << heard(focus)->text(QAccessible::Name);
        if (walk.size() > 6) break;
        press(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(walk, (QStringList{"Show more of voice note of 11:42\u202FAM on Tue, Mar 3", "Play voice note of 11:42\u202FAM on Tue, Mar 3",
                                 "Open voice note of 11:42\u202FAM on Tue, Mar 3", "Copy voice note of 11:42\u202FAM on Tue, Mar 3"}));
    EXPECT_TRUE(after->hasFocus()) << "after the row's last button, Tab leaves the list";
    EXPECT_FALSE(view->rows()[1]->actions()->isVisible()) << "with the keyboard gone the buttons hide";

    // Shift+Tab from the row's first button goes back to the list, on the same row.
    list->setFocus(Qt::TabFocusReason);
    press(list, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view->rows()[1]->expandButton());
    press(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(view->currentIndex(), 1u);
    expectGolden(window, "dictations-list-keyboard-row");

    press(list, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<std::string>{"NOTE"}) << "Return opens the voice note";
    press(list, Qt::Key_Up);
    press(list, Qt::Key_Return);
    EXPECT_EQ(pasteboard.text(), "Let's move the design review to Thursday afternoon.") << "Return copies a dictation";
    EXPECT_EQ(current()->copyButton()->text(), "Copied");
}

} // namespace
} // namespace tovrin
