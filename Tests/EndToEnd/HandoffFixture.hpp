#pragma once

#include <string>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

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

} // namespace tovrin
