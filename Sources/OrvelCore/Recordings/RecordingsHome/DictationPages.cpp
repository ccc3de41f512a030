#include "OrvelCore/Recordings/RecordingsHome/DictationPages.hpp"

namespace tovrin {

DictationsPage dictationsPageOf(RecordingsModel& model) {
    const Settings settings = model.settings.current();
    DictationsPage page;
    page.search = model.search;
    page.dictations = model.dictations;
    page.history = settings.dictation.history;
    page.trigger = settings.hotkey.trigger();
    page.recordings = model.recordings;
    page.library = model.library;
    page.dictationHistory = model.dictationHistory;
    page.open = [&model](const std::string& id) { model.open(id, false, std::nullopt); };
    page.requestTrash = [&model](const std::vector<std::string>& ids) { model.requestTrash(ids); };
    return page;
}

bool listsTheSame(const DictationsPage& one, const DictationsPage& other) {
    return one.search == other.search && one.dictations == other.dictations && one.history == other.history &&
           one.trigger == other.trigger && one.recordings == other.recordings &&
           one.library.root == other.library.root && one.dictationHistory == other.dictationHistory;
}

} // namespace tovrin
