// Times the first paint of the "My dictations" page with a full history, side by side with
// what it is measured against:
//
//   dictations_page     a DictationsView of 5000 entries over 100 days, made, laid out and
//                       painted once at 800 × 720; and a virtualised QListView (uniform item
//                       sizes, so it lays out only the rows it shows) of the same 5000 texts,
//                       made and painted once at the same size
//
// Runs offscreen. Prints one line per side, in milliseconds (the best of five runs).

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "Platform/Linux/QtMainQueue.hpp"

namespace {

using namespace tovrin;
using bench::bestOfFive;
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

std::vector<DictationHistory::Entry> fullHistory() {
    const char* words[] = {"meeting", "garage", "invoice", "Thursday", "review", "design", "numbers", "call",
                           "remember", "send", "draft", "calendar", "tyres", "report", "plan"};
    std::vector<DictationHistory::Entry> entries;
    const auto start = sys_days{2026y / March / 3} + 18h;
    for (int index = 0; index < 5000; ++index) {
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
    const auto entries = fullHistory();

    const double page = bestOfFive([&] {
        DictationsPage contents;
        contents.dictations = entries;
        DictationsView view(std::move(contents), audio, pasteboard, queue, nullptr);
        paintOnce(view);
    });
    QStringList texts;
    for (const auto& entry : entries) texts.push_back(QString::fromStdString(entry.text));
    const double list = bestOfFive([&] {
        QStringListModel model(texts);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        paintOnce(view);
    });
    std::cout << "dictations_page first_paint_ms " << page << "\n";
    std::cout << "qlistview (uniform item sizes) first_paint_ms " << list << "\n";
    std::cout << "ours/theirs " << page / list << "\n";
    return 0;
}
