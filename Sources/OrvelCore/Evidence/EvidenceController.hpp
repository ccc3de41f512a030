#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

class Pasteboard;

// Where the user puts a saved card, GIF or zip: a save panel with the suggested name.
class EvidenceSavePanel {
public:
    virtual ~EvidenceSavePanel() = default;
    // Calls `chosen` on the main queue with the confirmed file; nothing when cancelled.
    virtual void choose(const std::string& suggestedName, std::function<void(std::filesystem::path)> chosen) = 0;
};

// The model of a recording view's evidence actions: copy an item's card, save its card or
// GIF, export every item as one zip. Each action runs off the main thread, one at a time per
// item; a short status message says what happened and clears itself after 2.5 seconds.
// Main thread only.
class EvidenceController {
public:
    // What finishes an action on the main thread and names its outcome; may throw.
    using Finish = std::function<std::string()>;
    // The part of an action that runs off the main thread; may throw.
    using Work = std::function<Finish()>;
    // Runs a task off the main thread (a thread of its own by default).
    using Background = std::function<void(std::function<void()>)>;

    static constexpr std::chrono::milliseconds messageLife{2500};

    EvidenceController(MainQueue& mainQueue, EvidenceSavePanel& savePanel, Background background = {});
    ~EvidenceController();
    EvidenceController(const EvidenceController&) = delete;
    EvidenceController& operator=(const EvidenceController&) = delete;

    std::set<int> busy;                 // the numbers of the items whose action runs
    bool exporting = false;             // an export of every item runs
    std::optional<std::string> message; // the status text shown
    Signal<> changed;

    // Runs `work` for the item unless an action of that item is running.
    void perform(const EvidenceItem& item, Work work);
    static Work copyCard(const EvidenceItem& item, const EvidenceExporter& exporter, Pasteboard& pasteboard);
    static Work saveCard(const EvidenceItem& item, const EvidenceExporter& exporter, std::filesystem::path chosen);
    static Work saveGIF(const EvidenceItem& item, const EvidenceExporter& exporter, std::filesystem::path chosen);
    // Exports every item (GIFs too, unless audio) and copies the zip to `chosen`.
    void exportAll(const EvidenceExporter& exporter, std::filesystem::path chosen);

    void show(std::optional<std::string> text, bool clearLater);
    void fail(const std::exception_ptr& error);
    void chooseDestination(const std::string& suggestedName, std::function<void(std::filesystem::path)> completion);

private:
    void runInBackground(Work work, std::function<void(Result<std::string>)> done);

    MainQueue& m_mainQueue;
    EvidenceSavePanel& m_savePanel;
    Background m_background;
    std::optional<MainQueue::TimerID> m_clearTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // A card still being drawn when the controller goes answers through this, which is closed
    // then: nothing is posted to a main queue that may be going too (at the end of the process).
    ReplyGate m_replies;
};

} // namespace tovrin
