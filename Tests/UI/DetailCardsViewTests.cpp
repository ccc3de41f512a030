// The cards of the detail view's side column as a reader meets them: their headings and fixed
// words in the interface's language, words longer than a card is wide wrapping inside it, and
// the status of what a task's popover did showing where the person is looking.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/StringTable.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Recordings/LongWords.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/AskBarTestModels.hpp"
#include "UI/RecordingDetailFixture.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// Notes an engine wrote in English with a card of every kind, each under its usual heading.
const std::string englishNotes = R"(The team walked through the billing settings and agreed on the next release.

## Notes

- The billing page keeps its current layout [0:40]

## Tasks

- Update the release checklist [1:10]

## Bugs

- The invoice total rounds down on the summary page [2:05]

## Decisions

- The yearly plan stays at its current price [3:20]

## Steps

1. Open the billing settings [4:00]
2. Choose the yearly plan [4:30]

## Open questions

- Does the discount apply to existing teams? [5:10]
)";

// A word of 48 letters, wider than any card of the side column.
const std::string longWord = "Subscriptionbillingreconciliationdashboardwidget";

class DetailCards : public RecordingDetailFixture {
protected:
    void add(const std::string& id, const std::string& notes) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = Date(std::chrono::seconds(1'749'990'000));
        info.duration = 372;
        info.width = 1920;
        info.height = 1080;
        info.hasMicrophone = true;
        info.title = "Billing review";
        info.videoFile = id + ".mp4";
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.summaryEngine = "claude";
        info.summaryModel = "sonnet";
        fs::create_directories(library.root / id);
        library.save(info);
        std::ofstream(library.root / id / info.videoFile, std::ios::binary) << "media";
        reader.files[library.root / id / info.videoFile] = {.info = MediaReader::Info{.duration = 372, .width = 320, .height = 180}};
        players.playable.insert(library.root / id / info.videoFile);
        std::ofstream(library.root / id / "summary.md", std::ios::binary) << notes;
    }

    std::unique_ptr<RecordingDetailView> open(const std::string& id, int width = 1100) {
        model.reload();
        model.opened = OpenRecording::mine(id);
        auto view = std::make_unique<RecordingDetailView>(
            model, OpenRecording::mine(id),
            RecordingDetailServices{queue, renderQueue, reader, players, &pasteboard, &peaks, &workspace,
                                    [](const std::string&) { return std::optional<fs::path>(); }, ask.get(),
                                    &settings, &keychain});
        view->resize(width, 1000);
        view->show();
        settle();
        return view;
    }

    ~DetailCards() override {
        useInterfaceLanguage("en");
        setInterfaceLocale("en_US");
    }

    std::vector<std::string> questions;
    std::shared_ptr<AskModel> ask = quietAskModel(folder / "ask", queue, questions);
};

std::vector<SideCardView*> cardsOf(QWidget& view) {
    std::vector<SideCardView*> cards;
    // The card has no meta-object of its own: it is told apart by its type.
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* card = dynamic_cast<SideCardView*>(child); card && card->isVisibleTo(&view)) cards.push_back(card);
    return cards;
}

// What a person reads or a screen reader hears of the widgets shown: their texts (rich text as
// the words it shows) and names.
std::set<std::string> shownWords(QWidget& view) {
    std::set<std::string> words;
    const auto keep = [&words](const QString& text) {
        if (!text.trimmed().isEmpty()) words.insert(text.trimmed().toStdString());
    };
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view)) continue;
        keep(widget->accessibleName());
        keep(widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QTextDocument document;
            document.setHtml(label->text());
            keep(label->textFormat() == Qt::PlainText ? label->text() : document.toPlainText());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) keep(button->text());
    }
    return words;
}

// A detail view shown in Spanish says none of its own words in English: not the cards' headings
// (whatever language the notes were written in), not their counts, buttons or names, not the
// column's fixed words. The notes' own words stay as written.
TEST_F(DetailCards, inSpanishNoFixedWordOfTheViewIsLeftInEnglish) {
    const StringTable spanish = readStringTable(spanishStringsFile());
    // The English texts the table turns into other words: shown as they stand, they were not
    // looked up. The headings of the cards are among them.
    std::set<std::string> english;
    for (const auto& [key, translation] : spanish)
        if (key != translation && key.find('%') == std::string::npos && key.size() > 2) english.insert(key);
    for (const char* heading : {"Tasks", "Bugs", "Decisions", "Steps", "Open questions"}) {
        ASSERT_TRUE(english.contains(heading)) << heading << " has no Spanish text";
    }
    const std::set<std::string> notesWords{"Notes", "Summary"}; // words the notes themselves may hold

    struct Case {
        const char* name;
        const char* id;
        std::string notes;
    };
    std::string spanishNotes = englishNotes;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"## Tasks", "## Próximos pasos"}, {"## Bugs", "## Errores"}, {"## Decisions", "## Decisiones"},
             {"## Steps", "## Pasos"}, {"## Open questions", "## Preguntas abiertas"}, {"## Notes", "## Notas"}})
        spanishNotes.replace(spanishNotes.find(from), from.size(), to);
    const Case cases[] = {{"notes written in English", "english", englishNotes},
                          {"notes written in Spanish", "spanish", spanishNotes}};
    useInterfaceLanguage("es");
    setInterfaceLocale("es_ES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add(c.id, c.notes);
        auto view = open(c.id);
        std::vector<std::string> titles;
        for (SideCardView* card : cardsOf(*view)) titles.push_back(card->titleButton()->text().toStdString());
        EXPECT_EQ(titles, (std::vector<std::string>{"Tareas", "Errores", "Decisiones", "Pasos", "Preguntas abiertas"}));
        for (const std::string& words : shownWords(*view)) {
            if (notesWords.contains(words)) continue;
            EXPECT_FALSE(english.contains(words)) << "\"" << words << "\" is shown in English";
        }
        if (std::string(c.id) == "english") expectPictures(*view, "detail-cards-es");
    }
}

// A word wider than a card wraps inside it, in every card and every part of a card that shows
// the notes' words: it is neither cut at the card's edge nor run past it.
TEST_F(DetailCards, aWordLongerThanItsCardWrapsInsideTheCard) {
    const std::string notes = "A short lead.\n\n## Tasks\n\n- " + longWord + " [1:10]\n- " + longWord +
                              " <!-- owner: " + longWord + " -->\n\n## Bugs\n\n- " + longWord +
                              " [2:05]\n\n## Decisions on the " + longWord + " <!-- decisions -->\n\n" + longWord + "\n\n- " + longWord +
                              " [3:20]\n\n## Steps\n\n1. " + longWord + "\n2. Choose the plan\n\n## Open questions\n\n- " +
                              longWord + "\n";
    add("long", notes);
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        useInterfaceLanguage(language);
        auto view = open("long");
        ASSERT_EQ(cardsOf(*view).size(), 5u);
        // The cards laid out at their wrapped heights.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle();
        for (SideCardView* card : cardsOf(*view)) {
            const std::string title = card->titleButton()->text().toStdString();
            SCOPED_TRACE(title);
            int found = 0;
            for (QWidget* widget : card->findChildren<QWidget*>()) {
                if (!widget->isVisibleTo(card)) continue;
                const auto* label = qobject_cast<QLabel*>(widget);
                if (!label) continue;
                // The words shown, without what the label holds to wrap them (it shows nothing).
                QTextDocument document;
                document.setHtml(label->text());
                QString words = label->textFormat() == Qt::PlainText ? label->text() : document.toPlainText();
                words.remove(QChar(0x200B));
                if (!words.contains(QString::fromStdString(longWord))) continue;
                ++found;
                const QRect place(widget->mapTo(card, QPoint(0, 0)), widget->size());
                EXPECT_TRUE(card->rect().contains(place)) << "the words reach past the card: " << place.x() << ", "
                                                          << place.y() << ", " << place.width() << " × "
                                                          << place.height() << " in " << card->width() << " × "
                                                          << card->height();
                // Alone on its line the word does not fit: it takes two lines or more.
                const int line = QFontMetrics(widget->font()).height();
                EXPECT_GT(widget->height(), line * 3 / 2) << "the word is cut at the edge of its words' box, "
                                                         << widget->width() << " wide: " << words.toStdString();
            }
            EXPECT_GT(found, 0) << "no part of the card shows the word";
            // A heading of the notes' own wording wraps as well, under its count.
            QAbstractButton* heading = card->titleButton();
            const QRect headingPlace(heading->mapTo(card, QPoint(0, 0)), heading->size());
            EXPECT_TRUE(card->rect().contains(headingPlace)) << "the heading reaches past the card, to "
                                                             << headingPlace.right() << " of " << card->width();
            if (heading->text().contains(QString::fromStdString(longWord))) {
                EXPECT_GT(heading->height(), 28 + QFontMetrics(heading->font()).height() / 2) << "the heading is cut";
            }
        }
        expectPictures(*view, std::string("detail-cards-long-word-") + language);
    }
}

// A status said while a task's popover is open (a copy made from it, say) shows inside the
// popover, over its content, even where the popover is taller than the window's toast is high;
// the window's own toast gives way meanwhile and comes back once the popover closes.
TEST_F(DetailCards, aStatusShowsInsideAnOpenPopoverAndBackInTheWindowOnceItCloses) {
    useInterfaceLanguage("es");
    setInterfaceLocale("es_ES");
    const std::string task = "Revisar con el equipo de facturación por qué el total de la factura se redondea hacia "
                             "abajo en la página de resumen";
    add("toast", "## Tasks\n\n- " + task + " [1:10]\n");
    std::string transcript = "# Billing review\n\n";
    for (const char* stamp : {"0:58", "1:04", "1:10"})
        transcript += std::string("**[") + stamp + "]** **Ana:** El total de la factura se redondea hacia abajo en la "
                      "página de resumen, y el equipo de facturación todavía no sabe por qué ocurre ni desde cuándo.\n\n";
    std::ofstream(library.root / "toast" / "transcript.md", std::ios::binary) << transcript;
    auto view = open("toast", 1100);
    view->window()->resize(1100, 560);
    settle();

    TaskPopoverButton* button = view->handoffButton(task);
    ASSERT_TRUE(button);
    button->click();
    settle();
    ASSERT_TRUE(button->popover());
    QWidget& popover = *button->popover();
    ASSERT_TRUE(popover.isVisible());

    model.handoff.show(localized("Copied as Markdown"));
    queue.advanceBy(HandoffToast::change); // fully come in
    settle();
    HandoffToast* inside = nullptr;
    for (QWidget* child : popover.findChildren<QWidget*>())
        if (auto* toast = dynamic_cast<HandoffToast*>(child); toast && toast->isVisible()) inside = toast;
    ASSERT_TRUE(inside) << "no toast inside the popover";
    EXPECT_EQ(inside->accessibleName().toStdString(), "Copiado como Markdown");
    const QRect place = inside->geometry();
    EXPECT_TRUE(popover.rect().contains(place)) << place.x() << ", " << place.y() << " in " << popover.width() << " × "
                                                << popover.height();
    EXPECT_GT(place.width(), 0);
    // In front of the popover's content where it stands.
    QWidget* front = popover.childAt(place.center());
    EXPECT_TRUE(front == inside || inside->isAncestorOf(front))
        << "under " << (front ? front->metaObject()->className() : "nothing");
    EXPECT_FALSE(view->handoffToast()->isVisible()) << "the window's toast says it a second time, under the popover";

    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        theme->appearance().setAppearanceOverride(appearance);
        settle();
        QImage image(popover.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1);
        image.fill(Qt::transparent);
        popover.render(&image);
        expectMatchesGolden(image, std::string("task-popover-toast-es-") + (appearance == Appearance::light ? "light" : "dark"));
    }
    theme->appearance().setAppearanceOverride(std::nullopt);

    button->click();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(button->popover());
    ASSERT_TRUE(model.handoff.status()) << "the status is still being said";
    EXPECT_TRUE(view->handoffToast()->isVisible()) << "the window's toast shows it again";
}

// A long word may break between any two of its letters, never inside one (a character outside
// the basic plane, a letter and its accent); shorter words and the spaces stay as they are, and
// the words as written come back whole.
TEST(LongWords, aLongWordMayBreakBetweenItsLettersAndComesBackAsWritten) {
    struct Case {
        const char* name;
        QString written;
        int breaks;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x8E");  // two UTF-16 units
    const QString accented = QStringLiteral("e\u0301");              // a letter and its accent
    const Case cases[] = {
        {"short words", QStringLiteral("Keep  the pricing\tpage"), 0},
        {"a word of the longest length", QString(LongWords::longest, 'a'), 0},
        {"one letter longer", QString(LongWords::longest + 1, 'a'), LongWords::longest},
        {"a long word among short ones", QStringLiteral("see ") + QString::fromStdString(longWord) + " now", 47},
        {"characters outside the basic plane", emoji.repeated(30), 29},
        {"letters with their accents", accented.repeated(30), 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = LongWords::breakable(c.written);
        EXPECT_EQ(shown.count(QChar(0x200B)), c.breaks);
        EXPECT_EQ(LongWords::asWritten(shown), c.written);
        for (qsizetype at = 1; at < shown.size(); ++at)
            if (shown[at] == QChar(0x200B)) {
                EXPECT_FALSE(shown[at - 1].isHighSurrogate()) << "a break inside a character at " << at;
                EXPECT_FALSE(at + 1 < shown.size() && shown[at + 1].isMark()) << "a break before an accent at " << at;
            }
    }
}

// What a reader copies of a card's long word is the word as written, without the places it may
// break at.
TEST_F(DetailCards, aLongWordCopiedFromACardIsTheWordAsWritten) {
    add("copy", "## Decisions\n\n- " + longWord + " [3:20]\n\n## Tasks\n\n- " + longWord + " [1:10]\n");
    auto view = open("copy");
    int copied = 0;
    for (SideCardView* card : cardsOf(*view)) {
        SCOPED_TRACE(card->titleButton()->text().toStdString());
        for (auto* label : card->findChildren<QLabel*>()) {
            if (!(label->textInteractionFlags() & Qt::TextSelectableByMouse) || label->accessibleName() != qtText(longWord))
                continue;
            QGuiApplication::clipboard()->clear();
            QTextDocument shown;
            if (label->textFormat() == Qt::PlainText) shown.setPlainText(label->text());
            else shown.setHtml(label->text());
            label->setSelection(0, shown.characterCount() - 1);
            ASSERT_TRUE(label->hasSelectedText());
            QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
            QApplication::sendEvent(label, &press);
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longWord);
            ++copied;
        }
    }
    EXPECT_EQ(copied, 2) << "a decision and a task";
}

}  // namespace
}  // namespace tovrin
