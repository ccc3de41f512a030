#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Tasks/TaskDraft.hpp"

namespace tovrin {

// The "Weekly sync" fixture recording, made in `library`.
inline RecordingInfo weeklySyncRecording(const RecordingLibrary& library) {
    RecordingInfo info = library.create(Date{} + std::chrono::hours(24 * 20000), RecordingInfo::Kind::screen);
    info.title = "Weekly sync";
    library.save(info);
    return info;
}

// The hand-off context of the "Weekly sync" fixture recording as the library holds it now, with
// two tasks (one at 0:42) and what was already sent of them.
inline HandoffContext weeklySyncContext(const RecordingLibrary& library, const std::string& id) {
    const RecordingInfo stored = *library.load(id);
    HandoffContext context;
    context.id = stored.id;
    context.title = stored.displayTitle();
    context.document = SummaryDocument::parse("## Tasks\n- **Ship the export** [0:42]\n- **Write the release note**\n");
    context.sent = HandoffContext::sentTargets(stored.sentTasks);
    context.sentMoments = HandoffContext::sentMomentsFrom(stored.sentTasks);
    return context;
}

// What the recordings model does with a send's answer, for the tests that run the controller
// without one: each created task goes into the recording's record under its destination.
inline auto sentTasksWrittenTo(const RecordingLibrary& library, const std::string& id) {
    return [&library, id](const HandoffContext&, const std::vector<std::pair<HandoffTask, CreatedTask>>& sent,
                          const std::string& key, const std::string& name) {
        RecordingInfo stored = *library.load(id);
        for (const auto& [task, created] : sent) {
            stored.addSentTask(task.text, {.target = name, .title = created.title, .url = created.url, .targetID = key,
                                           .kind = std::string(rawValue(task.kind)), .time = task.time});
        }
        library.save(stored);
    };
}

} // namespace tovrin
