// The cards of the detail view's side column as a reader meets them: their headings and fixed
// words in the interface's language, and words longer than a card is wide wrapping inside it.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/StringTable.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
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

}  // namespace
}  // namespace tovrin
