// Times the first paint of the "My dictations" page with a full history, side by side with
// what it is measured against:
//
//   dictations_page     a DictationsView of 500, 5000 and 10000 entries (29 minutes apart),
//                       made, laid out and painted once at 800 × 720; and a virtualised
//                       QListView (uniform item sizes, so it lays out only the rows it shows)
//                       of the same texts, made and painted once at the same size
//
// Runs offscreen. The page is handed the list as the window hands it (shared with the
// window's model, not copied). The two sides alternate, seven times each; prints the median
// of each side in milliseconds, and the median of the seven ours/theirs ratios of a round with
// their lowest and highest, per history length. Then the parts of the page's time that grow
// with the entries, each timed on its own (median of seven): handing the page the list,
// grouping it by day (by the entries' places), and, per entry, the text's character count and
// the height estimate at one width through the one estimate a day's rows share; beside their
// sum, how much longer the page took than the list (the median of the rounds' differences),
// or how much shorter where the page was the quicker.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <algorithm>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <vector>
#include <iostream>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/ListedDictations.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace {

using namespace tovrin;
using namespace std::chrono;
using bench::median;

class NoPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return 0; }
    std::optional<PasteboardSnapshot> snapshot() override { return PasteboardSnapshot{}; }
    void restore(const PasteboardSnapshot&) override {}
    void write(std::string_view, std::span<const PasteboardMarker>) override {}
};

class NoAudio final : public AudioPlayers {
public:
    std::unique_ptr<AudioPlayer> open(const std::filesystem::path&) override { return nullptr; }
};

std::vector<DictationHistory::Entry> fullHistory(int count) {
    const char* words[] = {"meeting", "garage", "invoice", "Thursday", "review", "design", "numbers", "call",
                           "remember", "send", "draft", "calendar", "tyres", "report", "plan"};
    std::vector<DictationHistory::Entry> entries;
    const auto start = sys_days{2026y / March / 3} + 18h;
    for (int index = 0; index < count; ++index) {
        std::string text;
        for (int word = 0; word < 8 + index % 40; ++word) text += std::string(words[(index + word * 7) % 15]) + " ";
        entries.push_back({.id = "E" + std::to_string(index),
                           .date = start - minutes(index * 29),
                           .text = text,
                           .kept = FinishedDictation::Kept::pasted,
                           .app = index % 3 ? std::optional<std::string>("Mail") : std::nullopt});
    }
    return entries;
}

// What the timed parts make, kept so that the compiler keeps making it.
int sink = 0;

double elapsedMs(const std::function<void()>& run) {
    const auto started = steady_clock::now();
    run();
    return duration<double, std::milli>(steady_clock::now() - started).count();
}


void paintOnce(QWidget& widget) {
    widget.resize(800, 720);
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QtMainQueue queue;
    NoPasteboard pasteboard;
    NoAudio players;
    DictationAudioPlayer audio(players, queue);
    constexpr int rounds = 7;
    for (const int count : {500, 5000, 10000}) {
        const ListedDictations listed = fullHistory(count);
        QStringList texts;
        for (const auto& entry : listed) texts.push_back(QString::fromStdString(entry.text));
        std::vector<double> pages;
        std::vector<double> lists;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            pages.push_back(elapsedMs([&] {
                DictationsPage contents;
                contents.dictations = listed;
                DictationsView view(std::move(contents), audio, pasteboard, queue, nullptr);
                paintOnce(view);
            }));
            lists.push_back(elapsedMs([&] {
                QStringListModel model(texts);
                QListView view;
                view.setUniformItemSizes(true);
                view.setModel(&model);
                paintOnce(view);
            }));
            ratios.push_back(pages.back() / lists.back());
        }
        const double page = median(pages);
        const double list = median(lists);
        std::cout << count << " entries: dictations_page first_paint_ms " << page << "\n";
        std::cout << count << " entries: qlistview (uniform item sizes) first_paint_ms " << list << "\n";
        std::cout << count << " entries: ours/theirs " << median(ratios) << " (rounds "
                  << *std::min_element(ratios.begin(), ratios.end()) << "-"
                  << *std::max_element(ratios.begin(), ratios.end()) << ")\n";

        std::vector<double> shares, groupings, estimates;
        for (int round = 0; round < rounds; ++round) {
            shares.push_back(elapsedMs([&] {
                DictationsPage contents;
                contents.dictations = listed;
                sink += static_cast<int>(contents.dictations.size());
            }));
            groupings.push_back(elapsedMs([&] { sink += static_cast<int>(dictationDays(listed).size()); }));
            estimates.push_back(elapsedMs([&] {
                std::vector<int> characters;
                characters.reserve(listed.size());
                for (const auto& entry : listed)
                    characters.push_back(DictationRowView::estimatedCharacters(entry));
                const std::function<int(std::size_t, int)> estimate = [&](std::size_t place, int width) {
                    return DictationRowView::estimatedHeight(listed[place], characters[place], width);
                };
                for (std::size_t place = 0; place < listed.size(); ++place)
                    sink += estimate(place, 800);
            }));
        }
        std::cout << count << " entries: per-entry parts of ours, ms: the list handed to the page " << median(shares)
                  << ", grouping by day " << median(groupings) << ", row estimates " << median(estimates)
                  << "; together " << median(shares) + median(groupings) + median(estimates)
                  << ", against the page's " << bench::marginText(pages, lists, "the list") << "\n";
    }
    return 0;
}
