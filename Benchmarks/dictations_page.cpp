// Times the first paint of the "My dictations" page with a full history, side by side with
// what it is measured against:
//
//   dictations_page     a DictationsView of 500, 5000 and 10000 entries (29 minutes apart),
//                       made, laid out and painted once at 800 × 720; and a virtualised
//                       QListView (uniform item sizes, so it lays out only the rows it shows)
//                       of the same texts, made and painted once at the same size
//
// Runs offscreen. The two sides alternate, five times each; prints the median of each side
// in milliseconds and their ratio, per history length. Then the parts of the page's time that
// grow with the entries, each timed on its own (median of five): handing the page its copy of
// the entries, grouping them by day (a second copy), and, per entry, the text's character
// count and a deferred row's two callbacks with their height estimate at one width.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>
#include <iostream>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace {

using namespace tovrin;
using namespace std::chrono;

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    for (const int count : {500, 5000, 10000}) {
        const auto entries = fullHistory(count);
        QStringList texts;
        for (const auto& entry : entries) texts.push_back(QString::fromStdString(entry.text));
        std::vector<double> pages;
        std::vector<double> lists;
        for (int round = 0; round < 5; ++round) {
            pages.push_back(elapsedMs([&] {
                DictationsPage contents;
                contents.dictations = entries;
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
        }
        const double page = median(pages);
        const double list = median(lists);
        std::cout << count << " entries: dictations_page first_paint_ms " << page << "\n";
        std::cout << count << " entries: qlistview (uniform item sizes) first_paint_ms " << list << "\n";
        std::cout << count << " entries: ours/theirs " << page / list << "\n";

        std::vector<double> copies, groupings, estimates;
        for (int round = 0; round < 5; ++round) {
            copies.push_back(elapsedMs([&] {
                DictationsPage contents;
                contents.dictations = entries;
                sink += static_cast<int>(contents.dictations.size());
            }));
            groupings.push_back(elapsedMs([&] { sink += static_cast<int>(dictationDays(entries).size()); }));
            estimates.push_back(elapsedMs([&] {
                std::vector<std::function<int(int)>> rows;
                for (const auto& entry : entries) {
                    rows.push_back([&entry, characters = DictationRowView::estimatedCharacters(entry)](int width) {
                        return DictationRowView::estimatedHeight(entry, characters, width);
                    });
                }
                for (const auto& row : rows)
                    sink += row(800);
            }));
        }
        std::cout << count << " entries: per-entry parts of ours, ms: copy of the entries " << median(copies)
                  << ", grouping by day " << median(groupings) << ", row estimates " << median(estimates)
                  << "; together " << median(copies) + median(groupings) + median(estimates)
                  << ", against the page's " << page - list << " over the list\n";
    }
    return 0;
}
